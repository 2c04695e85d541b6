/*
 * Answers the server simulation's questions from the running application, the command-line
 * switches and the file system. The application is looked up afresh on every call and nothing is
 * cached, so outside Setup a missing application yields 0, false or null, or the request is
 * dropped. Mission loading and gravity reading go through function pointers that other layers
 * install with the setters at the end.
 */
#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "game/app/AppSwitches.h"
#include "game/app/GameApp.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/data/ConsoleWindow.h"
#include "platform/files.h"

namespace {

MissionDataLoader gMissionDataLoader = nullptr;
GravitySettingReader gGravityReader = nullptr;

class ApplicationHost final : public ServerHost {
public:
    // Returns a reference, so there is no fallback: the application must exist before this is
    // called.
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
    bool NoDirectLinks() override { return noPeerToPeer != 0; }
    bool BuildLightmapsPending() override { return buildLightmapsPending != 0; }
    void ClearBuildLightmapsPending() override { buildLightmapsPending = 0; }
    void ExecuteCommand(const char* line) override {
        GameApp* app = TheGameApp();
        // The console can be absent while the application exists; the line is then lost, not
        // queued.
        if (app && app->GetConsole()) app->GetConsole()->ExecuteCommand(line);
    }
    void LoadMissionData() override {
        // Tables on, client side off, AI progress on.
        if (gMissionDataLoader) gMissionDataLoader(1, 0, 1);
    }
    // The game folder, or the content paths its file managers search (where the build puts a map's cell map).
    bool FileExists(const char* name) override {
        if (plat::FileExists(name)) return true;
        // Receives the path found, which is discarded: callers learn that a file exists, not
        // where.
        char found[512];
        FileManagerList* files = gEngineGlobals->fileManager;
        return files && files->Find(name, found, sizeof found);
    }
    Career* GetCareer() override { return TheGameApp() ? TheGameApp()->career : nullptr; }
    ScenarioList* GetScenarios() override { return TheGameApp() ? TheGameApp()->scenarios : nullptr; }
    void ReadGravitySetting() override {
        if (gGravityReader) gGravityReader();
    }
};

} // namespace

ServerHost& AppServerHost() {
    // Built on the first call; the reference stays valid until program exit.
    static ApplicationHost host;
    return host;
}

void SetMissionDataLoader(MissionDataLoader loader) {
    // Replaces any earlier loader; null turns loading off again.
    gMissionDataLoader = loader;
}

void SetGravitySettingReader(GravitySettingReader reader) {
    gGravityReader = reader;
}
