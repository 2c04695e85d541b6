// The mission loader's stages, its network messages while a network game
// loads, and the players' loading lines.
#include "game/app/MissionLoader.h"

#include <cstring>
#include <iterator>
#include <string>

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/GameMessage.h"
#include "engine/MessageDispatcher.h"
#include "game/app/Career.h"
#include "game/app/GameApp.h"
#include "game/app/GameSetup.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/MapLoadDataTable.h"
#include "game/data/Random.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SoundEnvDataTable.h"
#include "game/data/StringLookup.h"
#include "game/data/TextLabel.h"
#include "platform/constants.h"

namespace {

// Takes a mission from the first black frame to the running game. The loader moves on by messages
// posted to itself: codes 0, 1 and 2 each bring up one panel, and 3 closes the loading. The load
// itself runs inside SetStage, once the loading panel is up. In a network game Update goes on
// polling afterwards; OnNetMessage passes messages on and notes a start or an abort, and Update
// acts on that note. The players' loading lines live in the loading panel and travel as fixed-size
// records.
MissionLoader* gLoader = nullptr;

constexpr uint32_t kMessageGiveUp = 14, kMessageStart = 20, kMessageAbort = 22, kMessageLinkLost = 54;
constexpr uint32_t kMessageRemovePlayer = 56, kMessageRemoveRouted = 57, kMessageSessionJoin = 12;
constexpr int32_t kServerPeer = 10;
constexpr int32_t kFirstNamedOfficer = 19, kLastNamedOfficer = 66;

struct LoadingState {
    const char* key;
    uint32_t okValue, okScale, failedValue, failedScale;
};
// Indexed by the state number, so the order of the rows matters. State 6 sends value 6 and scale 6
// when ok, but 4 and 3 when not.
constexpr LoadingState kClientStates[] = {
    {"CLoadingState_None", 1, 6, 1, 3},
    {"CLoadingState_DoneLoading", 2, 6, 2, 3},
    {"CLoadingState_Going", 3, 6, 0, 3},
    {"CLoadingState_Failed", 4, 6, 0, 3},
    {"CLoadingState_GoneP2P", 4, 6, 0, 3},
    {"CLoadingState_GettingInitialized", 5, 6, 3, 3},
    {"CLoadingState_WaitingForServer", 6, 6, 4, 3},
};
// Both pairs of a row are equal here, and SetServerLoadingState reads only the ok pair, whatever
// flag it is given.
constexpr LoadingState kServerStates[] = {
    {"SLoadingState_None", 1, 3, 1, 3},
    {"SLoadingState_InitializingClients", 2, 3, 2, 3},
    {"SLoadingState_StartingClients", 3, 3, 3, 3},
};

// Remembers that the start went out, until not every client is ready again.
bool sStartSent = false;

// Lowest byte first, whatever the machine's own byte order: 35, 0, 0, 0 reads as 35. The casts
// come before the shifts so that a high top byte does not shift into the sign of an int.
uint32_t Read32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

void Write32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace

MissionLoader* TheMissionLoader() {
    return gLoader;
}

// Clearing the whole buffer first keeps the final zero in place after a 63-character copy, and
// keeps remains of a longer old text out of the record, since Write copies all 64 bytes. A null
// source leaves the text empty.
void LoadingLine::SetText(const char* source) {
    std::memset(text, 0, sizeof text);
    if (source) std::strncpy(text, source, kTextSize - 1);
}

// out must hold 76 bytes: three 4-byte numbers at 0, 4 and 8, then the 64 bytes of text from 12 to
// 75.
void LoadingLine::Write(uint8_t* out) const {
    Write32(out, slot);
    Write32(out + 4, value);
    Write32(out + 8, scale);
    std::memcpy(out + 12, text, kTextSize);
    out[kSize - 1] = 0;
}

// A refused record leaves the line untouched. The slot is taken over unchecked, so the caller must
// test its range before using it as an index, as OnNetMessage does.
bool LoadingLine::Read(const uint8_t* data, uint32_t size) {
    if (!data || size != kSize) return false;
    slot = Read32(data);
    value = Read32(data + 4);
    scale = Read32(data + 8);
    std::memcpy(text, data + 12, kTextSize);
    text[kTextSize - 1] = 0;
    return true;
}

// The panels receive a loader that is still being built, so their constructors may only keep the
// reference. PauseGame is paired with ResumeGame in the destructor.
MissionLoader::MissionLoader(GameApp& app) : app_(app) {
    gLoader = this;
    pausePanel_ = std::make_unique<PausePanel>(*this);
    loadingPanel_ = std::make_unique<LoadingProgressPanel>(*this);
    establishingPanel_ = std::make_unique<EstablishingPanel>(*this);
    if (IsDeathmatchGame()) skip_ = 1;
    PostStage(0);
    app_.PauseGame();
}

// The establishing panel stops its sounds through the loader when it is destroyed, so the panels
// go while the loader can still be used. currentPanel_ is cleared first because it points into one
// of them.
MissionLoader::~MissionLoader() {
    currentPanel_ = nullptr;
    establishingPanel_.reset();
    loadingPanel_.reset();
    pausePanel_.reset();
    if (pointerHidden_ && app_.statusLabel) app_.statusLabel->Show();
    app_.ResumeGame();
    // A newer loader may have registered itself already; its entry must stay.
    if (gLoader == this) gLoader = nullptr;
}

// The message names the loader by registry index and serial, not by pointer. Without a dispatcher
// nothing is posted and the stage does not advance.
void MissionLoader::PostStage(uint32_t code) {
    if (MessageDispatcher* dispatcher = gEngineGlobals->dispatcher)
        dispatcher->PostObjectMessage(new GameMessage(RegistryIndex(), Serial(), code, 0, 0, 0));
}

void MissionLoader::Show() {
    visible_ = 1;
    GameSetup& setup = app_.GetSetup();
    // May be null for a map without an entry; the panels and LoadSounds test for that.
    entry_ = GetMapLoadData(setup.mapName.Text(), TheSetupLinks().GetCareerEntryPort(0));
    if (std::strcmp(app_.GetCareer().CurrentMissionName(), setup.mapName.Text()) != 0)
        app_.GetCareer().ChooseMission(setup.mapName.Text());
    app_.HideConsole();
    // pointerHidden_ remembers that this loader hid the label. FinishLoading, Abort and the
    // destructor show it again only while the flag is set, so it comes back once.
    if (app_.statusLabel && !pointerHidden_) {
        app_.statusLabel->Hide();
        pointerHidden_ = 1;
    }
}

// The code is one less than the stage it starts: code 1, posted by the pause panel, starts stage
// 2.
void MissionLoader::HandleMessage(uint32_t code, uintptr_t, uintptr_t) {
    switch (code) {
    case 0:
        SetStage(kStagePause);
        break;
    case 1:
        SetStage(kStageEstablishing);
        break;
    case 2:
        SetStage(kStageLoading);
        break;
    case kLoadingFinished:
        FinishLoading();
        break;
    case kTutorialOptionsDone:
        // Phase 3 is the wait for the tutorial prompt; in another phase the OK is ignored, so the
        // panel cannot be finished by a stray one.
        if (establishingPanel_ && establishingPanel_->Phase() == 3) establishingPanel_->TutorialClosed();
        break;
    default:
        break;
    }
}

void MissionLoader::FinishLoading() {
    app_.TellGamesLoadingFinished();
    if (pointerHidden_ && app_.statusLabel) app_.statusLabel->Show();
    pointerHidden_ = 0;
    if (!IsMultiplayer()) {
        // With no current panel, Update and Draw no longer reach pictures that are about to be
        // unloaded.
        currentPanel_ = nullptr;
        app_.UnloadAllSprites();
        app_.ShowScreen(targetScreen_);
        return;
    }
    // A network game stays in this screen until Update sees the host's start, which then does the
    // change of screen.
    loadingPanel_->StopSlideShow();
    if (ConsoleWindow* console = app_.GetConsole()) console->ExecuteCommand("run mp_loading.con");
    app_.RefreshPromptStack();
    loadingPanel_->Hide();
}

void MissionLoader::SetStage(int32_t stage) {
    stage_ = stage;
    if (currentPanel_) currentPanel_->Hide();
    switch (stage) {
    case kStagePause:
        currentPanel_ = pausePanel_.get();
        currentPanel_->Show();
        break;
    case kStageEstablishing:
        app_.SetWindowSize(800, 600, 0, 0);
        currentPanel_ = establishingPanel_.get();
        currentPanel_->Show();
        break;
    case kStageLoading:
        // The load is complete when StartLoadedGames returns, so with skip set the loading panel's
        // next Update posts the finishing code at once.
        skip_ = 1;
        app_.SetWindowSize(app_.prefs.resWidth, app_.prefs.resHeight, 1, 0);
        // The panel must be current and shown before the load starts, because its Draw does
        // nothing while it is not visible and the progress is drawn from inside the load.
        currentPanel_ = loadingPanel_.get();
        currentPanel_->Show();
        // The whole load runs here, inside this frame; the progress presents itself.
        app_.StartLoadedGames(*this);
        break;
    default:
        currentPanel_ = nullptr;
        break;
    }
}

int32_t MissionLoader::OnLButtonDown(const plat::Point*) {
    skip_ = 1;
    return 1;
}

int32_t MissionLoader::OnKeyDown(uint32_t key, uint32_t) {
    if (key == plat::VK_RETURN || key == plat::VK_SPACE || key == plat::VK_ESCAPE) skip_ = 1;
    return 1;
}

void MissionLoader::Update() {
    if (currentPanel_) currentPanel_->Update();
    if (IsMultiplayer() && stage_ == kStageLoading) {
        if (app_.server) {
            // ServerResetClients runs once each time the clients become all ready. If one stops
            // being ready the flag drops, and the next time all are ready it runs again.
            if (app_.ServerAllClientsReady()) {
                if (!sStartSent) app_.ServerResetClients();
                sStartSent = true;
            } else {
                sStartSent = false;
            }
        }
        app_.PollGamesInto(inbox_);
        inbox_.Dispatch();
        if (aborted_) {
            Abort();
            return;
        }
        if (started_) {
            currentPanel_ = nullptr;
            app_.UnloadAllSprites();
            // The loading prompt, and whatever screen of the session still lies under it: the game starts bare.
            app_.PopAllPrompts();
            app_.ShowScreen(targetScreen_);
        }
    }
}

void MissionLoader::Draw() {
    if (currentPanel_) currentPanel_->Draw();
}

void MissionLoader::OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type,
                                 const uint8_t* data, uint32_t size, uintptr_t connection, uint32_t port) {
    // The first start or abort is final; messages after it are neither passed on nor acted on.
    if (aborted_ || started_) return;
    const int32_t from = PeerIdOf(sender);
    // A join while the mission loads goes to the server too, which refuses it with a line.
    if (type == kMessageRemovePlayer || type == kMessageRemoveRouted || type == kMessageSessionJoin) {
        if (app_.server) app_.server->OnNetMessage(sequence, target, sender, type, data, size, connection, port);
    } else if (from == kServerPeer) {
        if (app_.client) app_.client->OnNetMessage(sequence, target, sender, type, data, size, connection, port);
    } else if (MessageTarget* remote = app_.server ? app_.FindRemoteClient(from) : nullptr) {
        remote->OnNetMessage(sequence, target, sender, type, data, size, connection, port);
    }
    // The start and the abort are the host's word, a give-up its own client's; nobody else's.
    const bool trusted = app_.IsFromItsSender(from, connection, port);
    switch (type) {
    case kMessageGiveUp:
        if (app_.server && trusted) {
            DebugPrint("Client %d gave up loading", from);
            RejectPlayer(from);
        }
        break;
    case kMessageStart:
        if (from == kServerPeer && trusted) started_ = 1;
        break;
    case kMessageAbort:
        if (from == kServerPeer && trusted) {
            if (!app_.server) DebugPrint("The host ended the loading");
            aborted_ = 1;
        }
        break;
    case kMessageLoadingLine: {
        LoadingLine line;
        // The slot is unsigned, so one comparison also refuses a negative number sent as a huge
        // one. A record of the wrong size is dropped.
        if (line.Read(data, size) && line.slot < static_cast<uint32_t>(LoadingProgressPanel::kPlayerLines))
            loadingPanel_->Line(static_cast<int32_t>(line.slot)) = line;
        break;
    }
    default:
        break;
    }
}

