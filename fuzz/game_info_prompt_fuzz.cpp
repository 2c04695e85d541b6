// A listed game's information record from outside, read into a setup and
// shown by the game info screen that "gameinfo.con" opens in the application
// started as the program starts it (with the prompt screens installed).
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
#include "game/app/GameSetup.h"
#include "game/app/PromptStack.h"
#include "ui/prompts/GameInfoPrompt.h"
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
    if (size < 1 || size > 8192 || !gApp || !gApp->console) return 0;
    GameSetup setup;
    setup.LoadFromGameInfo(data + 1, static_cast<uint32_t>(size - 1), 1, 2, data[0] & 1, (data[0] & 2) != 0);
    gApp->console->ExecuteCommand("run gameinfo.con");
    PromptStack* stack = gApp->GetPromptStack();
    if (auto* info = dynamic_cast<GameInfoPrompt*>(stack ? stack->Top() : nullptr)) {
        GameInfoExtras extras;
        extras.language = data[0] >> 4;
        extras.downloadUrl = setup.gameName.Text();
        info->ShowGameInfo(setup, extras);
    }
    plat::headless::AdvanceTime(40);
    FrameTick(gApp);
    DrainMessages();
    gApp->PopAllPrompts();
    FrameTick(gApp);
    DrainMessages();
    return 0;
}
