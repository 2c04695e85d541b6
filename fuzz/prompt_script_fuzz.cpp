// Prompt scripts from outside, run through the console of the application
// started as the program starts it (with the prompt screens installed) on a
// headless window: the input is a ".con" script in the game folder, run, then
// a frame is drawn over what it opened and every prompt is closed. Scripts
// that could name a path elsewhere (a slash, a backslash) are skipped.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/Runner.h"
#include "fuzz/FuzzScratch.h"
#include "game/app/GameApp.h"
#include "game/app/tests/HeadlessAppSetup.h"
#include "game/data/ConsoleWindow.h"
#include "platform/constants.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/window.h"
#include "ui/menus/MenuDialog.h"
#include "ui/prompts/PromptInstall.h"

namespace {

GameApp* gApp = nullptr;
std::string gWord = "-nointro";
char* gArgv[] = {gWord.data(), nullptr};

void DrainMessages() {
    plat::Msg msg;
    while (plat::PeekMessage(&msg, true)) {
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
    InstallMenus();
    InstallPrompts();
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
    if (size > 8192) return 0;
    const std::string script(reinterpret_cast<const char*>(data), size);
    if (script.find_first_of("/\\") != std::string::npos) return 0;
    if (!gApp || !gApp->console) return 0;
    std::ofstream(std::filesystem::path(FuzzScratchFolder()) / "data" / "fuzzprompt.con",
                  std::ios::binary | std::ios::trunc)
        << script;
    gApp->console->ExecuteCommand("run fuzzprompt.con");
    for (int frame = 0; frame < 2; ++frame) {
        plat::headless::AdvanceTime(40);
        FrameTick(gApp);
        gEngineGlobals->frameNumber += 1;
        DrainMessages();
    }
    gApp->PopAllPrompts();
    FrameTick(gApp);
    DrainMessages();
    return 0;
}