void MissionLoader::SetProgress(const char* key, int32_t base, int32_t range, int32_t done, int32_t total) {
    loadingPanel_->SetProgress(key, base, range, done, total);
}

// Changes the line on this machine, then sends the same record to the clients. The text is looked
// up here, so the record carries the words and not the key.
void MissionLoader::SetLoadingLine(int32_t slot, uint32_t value, uint32_t scale, const char* key) {
    if (slot < 0 || slot >= LoadingProgressPanel::kPlayerLines) return;
    LoadingLine& line = loadingPanel_->Line(slot);
    line.slot = static_cast<uint32_t>(slot);
    line.value = value;
    line.scale = scale;
    line.SetText(LookupString(key));
    uint8_t record[LoadingLine::kSize];
    line.Write(record);
    app_.SendToAllClients(kMessageLoadingLine, record, sizeof record);
}

void MissionLoader::SetClientLoadingState(int32_t slot, int32_t state, bool ok) {
    if (!IsMultiplayer() || state < 0 || state >= static_cast<int32_t>(std::size(kClientStates))) return;
    const LoadingState& row = kClientStates[state];
    SetLoadingLine(slot, ok ? row.okValue : row.failedValue, ok ? row.okScale : row.failedScale, row.key);
}

void MissionLoader::SetServerLoadingState(int32_t slot, int32_t state, bool) {
    if (!IsMultiplayer() || state < 0 || state >= static_cast<int32_t>(std::size(kServerStates))) return;
    const LoadingState& row = kServerStates[state];
    SetLoadingLine(slot, row.okValue, row.okScale, row.key);
}

