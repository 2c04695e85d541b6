// Console lines from outside through the application's whole command table, over
// the application started as the program starts it on a headless window. The
// game folder is a scratch copy of the build's content and the current folder,
// and lines that could name a path elsewhere (a slash, a backslash) are skipped,
// so that no command reads or writes outside it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/MachineInfo.h"
#include "engine/MessageDispatcher.h"
#include "engine/Runner.h"
#include "engine/render/RasterizerHooks.h"
#include "engine/sound/SoundStartup.h"
#include "engine/world/WorldRender.h"
#include "fuzz/FuzzScratch.h"
#include "game/app/AppSwitches.h"
#include "game/app/GameApp.h"
#include "game/app/tests/HeadlessAppSetup.h"
#include "game/data/ConsoleWindow.h"
#include "platform/constants.h"
#include "platform/device3d.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

GameApp* gApp = nullptr;
std::string gWord = "-nointro";
char* gArgv[] = {gWord.data(), nullptr};

void DrainMessages() {
    plat::Msg msg;
    while (plat::PeekMessage(&msg, true)) {
    }
}

// What a command made in the folder goes, so that a run does not fill it.
void RemoveMadeFiles() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(FuzzScratchFolder(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != "data" && name != "vesk.ini") std::filesystem::remove_all(entry.path(), ignored);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    const std::filesystem::path folder = FuzzScratchFolder();
    std::filesystem::copy(VESK_DATA_DIR, folder / "data", std::filesystem::copy_options::recursive);
    std::ofstream(folder / "vesk.ini", std::ios::binary) << "[VESK]\nPaths=data\n";
    std::ofstream(folder / "data" / "console.con", std::ios::binary | std::ios::trunc) << "";
    plat::SetCurrentDirectory(folder.string());

    PrepareHeadlessApp([](const char*) {});
    plat::HWND window =
        plat::CreateWindowEx(plat::WS_EX_TOPMOST, "Vesk3Window", "VESK", plat::WS_POPUP, 0, 0, 2048, 1536, 0);
    gApp = new GameApp(gArgv, 1);
    gEngineGlobals->game = gApp;
    gApp->Init(window, 0);
    DrainMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    std::string line(reinterpret_cast<const char*>(data), size);
    if (line.find_first_of("/\\") != std::string::npos) return 0;
    if (!gApp || !gApp->console) return 0;
    gApp->console->ExecuteCommand(line.c_str());
    plat::headless::AdvanceTime(40);
    FrameTick(gApp);
    gEngineGlobals->frameNumber += 1;
    DrainMessages();
    RemoveMadeFiles();
    return 0;
}
