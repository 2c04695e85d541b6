#include "game/app/GameApp.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"

namespace {

MissionDataLoader gMissionDataLoader = nullptr;

class ApplicationHost final : public ServerHost {
public:
    GameSetup& Setup() override { return TheGameApp()->GetSetup(); }
    int32_t OpenPromptCount() override { return TheGameApp() ? TheGameApp()->openPromptCount : 0; }
    int32_t AppScreen() override { return TheGameApp() ? TheGameApp()->appScreen : 0; }
    void PostAppEvent(uint32_t code) override {
        if (GameApp* app = TheGameApp()) app->PostAppEvent(code);
    }
    void SetChangeTracking(bool on) override {
        if (GameApp* app = TheGameApp()) app->changeTracking = on ? 1 : 0;
    }
    bool AIEnabled() override { return TheGameApp() && TheGameApp()->aiEnabled != 0; }
    bool NoDirectLinks() override { return false; }
    bool BuildLightmapsPending() override { return false; }
    void ClearBuildLightmapsPending() override {}
    void ExecuteCommand(const char*) override {}
    void LoadMissionData() override {
        if (gMissionDataLoader) gMissionDataLoader(1, 0, 1);
    }
    bool FileExists(const char*) override { return false; }
};

} // namespace

ServerHost& AppServerHost() {
    static ApplicationHost host;
    return host;
}

void SetMissionDataLoader(MissionDataLoader loader) {
    gMissionDataLoader = loader;
}
