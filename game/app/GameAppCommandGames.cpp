// The running games as the console commands see them: the game buttons of
// key bindings ("btn"), entity commands, the server's entities and the local
// player. Installed for the application's life; every answer asks the games
// of the moment, so it is right between missions too.
#include <cstring>
#include <sstream>
#include <string>

#include "engine/GKeyValue.h"
#include "game/app/ClientButtons.h"
#include "game/app/ConsoleServices.h"
#include "game/app/GameApp.h"
#include "game/app/GameClient.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/HudService.h"
#include "game/entity/NetMessageTypes.h"

namespace {

GameClient* Client() {
    GameApp* app = TheGameApp();
    return app ? dynamic_cast<GameClient*>(app->client) : nullptr;
}

GameServer* Server() {
    GameApp* app = TheGameApp();
    return app ? dynamic_cast<GameServer*>(app->server) : nullptr;
}

class AppCommandGames final : public CommandGames {
public:
    bool HasClientGame() override { return Client() != nullptr; }
    bool HasServerGame() override { return Server() != nullptr; }
    bool HasUserInterface() override {
        GameClient* client = Client();
        return client && client->GetLocalPlayerChar() != nullptr;
    }
    // The AI runs inside the server game; without one there is none.
    bool HasAIEntity() override { return Server() != nullptr && TheGameApp()->aiEnabled != 0; }
    bool IsClientMachine() override {
        GameApp* app = TheGameApp();
        return app && Client() && !app->GetSetup().host;
    }
    void SendEntityCommand(const char* text, uint32_t size) override {
        if (GameClient* client = Client()) client->SendMessage(kMsgConsoleCommand, text, size, nullptr, 0, 1);
    }
    std::vector<std::pair<std::string, std::string>> ServerEntities() override {
        std::vector<std::pair<std::string, std::string>> out;
        GameServer* server = Server();
        if (!server) return out;
        const EntityList& list = server->MainList();
        for (int32_t i = 0; i < list.Count(); ++i)
            if (const EntityRecord* record = list.At(i); record && record->entity && !record->deleted)
                out.emplace_back(record->entity->GetClassName(), record->name);
        return out;
    }
    bool LocalPlayerPosition(GVector& out) override {
        GameClient* client = Client();
        GameEntity* player = client ? client->GetLocalPlayerChar() : nullptr;
        if (!player) return false;
        out = player->GetPos();
        return true;
    }
    bool DumpLocalPlayer() override {
        GameClient* client = Client();
        GameEntity* player = client ? client->GetLocalPlayerChar() : nullptr;
        if (!player) return false;
        const char* const words[] = {"dump"};
        player->HandleCommand(words, 1, nullptr);
        return true;
    }
    void CreateEntity(const char* className, const std::vector<std::string>& words) override {
        GameServer* server = Server();
        if (!server || !className) return;
        // The words are key value pairs after the class; an odd last word has no value.
        KeyValueList pairs;
        pairs.Append("classname", className);
        for (size_t i = 0; i + 1 < words.size(); i += 2)
            pairs.Append(words[i].c_str(), words[i + 1].c_str());
        server->SpawnEntity(0, 0, EntityParams(&pairs));
    }
    void SetButtonState(int32_t button, bool pressed) override {
        if (ClientButtons* buttons = TheClientButtons()) buttons->SetButtonState(button, pressed ? 1 : 0);
    }
    int32_t FindSpeakerCode(const char* targetName) override {
        GameClient* client = Client();
        if (!client || !targetName) return -1;
        const EntityList& list = client->MainList();
        for (int32_t i = 0; i < list.Count(); ++i) {
            const EntityRecord* record = list.At(i);
            if (!record || !record->entity || !record->entity->IsCharacter()) continue;
            if (strcasecmp(record->name, targetName) == 0)
                return static_cast<int32_t>(record->entity->GetSpeakerCode());
        }
        return -1;
    }
    // The dialog player is the client game's own; the console asks it only when it exists.
    void PlayDialog(const char*, const char*, const char*, int32_t) override {}
    void TraceSegment(const GVector&, const GVector&, uint32_t) override {}
    // What a frame shows, the console left out by the caller.
    void DrawClientView() override {
        if (GameApp* app = TheGameApp()) app->layers.DrawAll();
    }
    bool ApplyHands(bool) override { return false; }
};

} // namespace

void InstallAppCommandGames() {
    static AppCommandGames games;
    SetCommandGames(&games);
}
