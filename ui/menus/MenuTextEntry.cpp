/*
 * Turns mouse, key and character input into edits of one menu variable and posts the result as
 * menu commands. A click only posts the focus action; focused_ is set when a message whose record
 * has State 2 arrives, and from then on typing reaches editText_. value_ keeps the last read or
 * committed text, so Escape can restore it, and changed_ gates every commit. Key capture skips
 * text editing: one key press commits and ends the focus.
 */
#include "ui/menus/MenuTextEntry.h"

#include <string>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "platform/clock.h"
#include "ui/menus/MenuTextBoxes.h"
#include "ui/menus/MenuVariables.h"

namespace {
constexpr uint32_t kBackspace = 8, kTab = 9, kEnter = 13, kEscape = 27;

// Swaps the lowest and third bytes and drops the top one: 0x112233 becomes 0x332211.
uint32_t ToFillColour(uint32_t bgr) {
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}
} // namespace

MenuTextEntry::MenuTextEntry(const char* font1, const char* font2, const char* font3, const plat::Point& position,
                             const MenuBox& box, uint8_t alignment, const char* subject, const char* attribute,
                             uint32_t focusColour, uint32_t hoverColour, uint8_t keyCapture)
    : UIElement(position), normalFont_(std::make_unique<Font>(font1)), hoverFont_(std::make_unique<Font>(font2)),
      focusFont_(std::make_unique<Font>(font3)), box_(box), alignment_(MenuAlignment(alignment)), subject_(subject),
      attribute_(attribute), focusColour_(focusColour), hoverColour_(hoverColour), nextBlink_(plat::timeGetTime()),
      keyCapture_(keyCapture) {}

// Takes ownership of the record; setting another action frees the earlier record.
void MenuTextEntry::SetFocusAction(uintptr_t target, int32_t code, MenuCommand* record) {
    focusAction_.receiver = target;
    focusAction_.code = code;
    focusAction_.record.reset(record);
}

// The first action wins. Ownership of the record passes in either way, so a late one is deleted
// here instead of leaking.
void MenuTextEntry::SetCommitAction(uintptr_t target, int32_t code, MenuCommand* record) {
    if (commitAction_.record) {
        delete record;
        return;
    }
    commitAction_.receiver = target;
    commitAction_.code = code;
    commitAction_.record.reset(record);
}

// Drops any unfinished edit: both texts become the variable's current value, and the next typed
// character replaces it whole.
void MenuTextEntry::ReadValue() {
    value_ = TheMenuVariables().GetMenuVariableText(subject_.Text(), attribute_.Text());
    editText_ = value_;
    changed_ = 0;
    replaceOnType_ = 1;
    cursorShown_ = 1;
    nextBlink_ = plat::timeGetTime();
}

// The early return keeps a repeated Show from overwriting an edit in progress. Hide does nothing
// in this class, so later refreshes come through Action 5.
void MenuTextEntry::Show() {
    if (visible_) return;
    ReadValue();
    visible_ = 1;
}

// Action 1 or 8 commits and drops the focus, 5 rereads the value unless the user is editing it,
// and 14 asks for the focus. State is tested last, so State 2 gives the focus whatever the action
// did before.
void MenuTextEntry::HandleMessage(uint32_t, uintptr_t argument1, uintptr_t) {
    const MenuCommand* record = MenuRecordOf(argument1);
    if (!record) return;
    if (record->Action == 1 || record->Action == 8) {
        Commit();
        focused_ = 0;
    } else if (record->Action == 5) {
        if (!focused_) ReadValue();
    } else if (record->Action == 14) {
        RequestFocus();
    }
    if (record->State == 2) focused_ = 1;
}

void MenuTextEntry::RequestFocus() {
    focusAction_.Post();
}

void MenuTextEntry::Commit() {
    if (!commitAction_.record || !changed_) return;
    value_ = editText_;
    replaceOnType_ = 1;
    // The committed text travels as Command and is never taken for a command word
    // by the name handlers, which read it from there.
    auto* record = new MenuCommand(attribute_.Text(), editText_.Text(), 0, focusAction_.receiver, 1);
    PostMenuCommand(commitAction_.receiver, commitAction_.code, record);
    changed_ = 0;
}

// Like Commit, but the pressed key travels as the message code and the record names the variable
// by subject and attribute.
void MenuTextEntry::CommitKey(uint32_t key) {
    if (!commitAction_.record || !changed_) return;
    value_ = editText_;
    replaceOnType_ = 1;
    auto* record = new MenuCommand(subject_.Text(), attribute_.Text(), 0, focusAction_.receiver, 1);
    PostMenuCommand(commitAction_.receiver, static_cast<int32_t>(key), record);
    changed_ = 0;
}

