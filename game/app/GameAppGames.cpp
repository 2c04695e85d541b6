// Game start and stop: a single-player start on a map, the start that every
// game shares, the stop with its release of the mission's data, the mission's
// tables and scene, and what the mission loader asks of the running games.
#include <cstring>
#include <string>

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "game/app/Career.h"
#include "game/app/MissionRecord.h"
#include "game/app/GameApp.h"
#include "game/app/GameClient.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/app/MissionLoader.h"
#include "game/app/ModManager.h"
#include "game/app/PromptStack.h"
#include "game/app/RemoteClient.h"
#include "game/app/ScoreTable.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/DataTable.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/CubeCellMapService.h"
#include "game/entity/Effect.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameEntity.h"
#include "game/entity/LoopbackTransport.h"

namespace {

constexpr int32_t kLocalRace = 4;
constexpr uint32_t kMessageAbort = 22, kMessageLinkLost = 54;

// Each table's file of the map (its letter and "_"), or the drop-in mission's own.
struct MissionTable {
    GameTable table;
    const char* progressKey;
    // Passed unchanged to the loader's SetProgress. The rows share one range and count done from 0
    // to 3 out of 4.
    int32_t base, range, done, total;
    const char* missionFile;
    const char* mapFile;
    // When set, the map's file is loaded only if this load created the table; a table already
    // present is left as it is.
    bool onlyWhenCreated;
};
// LoadMissionData walks the rows in this order, so done has to rise from row to row or the
// progress would run backwards.
constexpr MissionTable kMissionTables[] = {
    {GameTable::Skins, "prog_meshes", 0, 5, 0, 4, "MissionSkins.dat", "skins.dat", false},
    {GameTable::Ammo, "prog_ammo", 0, 5, 1, 4, "Missionammo.dat", "ammo.dat", false},
    {GameTable::Guns, "prog_guns", 0, 5, 2, 4, "Missionguns.dat", "guns.dat", false},
    {GameTable::Effects, "prog_effects", 0, 5, 3, 4, "MissionEffects.dat", "effects.dat", true},
};

// The server's and its links' progress, for the loader's player lines.
class AppMissionLink final : public LoadingStateSink {
public:
    void SetClientLoadingState(int32_t clientId, int32_t state, int32_t ok) override {
        // States that arrive when no loader exists are dropped.
        if (MissionLoader* loader = TheMissionLoader()) loader->SetClientLoadingState(SlotOf(clientId), state, ok);
    }
    void SetServerLoadingState(int32_t clientId, int32_t state, int32_t ok) override {
        if (MissionLoader* loader = TheMissionLoader()) loader->SetServerLoadingState(SlotOf(clientId), state, ok);
    }

private:
    // The games know players by client id, the loader by slot. An unknown id, or no application,
    // gives -1.
    static int32_t SlotOf(int32_t clientId) {
        GameApp* app = TheGameApp();
        const PlayerInfo* player = app ? app->GetSetup().FindPlayerByClientId(clientId) : nullptr;
        return player ? player->slot : -1;
    }
};

// Lives as long as the program, because StartGame installs its address and the games use it until
// StopGame clears it.
AppMissionLink gMissionLink;

void LoadServerMissionData(int32_t loadTables, int32_t clientSide, int32_t aiProgress) {
    if (GameApp* app = TheGameApp()) app->LoadMissionData(loadTables != 0, clientSide != 0, aiProgress != 0);
}


// Tests hold stand-in layers where the games would be.
GameServer* AsServer(UIElement* element) {
    // Gives null both for a null layer and for one that is not a GameServer, so callers test this
    // result rather than the server pointer.
    return dynamic_cast<GameServer*>(element);
}

GameClient* AsClient(UIElement* element) {
    return dynamic_cast<GameClient*>(element);
}

// The client game's mission start reaches the application here.
class AppClientLink final : public ClientMissionLink {
public:
    void LoadMissionData(bool loadTables, bool clientSide, bool aiProgress) override {
        if (GameApp* app = TheGameApp()) app->LoadMissionData(loadTables, clientSide, aiProgress);
    }
};

AppClientLink gClientLink;

} // namespace

