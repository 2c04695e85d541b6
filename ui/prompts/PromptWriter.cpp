/*
 * Turns a prompt into console script text and saves it under the prompt's name. WriteScript asks
 * BuildPromptScript for the text, which checks the words of the prompt line and then builds one
 * quoted definition per saved control. Each definition passes through ControlProblem, which checks
 * the single fields and the line, then builds a second control from it and compares the saved
 * properties of both. Building that copy touches the shared prompt state and the variable
 * exchange, so ReadBack puts both back. The first problem ends the work, and the file is written
 * only after the whole script has been built.
 */
#include "ui/prompts/PromptWriter.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "game/app/PromptMusic.h"
#include "platform/files.h"
#include "ui/prompts/ButtonControl.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/ProgressControl.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PromptVars.h"
#include "ui/prompts/PropText.h"
#include "ui/prompts/PulldownMenuControl.h"
#include "ui/prompts/TextControl.h"

namespace {

constexpr size_t kMaxNameLength = 64;
constexpr int32_t kWrittenVersion = 6;

// A field of a control's property text that the reader takes as one word,
// or as the inside of one pair of parentheses.
struct Field {
    enum Form { kWord, kOptionalWord, kText };
    std::string label;
    const Str* value;
    Form form;
};

// Lists what has to be checked before the control's properties go into a line. The casts are
// separate tests, not an else chain, so a control adds the fields of each class it matches. The
// prefix names nested parts in messages, as in "text's font". The fields point into the control
// and must not outlive it.
void AddFields(SpriteControl& control, const std::string& prefix, std::vector<Field>& fields) {
    auto word = [&](const char* label, const Str& value) { fields.push_back({prefix + label, &value, Field::kWord}); };
    auto optional = [&](const char* label, const Str& value) {
        fields.push_back({prefix + label, &value, Field::kOptionalWord});
    };
    auto text = [&](const char* label, const Str& value) { fields.push_back({prefix + label, &value, Field::kText}); };
    word("name", control.name);
    word("sprite", control.spriteName);
    word("frame word", control.frameSource);
    if (auto* t = dynamic_cast<TextControl*>(&control)) {
        word("font", t->fontName);
        text("text", t->source);
    }
    if (auto* e = dynamic_cast<EditTextControl*>(&control)) word("destination variable", e->bindingWord);
    if (auto* b = dynamic_cast<ButtonControl*>(&control)) {
        text("click text", b->clickText);
        text("roll-on text", b->rollOnText);
        text("roll-off text", b->rollOffText);
        optional("click sound", b->clickSound);
        optional("roll-over sound", b->rolloverSound);
    }
    if (auto* tb = dynamic_cast<TextButtonControl*>(&control)) {
        word("normal font", tb->normalFont);
        word("pressed font", tb->pressedFont);
        word("hot font", tb->hotFont);
        word("disabled font", tb->disabledFont);
        AddFields(*tb->inner, prefix + "text's ", fields);
    }
    if (auto* tg = dynamic_cast<ToggleButtonControl*>(&control)) {
        text("off text", tg->offText);
        word("state word", tg->stateSource);
    }
    if (auto* sb = dynamic_cast<SemaphoreButtonControl*>(&control)) {
        word("semaphore variable", sb->semaphoreSource);
        text("show text", sb->showText);
    }
    if (auto* c = dynamic_cast<ContainerControl*>(&control)) {
        optional("content name", c->type);
        text("parameters", c->parameter);
    }
    if (auto* pd = dynamic_cast<PulldownMenuControl*>(&control)) {
        // This matches PulldownMenuControl::SaveProps, which writes a "#" variable bare and puts a
        // literal list in parentheses. A literal list may therefore hold blanks as long as its
        // parentheses pair up.
        if (pd->choiceSource.Text()[0] == '#')
            word("choice variable", pd->choiceSource);
        else
            text("choices", pd->choiceSource);
        word("value variable", pd->valueSource);
        word("item font", pd->itemFont);
        word("selected font", pd->selectedFont);
        word("hot font", pd->hotFont);
    }
    if (auto* vf = dynamic_cast<VarFrameSpriteControl*>(&control)) word("frame variable", vf->frameVariable);
}

// Opening and closing parentheses pair up, none closing before it opens.
bool Balanced(const char* text) {
    // The depth is tested at each close, so ")(" fails although it has one of each.
    int32_t depth = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '(') ++depth;
        if (*p == ')' && --depth < 0) return false;
    }
    return depth == 0;
}

// An empty text passes, so callers that need a word test for emptiness themselves.
bool IsWord(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p == ' ' || *p == '\t' || *p == '(' || *p == ')') return false;
    return true;
}

// Quotation marks end the quoted line early and line ends cut it; either would
// let the rest of the line run as console commands.
bool PlainLine(const std::string& line) {
    // The characters are read as unsigned so that bytes above 127 do not count as below 32.
    for (unsigned char c : line)
        if (c == '"' || c < 32) return false;
    return true;
}

// An empty result means the field is fine. An optional word may be empty but follows the same rule
// on blanks and parentheses as a required one.
std::string FieldProblem(const Field& field) {
    const char* value = field.value->Text();
    if (field.form == Field::kText) return Balanced(value) ? "" : "has unbalanced parentheses in its " + field.label;
    if (field.form == Field::kWord && !*value) return "has an empty " + field.label;
    return IsWord(value) ? "" : "has a blank or a parenthesis in its " + field.label;
}

