// The program's entry: one copy per user and game folder, the window options,
// then the engine's runner with the application's factory.
#include <exception>
#include <new>

#include "engine/EngineGlobals.h"
#include "engine/Runner.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/sound/SoundStartup.h"
#include "engine/world/WorldRender.h"
#include "game/app/CommandLine.h"
#include "game/app/GameApp.h"
#include "game/app/WinMain.h"
#include "platform/instance.h"
#include "platform/process.h"
#include "platform/window.h"

namespace {

constexpr int kTitleStringId = 1000;
constexpr int kIconId = 223;
constexpr const char* kWindowClass = "Vesk3Window";

// The program's own string table.
void RegisterProgramResources() {
    plat::RegisterResourceString(kTitleStringId, "VESK");
    plat::RegisterResourceString(1001, "Loading Game Files...");
    plat::RegisterResourceString(1002, "Loading Mods and Drop-In Missions...");
    plat::RegisterResourceString(1003, "Loading Scenarios...");
    plat::RegisterIcon(kIconId);
}

} // namespace

int RunReportingFailures(const std::function<int()>& run) {
    try {
        return run();
    } catch (const plat::ProcessExit& exit) {
        return exit.code;
    } catch (const std::bad_alloc&) {
        // A failure must not read as success: its text, and the fatal error's code.
        plat::WriteFatalText("Out of memory");
    } catch (const std::exception& failure) {
        plat::WriteFatalText(failure.what());
    } catch (...) {
        plat::WriteFatalText("The program ended on an unknown failure");
    }
    return 1;
}

int WinMain(uintptr_t instance, uintptr_t previousInstance, const char* commandLine, int showMode) {
    // Only one copy runs in a game folder: a later one brings the first forward and leaves.
    if (!plat::ClaimSingleInstance(kWindowClass)) {
        plat::RaiseOtherInstance(kWindowClass);
        return 0;
    }
    EngineGlobals& g = *gEngineGlobals;
    g.gameWidth = menuModeSize.width;
    g.gameHeight = menuModeSize.height;
    g.fullScreen = 1;
    ApplyEntryWords(SplitEntryWords(commandLine), g.fullScreen);

    RegisterProgramResources();
    InstallSoundHooks();
    InstallRasterizerHooks();
    InstallWorldRenderHooks();
    const int result = RunReportingFailures([&] {
        return RunApplication(instance, previousInstance, commandLine, showMode, GameApp::Create, 0, 0, kTitleStringId,
                              kIconId, kWindowClass);
    });
    ShutdownApplication();
    plat::ReleaseSingleInstance();
    return result;
}
