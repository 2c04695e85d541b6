// Prompt and control lines from outside: the first line as a "prompt" line,
// every line as a "promptctrl" line added to that prompt, and the whole input
// as the property text of every control kind at every version. Each control
// that loads is saved and its saved text loaded again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ui/prompts/ControlKinds.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/SpriteControl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<EPrompt> prompt(PromptFactory(input.substr(0, input.find('\n')).c_str()));
    size_t at = 0;
    while (at <= input.size()) {
        const size_t end = std::min(input.find('\n', at), input.size());
        const std::string line = input.substr(at, end - at);
        if (SpriteControl* control = ControlFactory(line.c_str())) {
            if (prompt && prompt->AddControl(control) >= 0)
                control->OnAdded();
            else
                delete control;
        }
        at = end + 1;
    }
    for (int32_t k = 0; k < kControlKindCount; ++k)
        for (int32_t version = 0; version <= 7; ++version) {
            std::unique_ptr<SpriteControl> control(MakeControlOfKind(ControlKindName(k), plat::Point{0, 0}));
            if (!control->LoadProps(input.c_str(), version)) continue;
            Str saved;
            control->SaveProps(saved);
            std::string inner = saved.Text();
            if (inner.size() >= 2) inner = inner.substr(1, inner.size() - 2);
            std::unique_ptr<SpriteControl> again(MakeControlOfKind(ControlKindName(k), plat::Point{0, 0}));
            again->LoadProps(inner.c_str(), 6);
        }
    prompt.reset();
    ResetPromptState();
    return 0;
}
