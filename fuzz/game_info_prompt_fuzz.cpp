// A listed game's information record from outside, read into a setup and
// shown by the game info screen that "gameinfo.con" opens in the application
// started as the program starts it (with the prompt screens installed).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Runner.h"
#include "fuzz/FuzzPromptApp.h"
#include "game/data/ConsoleWindow.h"
#include "platform/headless.h"
#include "game/app/GameSetup.h"
#include "game/app/PromptStack.h"
#include "ui/prompts/GameInfoPrompt.h"

namespace {

GameApp* gApp = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gApp = StartFuzzPromptApp();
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
    HoldLoadedSprites(*gApp);
    gApp->PopAllPrompts();
    FrameTick(gApp);
    DrainMessages();
    return 0;
}