// The result points into the panel's own line and changes with the next record for that slot; copy
// it to keep it.
const char* MissionLoader::GetPlayerLoadingText(int32_t slot) const {
    const PlayerInfo* player = app_.GetSetup().FindPlayerBySlot(slot);
    if (!player || player->computer || slot < 0 || slot >= LoadingProgressPanel::kPlayerLines) return "";
    return loadingPanel_->Line(slot).text;
}

// Turns a human player into a computer player in the same slot, so the load can go on without the
// client. An unknown id, or a player already run by the computer, changes nothing.
void MissionLoader::RejectPlayer(int32_t clientId) {
    GameSetup& setup = app_.GetSetup();
    PlayerInfo* player = setup.FindPlayerByClientId(clientId);
    if (!player || player->computer) return;
    // Sets only the number and shows no panel. Update does its network work in this stage alone.
    stage_ = kStageLoading;
    // The career's officers name the computer players.
    const int32_t officer = RandomInt(kFirstNamedOfficer, kLastNamedOfficer);
    const char* name = app_.career ? app_.career->GetOfficerFirstName(officer) : nullptr;
    if (!name || !name[0]) name = TheSetupLinks().GetOfficerFirstName(officer);
    player->name = Str(name ? name : "");
    player->computer = 1;
    app_.HandPlayerCharacterToComputer(player->slot, player->name.Text());
    if (!player->local) app_.RemoveRemotePlayer(clientId);
    // The rejected client may have been the last one not ready, so the check is repeated at once.
    if (app_.ServerAllClientsReady()) app_.ServerResetClients();
}

