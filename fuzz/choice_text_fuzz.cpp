// Choice texts from outside, as a prompt variable hands them to a pull-down
// menu: parsed into items, opened, scrolled both ways, a choice clicked, and
// parsed again in list mode.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/prompts/EPrompt.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PulldownMenuControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int32_t list = 0; list < 2; ++list) {
        auto prompt = std::make_unique<EPrompt>(nullptr, 0, nullptr, GameSize{800, 600}, 0, 1);
        auto* menu = new PulldownMenuControl(plat::Point{10, 10});
        menu->LoadProps("(m 10 10 110 30 0 0 0 0 1 1 0 1)3 #choices #value 1", 6);
        menu->listMode = list;
        prompt->AddControl(menu);
        menu->value = size > 0 ? data[0] % 8 : 0;
        ReplaceMenuChoices(menu, text.c_str(), menu->value);
        menu->Open();
        for (int i = 0; i < 4; ++i)
            menu->Scroll(i % 2);
        if (menu->ItemCount() > 0) menu->items.back()->Click();
        menu->Draw();
        menu->Close();
        prompt.reset();
    }
    ResetPromptState();
    return 0;
}