// Starts a single-player game on a map, with this machine as host and one local player. The map
// counts as found if its scene file exists or a mod offers the mission, so a drop-in mission needs
// no scene file under that name for this check.
void GameApp::StartMap(const char* mapName) {
    // Copied first because the caller may pass currentMap's own text, which is assigned further
    // down.
    const std::string map = mapName ? mapName : "";
    ShowScreen(kScreenNone);
    const std::string sceneFile = map + ".scn";
    FileManagerList* files = gEngineGlobals->fileManager;
    const bool found = files && files->Exists(sceneFile.c_str());
    if (!found && !(mods && mods->FindMission(map.c_str()))) {
        Warning(this, "Map '%s' not found", sceneFile.c_str());
        // The menu screen has been left already: without it the player would face a black screen.
        ShowScreen(kScreenMenus);
        return;
    }
    // Clears what the last game left before the map and the player are filled in; later it would
    // erase them.
    setup->Reset();
    setup->SetMap(map.c_str());
    currentMap = Str(map.c_str());
    setup->multiplayer = 0;
    setup->host = 1;
    auto* local = new PlayerInfo;
    local->Set("player0", 0, 0, kLocalRace, 0, 0, 0, 0, 1);
    setup->AddPlayer(local);
    StartGame();

    // Has to follow StartGame, since without a client it returns at once.
    LinkLocalPlayer(nullptr, nullptr);
}

// Connects the local player to the games. With both on this machine it builds a loopback pair
// between their inboxes; when only the client is here, it just calls Connect.
void GameApp::LinkLocalPlayer(NetTransport* serverTransport, NetTransport* secondTransport) {
    PlayerInfo* player = setup->GetLocalPlayer();
    if (!player || !client) return;
    GameServer* serverGame = AsServer(server);
    GameClient* clientGame = AsClient(client);
    if (serverGame && clientGame) {
        auto* toServer = new LoopbackTransport;
        // What is sent through this transport lands in the server's inbox, and toClient does the
        // same for the client's.
        toServer->Open(&serverGame->Inbox());
        auto* toClient = new LoopbackTransport;
        toClient->Open(&clientGame->Inbox());
        player->SetTransportA(toServer);
        player->SetTransportB(toClient);
        // A network transport from the caller takes the loopback's place as the server's own;
        // without one the server uses toServer.
        serverGame->SetTransport(serverTransport ? serverTransport : toServer);
        serverGame->SetSecondTransport(secondTransport);
        // Gives up the creator's reference, which has to wait until the setters above have been
        // handed the transport.
        toServer->Release();
        toClient->Release();
    }
    if (clientGame) clientGame->Connect(*player);
}

// Shared by single-player, hosted and joined games. It creates the game objects and the loader,
// but the games begin only when StartLoadedGames is called. The setup must be complete before this
// runs.
void GameApp::StartGame() {
    // A seed of -1 leaves the random generator as it is; any other value makes its sequence
    // repeatable.
    if (setup->seed != -1) {
        GameSrand(static_cast<uint32_t>(setup->seed));
        Print("Application seed is %d", setup->seed);
    }
    // These application flags override whatever the setup says, so they are applied after the
    // caller has filled it in.
    if (paintballFlag) setup->paintball = 1;
    if (deathmatchFlag) {
        setup->SetGameType(kGameFreeForAll);
        setup->respawnAI = 1;
    }
    gEngineGlobals->gameTime = 0.01f;
    ShowScreen(kScreenLoading);
    if (mods) mods->SelectMission(setup->mapName.Text());

    // The links are in place before the games exist, so there is no moment when a game has nowhere
    // to report.
    SetClientMissionLink(&gClientLink);
    SetLoadingStateSink(&gMissionLink);
    SetMissionDataLoader(LoadServerMissionData);
    client = new GameClient;
    // A joined game keeps server null, and StopGame and IsFromItsSender rely on that to tell the
    // two cases apart.
    if (setup->host) server = new GameServer;

    auto* loader = new MissionLoader(*this);
    // Stored before the loader is shown, as LoadMissionData finds it through this member.
    missionLoader = loader;
    loader->Show();
    AddLayer(loader);
    loader->SetTargetScreen(kScreenGame);
}