void MissionLoader::Abort() {
    if (pointerHidden_ && app_.statusLabel) app_.statusLabel->Show();
    pointerHidden_ = 0;
    // The loader may be deleted when the screen changes, so the steps below use a local reference
    // and not the member.
    GameApp& app = app_;
    // These are application events, not the network messages that share the numbers 20 and 22.
    const uint32_t backToLobby = IsLanGame() ? 20 : 22;
    app.PostAppEvent(kEventPopPrompt);
    app.StopGame();
    // Posted events run on a later frame, so the order holds; leaving the loading screen deletes this loader.
    app.PostAppEvent(backToLobby);
    app.ShowScreen(kScreenMenus);
}

void MissionLoader::LoadSounds() {
    GameSetup& setup = app_.GetSetup();
    const char* map = setup.mapName.Text();
    DataTableRegistry& registry = app_.tables.Registry();
    // Both tables are filled only if one of them is absent; the music below is chosen on every
    // call.
    if (!registry.Find(SoundDataTable::kClassName, "sounds.dat") ||
        !registry.Find(SoundEnvDataTable::kClassName, "sounds.dat")) {
        // Made in this order: the environments first, then the sounds that name them.
        registry.Get(SoundEnvDataTable::kClassName, "sounds.dat");
        if (DataTable* sounds = registry.Get(SoundDataTable::kClassName, "sounds.dat")) {
            app_.ApplyModOverride(*sounds, "modsounds.dat");
            if (setup.dropInMission) {
                sounds->LoadFile("MissionSounds.dat", 0);
            } else {
                // The last letter of the map name picks the file: "demo" loads "o_sounds.dat". An
                // empty name gives "_sounds.dat".
                const size_t length = std::strlen(map);
                std::string file = length ? std::string(1, map[length - 1]) + "_sounds.dat" : "_sounds.dat";
                sounds->LoadFile(file.c_str(), 0);
            }
        }
    }
    if (!entry_) return;
    const char* music =
        app_.GetCareer().HasCurrentMissionRecord() ? entry_->careerMusic.Text() : entry_->music.Text();
    const SoundData* data = music && *music ? GetSoundData(music) : nullptr;
    if (!data || !data->handle) return;
    const ResourceHandle sound = app_.FindOrCreateSound(data->handle, data->name.Text());
    if (!sound) return;
    // The loader keeps no handle of the music itself; the setup carries it, with the loop value,
    // beyond this call.
    setup.pendingMissionSound = sound;
    setup.pendingMissionSoundParam = data->loop;
    app_.SetSoundCategory(sound, 1);
    app_.PlaySound(sound, 1, nullptr);
    app_.SetSoundVolume(sound, data->volume);
}
