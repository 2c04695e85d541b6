/*
 * Holds the installed server game, client game, application and physics that the entity code
 * calls. The setters store plain pointers and take no ownership, so an owner must uninstall itself
 * before it goes away. All but the application may be null, and callers have to check.
 */
#include "game/entity/EntityGames.h"

namespace {

class NoApp final : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return 0.0f; }
    void ConsoleText(const char*) override {}
    bool AreCheatsOn() override { return false; }
    bool IsHostOwnClient(int32_t) override { return false; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}
};

NoApp gNoApp;
EntityServerGame* gServer = nullptr;
EntityClientGame* gClient = nullptr;
EntityPhysics* gPhysics = nullptr;

} // namespace

EntityApp* entity_games::gApp = &gNoApp;

void SetEntityServerGame(EntityServerGame* server) {
    gServer = server;
}

void SetEntityClientGame(EntityClientGame* client) {
    gClient = client;
}

void SetEntityApp(EntityApp* app) {
    entity_games::gApp = app ? app : &gNoApp;
}

void SetEntityPhysics(EntityPhysics* physics) {
    gPhysics = physics;
}

EntityServerGame* TheServerGame() {
    return gServer;
}

EntityClientGame* TheClientGame() {
    return gClient;
}

EntityPhysics* TheEntityPhysics() {
    return gPhysics;
}