// Undoes StartGame in a fixed order: results, layers, transports, capture, game objects, links and
// last the mission's data. It may be called with no game running; the null checks then skip the
// parts that need one.
void GameApp::StopGame() {
    Print("Stopping game");
    // Built while the client still exists, since it is deleted further down.
    if (client) ScoreTable::Build(*setup);
    // Without a server game on this machine the navigation database is the client's alone.
    if (TheCubeCellMap() && !server) FreeCubeCellMap();
    GameServer* serverGame = AsServer(server);
    // The server enters the layer list when the game screen opens. A game given up while loading
    // is not listed and is therefore neither scored nor stopped.
    if (server && layers.IndexOf(server) >= 0) {
        // Scored before the results are built, so that they carry this mission's leadership.
        if (career) career->ScoreMission();
        if (serverGame) serverGame->Stop();
        layers.Remove(server);
    }
    if (client && layers.IndexOf(client) >= 0) {
        if (GameClient* clientGame = AsClient(client)) clientGame->StopReceiving();
        layers.Remove(client);
    }
    if (serverGame) {
        if (PlayerInfo* local = setup->GetLocalPlayer()) {
            local->SetTransportA(nullptr);
            // The local player takes over the server's transport. This must come before the
            // server's pointer is cleared below, or the player would be given null.
            local->SetTransportB(serverGame->Transport());
        }
        serverGame->SetTransport(nullptr);
    }
    // Compared while both pointers are still valid, so no deleted game stays the mouse's target.
    if (mouseCapture && (mouseCapture == client || mouseCapture == server)) ReleaseMouseCapture();
    delete client;
    client = nullptr;
    delete server;
    server = nullptr;
    SetClientMissionLink(nullptr);
    SetLoadingStateSink(nullptr);
    if (console && console->IsVisible()) HideConsole();
    if (mods) mods->ClearMission();
    // Comes last, after the games that use this data are gone.
    ReleaseGameData();
}

void GameApp::ReleaseGameData() {
    // Zero means no scene is held. The lock taken in LoadMissionData is given back before the
    // scene is unloaded.
    if (sceneHandle) {
        UnlockScene(sceneHandle);
        UnloadScene(sceneHandle);
        sceneHandle = 0;
    }
    // The tables go before the textures and sprites, as the sprite table has locked its textures
    // during loading.
    ReleaseTables();
    UnloadAllTextures();
    UnloadAllSprites();
    UnloadAllSounds();
    UnloadAllSkins(true);
    UnloadAllSkinRes();
    UnloadAllSkeletons(true);
    UnloadAllSkelAnims();
    UnloadAllScenes();
    UnloadAllSoundRes();
}

void GameApp::ReleaseTables() {
    // The menu is closed while the registry still holds the control table that CloseMenuScreen
    // releases.
    CloseMenuScreen();
    tables.Registry().Clear();
    tables.ReleaseOwnTable(GameTable::Dialog);
}

