// The prompt editor's keys and commands: Alt keys on a prompt start and end
// the editing, Alt keys on the selected control move, size, reorder and
// delete it or open its property sheet, and the prompt commands run the
// editor's words ("controls", "console", "xedit", "save", "exiteditmode",
// "lastprompt") item by item.
#include <string>
#include <strings.h>

#include "ui/prompts/ButtonControl.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/PromptHost.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PropText.h"
#include "ui/prompts/SpriteControl.h"

using namespace proptext;

namespace {

constexpr uint32_t kKeyDataAlt = 1u << 29;
constexpr uint32_t kKeyDataUp = 1u << 31;

bool AltGoingDown(uint32_t flags) {
    return (flags & kKeyDataAlt) && !(flags & kKeyDataUp);
}

void StartEditMode() {
    if (!PromptEditingAllowed()) return;
    PromptState& state = ThePromptState();
    state.editMode = 1;
    state.focus = nullptr;
    state.capture = nullptr;
}

} // namespace

int32_t EPrompt::OnEditorKey(uint32_t character) {
    if (character == 'E' && !editable) {
        // Only the editor makes a prompt editable, and never one of its own sheets.
        if (PromptEditingAllowed() && !StartsWithNoCase(name.Text(), "edit_")) {
            editable = 1;
            for (int32_t i = 0; i < ControlCount(); ++i)
                if (SpriteControl* c = Control(i)) c->editable = 1;
        }
        if (!PromptEditMode()) StartEditMode();
        return 1;
    }
    if ((character == 'E' || character == 'e') && editable) {
        if (PromptEditMode())
            ThePromptHost().ExecuteCommand("run edit_confexit.con");
        else
            StartEditMode();
        return 1;
    }
    if (character == 'n' && PromptEditMode()) {
        ThePromptHost().ExecuteCommand("run edit_newctrl.con");
        return 1;
    }
    return 0;
}

// Always 0: the editor's words leave nothing for a derived prompt to finish.
int32_t EPrompt::RunPromptCommand(const char* text) {
    std::string rest = text ? text : "";
    while (!Trim(rest).empty()) {
        std::string word, argument, after;
        if (!SplitEnclosed(rest, '(', ')', word, argument, after)) {
            word = rest;
            argument.clear();
            after.clear();
        }
        word = Trim(word);
        rest = after;
        if (EqualNoCase(word, "controls")) {
            if (!argument.empty()) RunControlCommand(argument.c_str());
        } else if (EqualNoCase(word, "console")) {
            if (!argument.empty()) RunConsoleCommand(argument.c_str());
        } else if (EqualNoCase(word, "xedit")) {
            if (!argument.empty()) RunXEditCommand(argument.c_str());
        } else if (EqualNoCase(word, "save")) {
            if (editable) WriteScript();
        } else if (EqualNoCase(word, "exiteditmode")) {
            if (PromptEditMode() && PromptEditingAllowed()) {
                PromptState& state = ThePromptState();
                state.editMode = 0;
                state.focus = nullptr;
                state.capture = nullptr;
            }
        } else if (EqualNoCase(word, "lastprompt")) {
            // The prompt underneath runs the argument when the message arrives.
            if (underlying) PostPromptNotify(underlying, kNotifyPromptCommandOwned, argument.c_str());
        }
    }
    return 0;
}

int32_t SpriteControl::OnChar(uint32_t character, uint32_t flags) {
    if (!AltGoingDown(flags) || !PromptEditMode() || !editable || FocusControl() != this) return 0;
    const int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    plat::Rect r = rect;
    bool resized = true;
    auto moveBy = [&](int32_t dx, int32_t dy) {
        const plat::Point to{x_ + dx, y_ + dy};
        SetPosition(&to);
    };
    switch (character) {
    case 'i':
        moveBy(0, -1);
        return 1;
    case 'm':
        moveBy(0, 1);
        return 1;
    case 'j':
        moveBy(-1, 0);
        return 1;
    case 'k':
        moveBy(1, 0);
        return 1;
    case 'b':
        ++r.bottom;
        break;
    case 'h':
        ++r.right;
        break;
    case 'Y':
        if (height > 1) --r.bottom;
        break;
    case 'G':
        if (width > 1) --r.right;
        break;
    case 'y':
        --r.top;
        break;
    case 'g':
        --r.left;
        break;
    case 'B':
        if (height > 1) ++r.top;
        break;
    case 'H':
        if (width > 1) ++r.left;
        break;
    case 's':
        if (sprite) r = {x_, y_, x_ + (sourceRect.right - sourceRect.left), y_ + (sourceRect.bottom - sourceRect.top)};
        break;
    default:
        resized = false;
    }
    if (resized) {
        SetRect(r.left, r.top, r.right, r.bottom);
        // A resize with no movement: crossed edges put in order, an empty side widened.
        dragRect = rect;
        const plat::Point still{rect.left + dragOffset.x, rect.top + dragOffset.y};
        ResizeTo(&still);
        return 1;
    }
    static constexpr struct {
        char key;
        int32_t mode;
    } kReorders[] = {{']', 0}, {'[', 1}, {'}', 2}, {'{', 3}};
    for (const auto& reorder : kReorders)
        if (character == static_cast<uint32_t>(reorder.key)) {
            if (prompt) prompt->ReorderControl(this, reorder.mode);
            return 1;
        }
    if (character == 'D') {
        deletePending = 1;
    } else if (character == 'p') {
        PromptState& state = ThePromptState();
        state.propertyTarget = this;
        state.capture = nullptr;
        state.focus = nullptr;
        ThePromptHost().ExecuteCommand((std::string("run edit_") + GetKind() + "_props.con").c_str());
    }
    // Every Alt key on the selected control is the editor's, meaningful or not.
    return 1;
}

void TextButtonControl::EditProperty(const char* text) {
    if (!EqualNoCase(Trim(text ? text : ""), "textbutton_edit_text")) return;
    // The top prompt is the text button's own sheet, which is handling this
    // request; it is deleted once its message is done.
    ThePromptHost().ExecuteCommand("popprompts");
    ThePromptState().propertyTarget = inner.get();
    ThePromptHost().ExecuteCommand("run edit_text_props.con");
}
