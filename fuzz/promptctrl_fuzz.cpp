// The prompt editor over control lines from outside: the first line is one
// "promptctrl" line's text, each later line an "ed_" input (its first byte
// picks the variable, the rest is the field's text) applied to that control,
// then the prompt is saved. Every line of a saved script must read back as
// the console would read it and give the control's property text again;
// otherwise the save must have been refused.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ui/prompts/EPrompt.h"
#include "ui/prompts/EditorVars.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PromptVars.h"
#include "ui/prompts/PromptWriter.h"
#include "ui/prompts/PropText.h"
#include "ui/prompts/SpriteControl.h"

namespace {

std::vector<const char*> EditorInputs() {
    std::vector<const char*> names;
    for (int32_t row = 0; PromptVarTable[row].id != 0; ++row)
        if (std::strncmp(PromptVarTable[row].name, "ed_", 3) == 0 && PromptVarTable[row].direction == 1)
            names.push_back(PromptVarTable[row].name);
    return names;
}

std::string Props(SpriteControl& control) {
    Str text;
    control.SaveProps(text);
    return text.Text();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<const char*> inputs = [] {
        InstallEditorVars();
        return EditorInputs();
    }();
    if (size > 4096) return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<EPrompt> prompt(PromptFactory("EPrompt fz bg 0 0 800 600 0"));
    size_t end = std::min(input.find('\n'), input.size());
    SpriteControl* control = ControlFactory(input.substr(0, end).c_str());
    if (control && prompt->AddControl(control) >= 0) {
        control->OnAdded();
        ThePromptState().propertyTarget = control;
        for (size_t at = end + 1; at < input.size() && ThePromptState().propertyTarget; at = end + 1) {
            end = std::min(input.find('\n', at), input.size());
            if (end == at) continue;
            Str field(input.substr(at + 1, end - at - 1).c_str());
            const char* name = inputs[static_cast<uint8_t>(input[at]) % inputs.size()];
            ExchangePromptVar(name, PromptVarSlot::Text(&field));
        }
        std::vector<std::string> expected;
        for (int32_t i = 0; i < prompt->ControlCount(); ++i)
            if (SpriteControl* c = prompt->Control(i); c && c->saveWithPrompt && !c->deletePending)
                expected.push_back(Props(*c));
        std::string script, reason;
        if (BuildPromptScript(*prompt, script, reason)) {
            size_t lines = 0, from = script.find('\n') + 1;
            while (from < script.size()) {
                const size_t stop = script.find('\n', from);
                const std::string line = script.substr(from, stop - from);
                from = stop + 1;
                // One quoted definition that the console hands to "promptctrl" whole.
                if (line.rfind("promptctrl \"", 0) != 0 || line.back() != '"' || line.size() > proptext::kMaxLine)
                    __builtin_trap();
                const std::string definition = line.substr(12, line.size() - 13);
                for (unsigned char c : definition)
                    if (c == '"' || c < 32) __builtin_trap();
                std::unique_ptr<SpriteControl> copy(ControlFactory(definition.c_str()));
                if (!copy || lines >= expected.size() || Props(*copy) != expected[lines]) __builtin_trap();
                ++lines;
            }
            if (lines != expected.size()) __builtin_trap();
        }
    } else {
        delete control;
    }
    prompt.reset();
    ResetPromptState();
    return 0;
}
