#include "ui/hud/HudGame.h"

#include "engine/EngineGlobals.h"
#include "game/app/GameApp.h"
#include "game/app/GameClient.h"
#include "game/app/GameQueries.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleWindow.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityLookup.h"

namespace {

class AppHudGame : public HudGame {
public:
    GEngine* Engine() override {
        GameApp* app = TheGameApp();
        return app && app->IsWindowReady() && app->backBuffer ? app : nullptr;
    }
    ResourceHandle Scene() override {
        GameApp* app = TheGameApp();
        return app ? app->sceneHandle : 0;
    }
    int32_t CollectRenderObjects(GRenderable** out, int32_t room) override {
        auto* client = dynamic_cast<GameClient*>(TheClientGame());
        return client ? client->CollectRenderObjects(out, room) : 0;
    }
    GameEntity* FindRoomAt(const GVector& point) override {
        return TheClientGame() ? FindClientCellEntityAt(point) : nullptr;
    }
    void RunBinding(uint32_t key, uint32_t flags, bool down) override {
        GameApp* app = TheGameApp();
        if (ConsoleWindow* console = app ? app->GetConsole() : nullptr)
            console->Interpreter().OnBoundKey(key, flags, down ? 1 : 0);
    }
    bool IsHandsUp() override {
        GameApp* app = TheGameApp();
        return app && app->handsUp != 0;
    }
    int32_t ViewPercent() override {
        GameApp* app = TheGameApp();
        return app ? app->viewPercent : 100;
    }
    void GrowView() override {
        if (GameApp* app = TheGameApp()) app->GrowView();
    }
    void ShrinkView() override {
        if (GameApp* app = TheGameApp()) app->ShrinkView();
    }
    bool IsSoftwareRenderer() override {
        GameApp* app = TheGameApp();
        return app && app->IsSoftwareRenderer();
    }
    bool IsDeathmatchGame() override { return ::IsDeathmatchGame(); }
    float GameTime() override { return gEngineGlobals ? gEngineGlobals->gameTime : 0.0f; }
    void SetColourScale(float red, float green, float blue) override {
        if (!gEngineGlobals || !gEngineGlobals->game) return;
        float* scale = gEngineGlobals->game->colourScale;
        scale[0] = red;
        scale[1] = green;
        scale[2] = blue;
    }
    int32_t ScreenWidth() override { return gEngineGlobals ? gEngineGlobals->gameWidth : 640; }
    int32_t ScreenHeight() override { return gEngineGlobals ? gEngineGlobals->gameHeight : 480; }
};

AppHudGame sAppGame;
HudGame* sGame = nullptr;

} // namespace

void SetHudGame(HudGame* game) {
    sGame = game;
}

HudGame& TheHudGame() {
    return sGame ? *sGame : sAppGame;
}
