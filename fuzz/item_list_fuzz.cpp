// Layout texts of the campaign and saved-career lists from a prompt script, in
// the application started as the program starts it: the list is made on a
// prompt of the fuzzed size, then drawn, scrolled, hovered and clicked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Runner.h"
#include "fuzz/FuzzPromptApp.h"
#include "game/app/PromptStack.h"
#include "game/data/ConsoleWindow.h"
#include "platform/headless.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/ItemList.h"

namespace {

GameApp* gApp = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gApp = StartFuzzPromptApp();
    return 0;
}

// The first four bytes choose list type, width, height and scroll distance; the rest is the
// layout, empty when size is exactly 4.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 2048 || !gApp || !gApp->console) return 0;
    const char* type = data[0] & 1 ? "careerlist" : "savegamelist";
    // Sizes below zero are reachable on purpose: byte 0 gives a width of -8, byte 255 gives 757.
    // Height runs from -8 to 502 the same way.
    const int width = data[1] * 3 - 8;
    const int height = data[2] * 2 - 8;
    // A script line cannot carry these inside the layout's brackets.
    std::string layout(reinterpret_cast<const char*>(data + 4), size - 4);
    for (char& c : layout)
        if (c == '(' || c == ')' || c == '"' || c == '\n' || c == '\r' || c == '\0') c = ':';
    gApp->console->ExecuteCommand("prompt EPrompt lists none 0 0 800 600 0");
    PromptStack* stack = gApp->GetPromptStack();
    auto* prompt = dynamic_cast<EPrompt*>(stack ? stack->Top() : nullptr);
    if (prompt) {
        const std::string line = "container 6 0 0 ((ctr 100 100 " + std::to_string(width) + " " +
                                 std::to_string(height) + " 0 0 0 0 1 1 0 1)" + type + "(" + layout + "))";
        if (SpriteControl* control = ControlFactory(line.c_str())) {
            // A negative result means the prompt did not take the control, so it is still ours to
            // delete.
            if (prompt->AddControl(control) < 0) {
                delete control;
            } else {
                control->OnAdded();
                auto* container = dynamic_cast<ContainerControl*>(control);
                if (auto* list = dynamic_cast<ItemList*>(container ? container->Element() : nullptr)) {
                    // Read as signed so that one byte scrolls either way: 0xFE is -2.
                    const int dy = static_cast<int8_t>(data[3]);
                    list->ScrollBy(dy);
                    // One point just inside the top left corner, one that moves with dy (8 above
                    // the top edge for -2, 508 below it for 127), and one a pixel left of the
                    // list.
                    const plat::Point points[] = {{list->X() + 1, list->Y() + 1},
                                                  {list->X() + 2, list->Y() + dy * 4},
                                                  {list->X() - 1, list->Y() + height - 1}};
                    for (const plat::Point& point : points) {
                        list->OnMouseMove(&point);
                        list->OnLButtonDown(&point);
                    }
                    list->ScrollBy(-dy);
                }
            }
        }
    }
    // Reached even when no list was made, so the prompt itself still gets a frame.
    plat::headless::AdvanceTime(40);
    FrameTick(gApp);
    DrainMessages();
    HoldLoadedSprites(*gApp);
    // The application outlives this input, so its prompts must go before the next one; the second
    // frame then runs with the stack emptied.
    gApp->PopAllPrompts();
    FrameTick(gApp);
    DrainMessages();
    return 0;
}
