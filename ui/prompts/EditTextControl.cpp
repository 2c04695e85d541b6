/*
 * Runs a one-line text entry box with a cursor, scrolling and a length limit. Keys and characters
 * change a zero-terminated buffer at the cursor, and UpdateWindow then works out which part of it
 * to show and where the cursor stands, so an edit has to end with that call. The buffer is a
 * draft: typing leaves committedText and boundText alone until a "commit" command copies it into
 * both. Focus decides whether input is taken and whether the cursor blinks.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PropText.h"
#include "ui/prompts/TextControl.h"

using namespace proptext;

namespace {

constexpr uint32_t kCursorShownMs = 650;
constexpr uint32_t kCursorHiddenMs = 350;

bool Typable(uint32_t c) {
    return c >= 32 && c <= 255 && c != 127;
}

} // namespace

EditTextControl::EditTextControl(const plat::Point& position) : TextControl(position), buffer(10, '\0') {
    nextBlink = plat::timeGetTime();
    wrapMode = 1;
    tabStop = 1;
    // A new edit box takes the focus at once, so of several made in a row the last one ends up
    // with it.
    ThePromptState().focus = this;
}

int32_t EditTextControl::Length() const {
    return static_cast<int32_t>(std::strlen(buffer.data()));
}

void EditTextControl::SetCapacity(int32_t n) {
    // A prompt file's number is not trusted with an allocation: one line of text at most.
    constexpr int32_t kMostCapacity = 4096;
    capacity = std::clamp(n, 1, kMostCapacity);
    std::string old = buffer.data();
    // The capacity counts the terminating zero: 10 holds nine characters and 1 holds none.
    // Refilling with zeros and copying at most capacity - 1 bytes keeps the buffer terminated. The
    // cursor and the window start are pulled back afterwards because the text may have become
    // shorter.
    buffer.assign(static_cast<size_t>(capacity), '\0');
    std::memcpy(buffer.data(), old.c_str(), std::min(old.size(), static_cast<size_t>(capacity - 1)));
    cursor = std::min(cursor, Length());
    firstVisible = std::min(firstVisible, cursor);
    UpdateWindow();
}

// Expects the base properties in parentheses, then the binding word and the capacity. With fewer
// than two words after the parentheses it returns 0 before any member has changed.
int32_t EditTextControl::LoadProps(const char* properties, int32_t version) {
    std::string before, inner, rest;
    if (!SplitEnclosed(properties ? properties : "", '(', ')', before, inner, rest)) return 0;
    const std::vector<std::string> words = Words(rest);
    if (words.size() < 2) return 0;
    bindingWord.Assign(words[0].c_str());
    SetCapacity(ToInt(words[1]));
    if (bindingWord.Text()[0] == '#') AddBinding(bindingWord.Text() + 1, PromptVarSlot::Text(&boundText), false);
    return TextControl::LoadProps(inner.c_str(), version);
}

void EditTextControl::SaveProps(Str& out) {
    Str inner;
    TextControl::SaveProps(inner);
    char number[16];
    std::snprintf(number, sizeof number, " %d)", capacity);
    out.Append(("(" + std::string(inner.Text()) + bindingWord.Text() + number).c_str());
}

void EditTextControl::SetTextFromSource() {
    const char* s = source.Text();
    if (s[0] == '$')
        committedText = MenuText(s + 1);
    else if (s[0] == '#')
        AddBinding(s + 1, PromptVarSlot::Text(&committedText), true);
    else
        committedText.Assign(s);
    boundText = committedText;
    text = boundText;
    std::fill(buffer.begin(), buffer.end(), '\0');
    // With a capacity of 5, "abcdef" is cut to "abcd"; strncpy adds no zero when it runs out of
    // room, so the last byte relies on the fill above.
    std::strncpy(buffer.data(), text.Text(), static_cast<size_t>(capacity - 1));
    cursor = Length();
    UpdateWindow();
}

// A masked field is measured as asterisks, so the real characters do not affect where its cursor
// stands.
int32_t EditTextControl::Measure(int32_t index) const {
    const uint8_t c = masked ? '*' : static_cast<uint8_t>(buffer[static_cast<size_t>(index)]);
    const uint8_t previous = index == 0 ? 0
                             : masked   ? '*'
                                        : static_cast<uint8_t>(buffer[static_cast<size_t>(index - 1)]);
    return font->GetCharWidth(c) + font->GetPairAdvance(previous, c);
}

void EditTextControl::UpdateWindow() {
    cursorX = 0;
    if (firstVisible < cursor) {
        for (int32_t i = firstVisible; i < cursor; ++i)
            cursorX += Measure(i);
        const int32_t limit = rect.right - font->GetCharWidth('W') - 2;
        // Scrolls right until the cursor fits. With a box from 100 to 200, a 'W' of 12 and
        // characters of 10, the limit is 186; nine characters put the cursor at 190, so one is
        // hidden and it moves to 180. Nothing here scrolls back to the left: the key handling
        // lowers firstVisible itself.
        while (rect.left + cursorX >= limit && firstVisible < cursor) {
            cursorX -= Measure(firstVisible);
            ++firstVisible;
        }
    }
    text.Assign(active ? buffer.data() + firstVisible : buffer.data());
}

bool EditTextControl::Typing() const {
    return (!PromptEditMode() || !editable) && FocusControl() == this;
}

int32_t EditTextControl::OnKeyDown(uint32_t key, uint32_t) {
    if (!Typing()) return 0;
    const int32_t length = Length();
    char* b = buffer.data();
    switch (key) {
    case 8:
        if (cursor >= 1) {
            // The tail moves together with its terminating zero: for "abcd" with the cursor at 2,
            // three bytes go from index 2 to index 1 and leave "acd".
            std::memmove(b + cursor - 1, b + cursor, static_cast<size_t>(length - cursor + 1));
            --cursor;
            if (firstVisible > 0) --firstVisible;
        }
        break;
    case 35:
        cursor = length;
        break;
    case 36:
        cursor = 0;
        firstVisible = 0;
        break;
    case 37:
        if (cursor >= 1) {
            --cursor;
            if (cursor < firstVisible) firstVisible = cursor;
        }
        break;
    case 39:
        if (cursor < length) ++cursor;
        break;
    case 46:
        if (cursor < length) {
            std::memmove(b + cursor, b + cursor + 1, static_cast<size_t>(length - cursor));
            if (firstVisible > 0) --firstVisible;
        }
        break;
    default:
        return 0;
    }
    UpdateWindow();
    return 0;
}

int32_t EditTextControl::OnChar(uint32_t character, uint32_t flags) {
    if (Typing() && Typable(character)) {
        const int32_t length = Length();
        // Leaves room for the terminating zero; in a full buffer the character is dropped and the
        // text stays as it is.
        if (length < capacity - 1) {
            char* b = buffer.data();
            std::memmove(b + cursor + 1, b + cursor, static_cast<size_t>(length - cursor + 1));
            b[cursor++] = static_cast<char>(character);
        }
        UpdateWindow();
    }
    return SpriteControl::OnChar(character, flags);
}

int32_t EditTextControl::OnMouseMove(const plat::Point* point) {
    mouseOver = HitTest(point);
    return 0;
}

void EditTextControl::Update() {
    TextControl::Update();
    if (FocusControl() != this) {
        active = 0;
        return;
    }
    if (!active) {
        active = 1;
        UpdateWindow();
    }
    const uint32_t now = plat::timeGetTime();
    // The signed difference keeps the comparison right when the 32-bit millisecond clock wraps
    // round.
    if (static_cast<int32_t>(now - nextBlink) >= 0) {
        cursorOn = !cursorOn;
        const uint32_t period = cursorOn ? kCursorShownMs : kCursorHiddenMs;
        // After a long gap the blink restarts from now; adding single periods would flip the
        // cursor on every update until it had caught up.
        if (now - nextBlink > 2 * period)
            nextBlink = now + period;
        else
            nextBlink += period;
    }
}

void EditTextControl::Draw() {
    TextControl::Draw();
    GEngine* engine = PromptEngine();
    if (!engine) return;
    auto border = [&](uint32_t colour) {
        const plat::Rect edges[4] = {{rect.left, rect.top, rect.right, rect.top + 1},
                                     {rect.left, rect.bottom - 1, rect.right, rect.bottom},
                                     {rect.left, rect.top, rect.left + 1, rect.bottom},
                                     {rect.right - 1, rect.top, rect.right, rect.bottom}};
        for (const plat::Rect& e : edges)
            engine->FillSprite(PromptScreen(), EngineColour(colour), &e, 1.0f);
    };
    if (FocusControl() == this) {
        if (cursorOn) {
            const int32_t cx = x_ + textOffset.x + cursorX;
            const plat::Rect bar{cx, y_ + textOffset.y + 2, cx + 1, y_ + textOffset.y + font->GetHeight()};
            engine->FillSprite(PromptScreen(), EngineColour(kCursorColour), &bar, 1.0f);
        }
        border(kFocusBorder);
    } else if (mouseOver && (!CaptureControl() || CaptureControl() == this)) {
        border(kHoverBorder);
    }
}

void EditTextControl::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) {
    const char* command = ControlCommandText(code, argument1);
    if (!command) return;
    if (EqualNoCase(Trim(command), "commit")) {
        // Takes the whole buffer, because text may hold just the part scrolled into view.
        text.Assign(buffer.data());
        committedText = text;
        boundText = committedText;
        RefreshBindings();
        return;
    }
    TextControl::HandleMessage(code, argument1, argument2);
}