// Reads the line's text back as "promptctrl" would; the bindings exchange
// nothing meanwhile and the editor's selection stays as it was.
std::unique_ptr<SpriteControl> ReadBack(const std::string& definition) {
    PromptState& state = ThePromptState();
    // The snapshot holds just the pointer to the hot button, so that button's own state is saved
    // separately beside it.
    const PromptState saved = state;
    const int32_t hotState = saved.hotButton ? saved.hotButton->state : 0;
    const PromptVarExchange exchange = ThePromptVarExchange();
    // Loading properties can bind variables, as the pull-down menu does. With this empty exchange
    // in place, building the copy moves no value into or out of the game.
    SetPromptVarExchange([](const PromptVarRef&, PromptVarSlot) {});
    std::unique_ptr<SpriteControl> control(ControlFactory(definition.c_str()));
    SetPromptVarExchange(exchange);
    // The copy may have taken the focus or the hot state; they go back at once.
    state.focus = saved.focus;
    state.capture = saved.capture;
    state.propertyTarget = saved.propertyTarget;
    state.hotButton = saved.hotButton;
    if (saved.hotButton) saved.hotButton->state = hotState;
    return control;
}

std::string SavedProps(SpriteControl& control) {
    Str props;
    control.SaveProps(props);
    return props.Text();
}

// Returns the first problem, or an empty text. The field checks run first because they can name
// the faulty part, while the read-back can tell only that something differs. The line may be as
// long as the reader's limit: a definition of 498 characters passes, since 498 + 13 is 511.
std::string ControlProblem(SpriteControl& control, const std::string& definition) {
    std::vector<Field> fields;
    AddFields(control, "", fields);
    for (const Field& field : fields)
        if (std::string problem = FieldProblem(field); !problem.empty()) return problem;
    if (!PlainLine(definition)) return "holds a quotation mark or a control character";
    // "promptctrl", a blank and the two quotation marks.
    if (definition.size() + 13 > proptext::kMaxLine) return "would make a line longer than 511 characters";
    // Taken before the copy is built, so the comparison rests on the control as it stood when its
    // line was made.
    std::string wanted = SavedProps(control);
    std::unique_ptr<SpriteControl> copy = ReadBack(definition);
    const std::string got = copy ? SavedProps(*copy) : std::string();
    // The test for a missing copy comes first, so a definition the factory refuses is reported and
    // not dereferenced. The kinds are compared as text, not as pointers.
    const bool same = copy && std::string(copy->GetKind()) == control.GetKind() && got == wanted;
    copy.reset();
    return same ? "" : "would not read back as written";
}

} // namespace

bool IsPromptScriptName(const char* name) {
    if (!name || !*name) return false;
    size_t n = 0;
    // Position n counts from 0, so the 65th character arrives with n at 64 and is refused.
    // WriteScript uses the name as a file name, and this rule keeps dots and path separators out
    // of it.
    for (const char* p = name; *p; ++p, ++n) {
        const char c = *p;
        const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!fits || n >= kMaxNameLength) return false;
    }
    return true;
}

// The script is handed over only on success and the reason is set only on failure; the other
// argument keeps what it held.
bool BuildPromptScript(EPrompt& prompt, std::string& script, std::string& reason) {
    const std::string promptName = prompt.name.Text();
    if (!IsPromptScriptName(promptName.c_str())) {
        reason = "its name is not 1 to 64 letters, digits or '_'";
        return false;
    }
    const char* music = HeadPromptMusicOf(&prompt);
    // The words of the prompt line stand unquoted, where ";" would start a new command.
    auto plainWord = [](const std::string& word) {
        // An empty word would vanish from the blank-separated line, and the words after it would
        // each move up one place.
        return !word.empty() && IsWord(word.c_str()) && PlainLine(word) && word.find(';') == std::string::npos;
    };
    if (!plainWord(prompt.backgroundName.Text())) {
        reason = "its background is not one plain word";
        return false;
    }
    if (music && !plainWord(music)) {
        reason = "its music is not one plain word";
        return false;
    }
    char buffer[256];
    const plat::Rect& panel = prompt.Panel();
    std::snprintf(buffer, sizeof buffer, " %d %d %d %d %d %d", panel.left, panel.top, panel.right, panel.bottom,
                  static_cast<int32_t>(prompt.FillColour()), prompt.keepUnderlying);
    std::string out =
        std::string("prompt ") + prompt.GetClassName() + " " + promptName + " " + prompt.backgroundName.Text() + buffer;
    // The music is optional and stands last, so leaving it out shifts none of the other words.
    if (music) out += std::string(" ") + music;
    out += "\n";
    for (int32_t i = 0; i < prompt.ControlCount(); ++i) {
        SpriteControl* control = prompt.Control(i);
        // Generated parts such as a menu's items and scroll arrows have saveWithPrompt cleared.
        // They are left out here, and the menu makes them anew.
        if (!control || !control->saveWithPrompt || control->deletePending) continue;
        const plat::Point at = control->GetPosition();
        std::snprintf(buffer, sizeof buffer, "%s %d %d %d ", control->GetKind(), kWrittenVersion, at.x, at.y);
        const std::string definition = buffer + SavedProps(*control);
        if (std::string problem = ControlProblem(*control, definition); !problem.empty()) {
            reason = "control '" + std::string(control->name.Text()) + "' " + problem;
            return false;
        }
        out += "promptctrl \"" + definition + "\"\n";
    }
    script = std::move(out);
    return true;
}

// A failure of either step is printed to the host with its reason. The file is not touched when a
// control or the prompt line is refused.
bool EPrompt::WriteScript() {
    const char* promptName = name.Text();
    std::string script, reason;
    if (BuildPromptScript(*this, script, reason)) {
        const std::string file = std::string(promptName) + ".con";
        if (plat::WriteFileAtomic(file, script.data(), script.size())) return true;
        reason = file + " cannot be written";
    }
    ThePromptHost().PrintLine(("The prompt '" + std::string(promptName) + "' is not saved: " + reason + ".").c_str());
    return false;
}
