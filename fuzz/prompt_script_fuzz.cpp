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

#include "engine/Runner.h"
#include "fuzz/FuzzPromptApp.h"
#include "game/data/ConsoleWindow.h"
#include "platform/headless.h"

namespace {

GameApp* gApp = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gApp = StartFuzzPromptApp();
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
    HoldLoadedSprites(*gApp);
    gApp->PopAllPrompts();
    FrameTick(gApp);
    DrainMessages();
    return 0;
}