// Loads the mission's tables and then its scene. With loadTables false the tables and the window
// size are left alone and only the scene step runs. Table files come from the map's letter or, for
// a drop-in mission, from fixed file names.
void GameApp::LoadMissionData(bool loadTables, bool clientSide, bool aiProgress) {
    auto* loader = static_cast<MissionLoader*>(missionLoader);
    auto progress = [loader](const char* key, int32_t base, int32_t range, int32_t done, int32_t total) {
        // The same load can run without a loader, and progress is then dropped.
        if (loader) loader->SetProgress(key, base, range, done, total);
    };
    const std::string map = setup->mapName.Text();
    if (!loadTables) {
        progress("prog_map", 0, 100, 95, 100);
    } else {
        SetWindowSize(prefs.resWidth, prefs.resHeight, 1, 0);
        Print("Starting game '%s'", map.c_str());
        const bool dropIn = setup->dropInMission != nullptr;
        // The map's last letter selects its files: "MissionR" gives "R_" and so "R_skins.dat". An
        // empty name gives just "_".
        const std::string prefix = map.empty() ? std::string("_") : map.substr(map.size() - 1) + "_";
        for (const MissionTable& row : kMissionTables) {
            // Asked before Get, which can create the table and would make it look as if it had
            // been there all along.
            const bool created = !tables.IsLoaded(row.table);
            if (created) progress(row.progressKey, row.base, row.range, row.done, row.total);
            DataTable* table = tables.Get(row.table);
            if (!table || (row.onlyWhenCreated && !created)) continue;
            table->LoadFile(dropIn ? row.missionFile : (prefix + row.mapFile).c_str(), 0);
        }
        progress("prog_dialog", 5, 25, 0, 1);
        // A drop-in mission has no dialog file of its own here, so nothing is added to the table
        // for it.
        if (DataTable* dialog = tables.Get(GameTable::Dialog); dialog && !dropIn)
            dialog->LoadFile((prefix + "dialog.dat").c_str(), 0);
        // Sprites are read only when their table is not loaded yet, unlike the skins, ammo and
        // guns above, whose files are loaded each time.
        if (!tables.IsLoaded(GameTable::Sprites)) {
            progress("prog_sprites&decals", 30, 20, 0, 1);
            if (auto* sprites = dynamic_cast<SpriteDataTable*>(tables.Get(GameTable::Sprites))) {
                sprites->LoadFile(dropIn ? "MissionSprites.dat" : (prefix + "sprites.dat").c_str(), 0);
                sprites->LockAllTextures();
            }
        }
        // Released and fetched anew on each table load, so characters from an earlier drop-in
        // mission do not carry over.
        tables.ReleaseOwnTable(GameTable::Characters);
        if (DataTable* characters = tables.Get(GameTable::Characters); characters && dropIn)
            characters->LoadFile("MissionCharacters.dat", 0);
        progress("prog_map", 50, 45, 0, 1);
    }
    // Gives back the lock on the scene held so far, because sceneHandle is about to be replaced.
    if (sceneHandle) UnlockScene(sceneHandle);
    FindOrCreateScene(map.c_str(), 0, 0);
    // The engine's scene loader spawns each entity for the server too when asked.
    sceneHandle = FindOrCreateScene(map.c_str(), 1, clientSide ? 0 : 1);
    if (sceneHandle) LockScene(sceneHandle);
    if (aiProgress) progress("prog_ai", 0, 100, 99, 100);
}

void GameApp::ShowProgress(int done, int total) {
    // Null and -1 stand where LoadMissionData's own calls name a stage and its range; only done
    // and total carry values.
    if (auto* loader = static_cast<MissionLoader*>(missionLoader)) loader->SetProgress(nullptr, -1, -1, done, total);
}

void GameApp::SpawnSceneEntity(uint32_t scene, PtrArray* pairs, int tagPlusOne, int lightPlusOne, int serverFlag) {
    // The entities read the scene they come from (a room its bounds) while the load still runs.
    if (scene) sceneHandle = scene;
    const EntityParams params(pairs);
    // An entity meant for the server goes there alone and is dropped if there is no server game.
    if (serverFlag) {
        if (GameServer* serverGame = AsServer(server)) serverGame->SpawnEntity(tagPlusOne, lightPlusOne, params);
        return;
    }
    if (!client) return;
    // Change tracking is off for entities spawned while the loading screen is up. It is switched
    // on again right after the spawn, so the switch covers just this one call.
    changeTracking = appScreen == kScreenLoading ? 0 : 1;
    if (GameClient* clientGame = AsClient(client)) clientGame->SpawnEntity(tagPlusOne, lightPlusOne, params);
    changeTracking = 1;
}

void GameApp::StartLoadedGames(MissionLoader&) {
    // The server game starts before the client, which then begins its mission against a running
    // server.
    if (GameServer* serverGame = AsServer(server)) serverGame->Start();
    if (GameClient* clientGame = AsClient(client)) clientGame->StartMission();
}

// The client asks to join (the server's link then sends the initial update);
// the server shows its own loading state.
void GameApp::TellGamesLoadingFinished() {
    if (GameClient* clientGame = AsClient(client)) clientGame->SendJoinRequest();
    if (GameServer* serverGame = AsServer(server)) serverGame->ReportLoadingState();
}

bool GameApp::ServerAllClientsReady() {
    GameServer* serverGame = AsServer(server);
    // Without a server game the answer is false, not ready.
    return serverGame && serverGame->AllClientsReady();
}

void GameApp::ServerResetClients() {
    if (GameServer* serverGame = AsServer(server)) serverGame->ResetClients();
}