// Strict comparisons leave the edges outside: with left 10 and right 20, x counts from 11 to 19.
bool MenuTextEntry::Inside(const plat::Point& p) const {
    return box_.left < p.x && p.x < box_.right && box_.top < p.y && p.y < box_.bottom;
}

int32_t MenuTextEntry::OnLButtonDown(const plat::Point* point) {
    if (point && Inside(*point)) RequestFocus();
    return 0;
}

int32_t MenuTextEntry::OnMouseMove(const plat::Point* point) {
    hover_ = point && Inside(*point) ? 1 : 0;
    return 0;
}

int32_t MenuTextEntry::OnKeyDown(uint32_t key, uint32_t) {
    if (!keyCapture_ || !focused_) return 0;
    // CommitKey does nothing while changed_ is 0, so it has to be set first.
    changed_ = 1;
    CommitKey(key);
    focused_ = 0;
    return 0;
}

int32_t MenuTextEntry::OnChar(uint32_t character, uint32_t) {
    if (!focused_ || keyCapture_) return 0;
    // Control characters other than these four are never typed.
    if (character < 32 && character != kBackspace && character != kTab && character != kEnter && character != kEscape)
        return 0;
    if (character > 255) return 0;
    // The first character after a read or commit replaces the old text: with "Smith" shown, "J"
    // gives "J" and Backspace gives an empty field. Enter, Tab and Escape must not wipe it.
    if (replaceOnType_ && character != kEnter && character != kTab && character != kEscape) {
        editText_.Assign("");
        changed_ = 1;
    }
    replaceOnType_ = 0;
    if (character == kBackspace) {
        std::string text = editText_.Text();
        if (!text.empty()) text.pop_back();
        editText_.Assign(text.c_str());
        changed_ = 1;
    } else if (character == kTab || character == kEnter) {
        // Posts to the code one above this field's own focus code, then commits by handing itself
        // a record on the stack, which lives only for that direct call.
        PostMenuCommand(focusAction_.receiver, focusAction_.code + 1, new MenuCommand("None", "PIMain", 14, 0, 1));
        MenuCommand call("None", "None", 1);
        HandleMessage(0, reinterpret_cast<uintptr_t>(&call), 4);
    } else if (character == kEscape) {
        editText_ = value_;
        changed_ = 0;
        replaceOnType_ = 1;
        cursorShown_ = 1;
        nextBlink_ = plat::timeGetTime();
    } else if (editText_.Length() < kMaxLength) {
        const char c[2] = {static_cast<char>(character), 0};
        editText_.Append(c);
        changed_ = 1;
    }
    return 0;
}

void MenuTextEntry::Update() {
    const uint32_t now = plat::timeGetTime();
    // "Not before the deadline", as a wrapping difference.
    if (static_cast<int32_t>(now - nextBlink_) < 0) return;
    cursorShown_ = !cursorShown_;
    // Adding to the old deadline instead of to now keeps the rhythm even when frames come late;
    // each call flips the cursor at most once.
    nextBlink_ += cursorShown_ ? kShownMs : kHiddenMs;
}

// No cursor is added at kMaxLength, where no further character would be accepted.
Str MenuTextEntry::ShownText() const {
    Str text = editText_;
    if (focused_ && cursorShown_ && !keyCapture_ && editText_.Length() < kMaxLength) text.Append("_");
    return text;
}

void MenuTextEntry::DrawFrame(uint32_t colour) {
    GEngine* engine = gEngineGlobals->game;
    if (!engine) return;
    const uint32_t fill = ToFillColour(colour);
    // Four strips one pixel thick, all inside the box: for right 20 the right strip covers 19 to
    // 20.
    const plat::Rect lines[4] = {{box_.left, box_.top, box_.right, box_.top + 1},
                                 {box_.left, box_.bottom - 1, box_.right, box_.bottom},
                                 {box_.left, box_.top, box_.left + 1, box_.bottom},
                                 {box_.right - 1, box_.top, box_.right, box_.bottom}};
    for (const plat::Rect& r : lines)
        engine->FillSprite(engine->screenSprite, fill, &r, 1.0f);
}

void MenuTextEntry::Draw() {
    GEngine* engine = gEngineGlobals->game;
    if (!visible_ || !engine) return;
    if (focused_)
        DrawFrame(focusColour_);
    else if (hover_)
        DrawFrame(hoverColour_);
    Font& font = focused_ ? *focusFont_ : hover_ ? *hoverFont_ : *normalFont_;
    const plat::Point origin{x_, y_};
    const plat::Rect box = ToRect(box_);
    font.DrawTextBox(ShownText().Text(), engine->screenSprite, &origin, &box, alignment_, 0, 0, nullptr);
}
