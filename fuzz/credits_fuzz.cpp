// A credits file from outside, read by the credits screen in the application
// started as the program starts it, then scrolled, drawn and clicked at times
// and places taken from the input's first bytes, and ended by a key.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/Runner.h"
#include "fuzz/FuzzPromptApp.h"
#include "game/app/PromptStack.h"
#include "ui/prompts/CreditsPrompt.h"

namespace {

GameApp* gApp = nullptr;
std::filesystem::path gCredits;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gApp = StartFuzzPromptApp();
    gCredits = std::filesystem::path("data") / "credits.dat";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384 || !gApp) return 0;
    std::ofstream(gCredits, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    auto* credits = new CreditsPrompt(nullptr, 0);
    gApp->PushPrompt(credits);
    // Up to eight frames, each a jump of up to 25.5 s, with a click at a height of the text box.
    for (size_t i = 0; i < 8; ++i) {
        const uint8_t b = i < size ? data[i] : 0;
        plat::headless::AdvanceTime(static_cast<uint32_t>(b) * 100 + 40);
        FrameTick(gApp);
        DrainMessages();
        if (gApp->GetPromptStack()->Top() != credits) break;
        if (b & 1) {
            const plat::Point at{credits->Panel().left + 100, credits->Panel().top + (b * 3) % 600};
            credits->OnLButtonDown(&at);
            credits->OnLButtonUp(&at);
        }
    }
    if (gApp->GetPromptStack()->Top() == credits) credits->OnKeyDown('A', 0);
    FrameTick(gApp);
    DrainMessages();
    HoldLoadedSprites(*gApp);
    gApp->PopAllPrompts();
    FrameTick(gApp);
    DrainMessages();
    return 0;
}