// Gathers waiting messages into one inbox, the server's before the client's. Each game's
// transports are polled first, then its own inbox, where the loopback delivers, is moved over.
void GameApp::PollGamesInto(NetInbox& inbox) {
    if (GameServer* s = AsServer(server)) {
        if (NetTransport* transport = s->Transport()) transport->Poll(inbox);
        if (NetTransport* second = s->SecondTransport()) second->Poll(inbox);
        s->Inbox().MoveTo(inbox);
    }
    if (GameClient* clientGame = AsClient(client)) {
        clientGame->Poll(inbox);
        clientGame->Inbox().MoveTo(inbox);
    }
}

MessageTarget* GameApp::FindRemoteClient(int32_t clientId) {
    GameServer* serverGame = AsServer(server);
    return serverGame ? serverGame->FindClient(clientId) : nullptr;
}

// Checks that a message's origin matches the sender it names. The connection is cut to 32 bits and
// the port to 16 before they are compared.
bool GameApp::IsFromItsSender(int32_t sender, uintptr_t connection, uint32_t port) {
    const auto address = static_cast<uint32_t>(connection);
    // The local origin is accepted for whichever sender is named.
    if (address == kLocalOriginAddress) return true;
    const auto originPort = static_cast<uint16_t>(port);
    if (sender == kServerPeerId) {
        GameClient* clientGame = AsClient(client);
        // A message from the server makes sense only on a machine that is not the server itself,
        // so a host turns it down.
        return !server && clientGame && clientGame->AcceptsOrigin(sender, address, originPort);
    }
    const RemoteClient* link = AsServer(server) ? AsServer(server)->FindClient(sender) : nullptr;
    // An id without a link is refused, which on a joined machine covers every sender but the
    // server.
    return link && link->AcceptsOrigin(sender, address, originPort);
}

void GameApp::SendToAllClients(uint32_t type, const void* data, uint32_t size) {
    if (GameServer* serverGame = AsServer(server))
        serverGame->SendToAllClients(static_cast<int32_t>(type), data, size, nullptr, 0, kSendStream);
}

void GameApp::SendToServer(uint32_t type, const void* data, uint32_t size) {
    if (GameClient* clientGame = AsClient(client))
        clientGame->SendMessage(static_cast<int32_t>(type), data, size, nullptr, 0, kSendStream);
}

void GameApp::RemoveRemotePlayer(int32_t clientId) {
    GameServer* s = AsServer(server);
    RemoteClient* link = s ? s->FindClient(clientId) : nullptr;
    if (!link) return;
    // Both messages go out before DeleteClient, after which the link must not be used.
    link->SendMessage(static_cast<int32_t>(kMessageAbort), nullptr, 0, nullptr, 0, kSendStream);
    link->SendMessage(static_cast<int32_t>(kMessageLinkLost), nullptr, 0, nullptr, 0, kSendStream);
    s->DeleteClient(link);
}

// The officer and its entry in the career's current record take the computer player's name.
void GameApp::HandPlayerCharacterToComputer(int32_t slot, const char* name) {
    if (GameServer* serverGame = AsServer(server)) {
        // FindByClassName continues from this cursor, so each round looks at the next officer
        // until the slot matches.
        int32_t cursor = 0;
        while (GameEntity* officer = serverGame->MainList().FindByClassName("VSK", &cursor)) {
            if (officer->GetRosterSlot() != slot) continue;
            // Control passes even when no name is given; an empty or null name just leaves the old
            // one in place.
            officer->SetClientControlled(false);
            if (name && name[0]) officer->SetName(name);
            DebugPrint("The officer of slot %d is the computer's now, named '%s'", slot, name ? name : "");
            break;
        }
    }
    // A negative slot is ruled out here because the cast below would turn -1 into 4294967295. The
    // career entry is looked up on its own, so it is renamed even if no officer was found.
    MissionRecord* record = career && slot >= 0 ? career->CurrentRecord() : nullptr;
    MissionCharacter* entry = record ? record->FindCharacterByIndex(static_cast<uint32_t>(slot)) : nullptr;
    if (entry && name && name[0]) {
        entry->name = Str(name);
        DebugPrint("The career's entry of slot %d is named '%s'", slot, name);
    }
}

void GameApp::RefreshPromptStack() {
    if (promptStack) promptStack->Update();
}
