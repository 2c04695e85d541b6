/*
 * Shows menu text in boxes, either fixed strings or the text of a menu variable, with scroll
 * arrows where the text is too long. Drawing goes through a cache that renders the text once into
 * an off-screen sprite and then blits it until the text or its layout changes. Variable text is
 * read again on Show and on a command with action 5. In the scrolling box the arrow buttons send
 * their click commands back to the box, whose handler moves the first line that the next draw
 * starts from.
 */
#include "ui/menus/MenuTextBoxes.h"

#include <algorithm>
#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "ui/menus/MenuButton.h"
#include "ui/menus/MenuMessages.h"
#include "ui/menus/MenuVariables.h"

namespace {

// The colour key as the fill takes it.
constexpr uint32_t kKeyFill = 0xFF00FF;

// The word "None", in any letter case, stands for no text; the variable boxes skip drawing it.
bool IsNone(const Str& text) {
    return StrEqualNoCase(text.Text(), "None");
}

} // namespace

// The sprite can only be released through the engine, so nothing is done when the engine is
// already gone.
CachedTextBox::~CachedTextBox() {
    GEngine* engine = gEngineGlobals->game;
    if (sprite_ && engine) {
        engine->UnlockSprite(sprite_);
        engine->UnloadSprite(sprite_);
    }
}

// Lays the text out on the screen sprite at every call and leaves the cached picture alone.
void CachedTextBox::DrawDirect(Font& font, const char* text, const plat::Point& origin, const plat::Rect& box,
                               int32_t alignment, int32_t firstLine) {
    GEngine* engine = gEngineGlobals->game;
    if (engine) font.DrawTextBox(text, engine->screenSprite, &origin, &box, alignment, firstLine, 0, nullptr);
}

void CachedTextBox::Draw(Font& font, const char* text, const plat::Point& origin, const plat::Rect& box,
                         int32_t alignment, int32_t firstLine) {
    GEngine* engine = gEngineGlobals->game;
    if (!engine) return;
    // Everything that affects the picture must be compared here, or a change would leave the old
    // text on screen. The text is compared by content, the font by address.
    const bool same = sprite_ && font_ == &font && std::strcmp(text_.Text(), text) == 0 && origin.x == origin_.x &&
                      origin.y == origin_.y && box.left == box_.left && box.top == box_.top &&
                      box.right == box_.right && box.bottom == box_.bottom && alignment == alignment_ &&
                      firstLine == firstLine_;
    if (!same) {
        // Glyphs lie between the first line's start and the box's right edge, from the first
        // line's top to the box's bottom; a margin of a glyph's width and height covers the rest.
        const int32_t margin = std::max(font.GetSpriteHeight(), 8);
        // With origin (10, 20), box (0, 0, 200, 100) and margin 16 the area is (-16, 4, 216, 116),
        // so the sprite is 232 by 112.
        area_ = {std::min(box.left, origin.x + box.left) - margin, origin.y + box.top - margin, box.right + margin,
                 box.bottom + margin};
        // An empty or inverted box still yields a sprite of at least one pixel each way.
        const int32_t width = std::max(1, area_.right - area_.left), height = std::max(1, area_.bottom - area_.top);
        // A change of text within the same area reuses the sprite; only a new size needs another
        // one.
        if (!sprite_ || width != spriteWidth_ || height != spriteHeight_) {
            if (sprite_) {
                engine->UnlockSprite(sprite_);
                engine->UnloadSprite(sprite_);
            }
            sprite_ = engine->CreateSprite("(menu text)", width, height);
            engine->SetSpriteColorKey(sprite_, true);
            spriteWidth_ = width;
            spriteHeight_ = height;
        }
        // The fill erases the previous text and leaves every pixel without a glyph transparent in
        // the blit.
        engine->FillSprite(sprite_, kKeyFill, nullptr, 1.0f);
        // The key is read back as the sprite stores it, since the scan below compares 16-bit
        // pixels: a 5-6-5 surface holds 0xF81F for it. This has to happen before the text is
        // drawn, while the first pixel is sure to be background.
        uint16_t key = 0;
        int32_t pitch = 0;
        if (const uint16_t* pixels = engine->LockSpritePixels(sprite_, &pitch)) {
            key = pixels[0];
            engine->UnlockSpritePixels(sprite_);
        }
        // Only the box is moved into sprite coordinates, as the origin is added to it by the text
        // layout. In the example above the box becomes (16, -4, 216, 96), and the first line
        // starts at (26, 16) in the sprite, which is (10, 20) on screen.
        const plat::Rect shifted{box.left - area_.left, box.top - area_.top, box.right - area_.left,
                                 box.bottom - area_.top};
        font.DrawTextBox(text, sprite_, &origin, &shifted, alignment, firstLine, 0, nullptr);
        // Only the inked part is blitted each frame.
        inked_ = {width, height, 0, 0};
        // The inked rectangle starts inverted and grows with each pixel that differs from the key.
        // If the lock fails or no glyph left a mark it stays inverted, which the test before the
        // blit relies on.
        if (const uint16_t* pixels = engine->LockSpritePixels(sprite_, &pitch)) {
            for (int32_t y = 0; y < height; ++y) {
                // The pitch is in bytes, so it is halved to step in 16-bit pixels; rows can be
                // longer than the visible width.
                const uint16_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(pitch / 2);
                for (int32_t x = 0; x < width; ++x) {
                    if (row[x] == key) continue;
                    inked_.left = std::min(inked_.left, x);
                    // Right and bottom are exclusive: a single inked pixel at x = 7 gives left 7
                    // and right 8.
                    inked_.right = std::max(inked_.right, x + 1);
                    inked_.top = std::min(inked_.top, y);
                    inked_.bottom = std::max(inked_.bottom, y + 1);
                }
            }
            engine->UnlockSpritePixels(sprite_);
        }
        text_.Assign(text);
        origin_ = origin;
        box_ = box;
        alignment_ = alignment;
        firstLine_ = firstLine;
        font_ = &font;
    }
    // Blank text leaves no ink, so there is nothing to blit.
    if (inked_.right <= inked_.left) return;
    const plat::Point at{area_.left + inked_.left, area_.top + inked_.top};
    engine->BlitSprite(engine->screenSprite, sprite_, &at, &inked_);
}

// Gives the alignment number that the font's text drawing takes. The letters are case-sensitive,
// and an unknown one falls back to 0.
int32_t MenuAlignment(uint8_t character) {
    switch (character) {
    case 'C':
        return 2;
    case 'R':
        return 1;
    case 'B':
        return 3;
    default:
        return 0;
    }
}

plat::Rect ToRect(const MenuBox& box) {
    return {box.left, box.top, box.right, box.bottom};
}

// The key is resolved to its text once, at construction.
MenuTextBox::MenuTextBox(const char* font, const plat::Point& position, const MenuBox& box, uint8_t alignment,
                         const char* textKey)
    : UIElement(position), font_(std::make_unique<Font>(font)), box_(ToRect(box)), alignment_(MenuAlignment(alignment)),
      text_(TheMenuVariables().GetMenuString(textKey)) {}

void MenuTextBox::Draw() {
    if (visible_) cache_.Draw(*font_, text_.Text(), {x_, y_}, box_, alignment_, 0);
}

// Starting as "None" keeps the box blank until the variable is first read.
MenuVariableTextBox::MenuVariableTextBox(const char* font, const plat::Point& position, const MenuBox& box,
                                         uint8_t alignment, const char* subject, const char* attribute)
    : UIElement(position), font_(std::make_unique<Font>(font)), box_(ToRect(box)), alignment_(MenuAlignment(alignment)),
      text_("None"), subject_(subject), attribute_(attribute) {}

void MenuVariableTextBox::HandleMessage(uint32_t, uintptr_t argument1, uintptr_t) {
    const MenuCommand* record = MenuRecordOf(argument1);
    if (record && record->Action == 5)
        text_ = TheMenuVariables().GetMenuVariableText(subject_.Text(), attribute_.Text());
}

void MenuVariableTextBox::Show() {
    text_ = TheMenuVariables().GetMenuVariableText(subject_.Text(), attribute_.Text());
    visible_ = 1;
}

void MenuVariableTextBox::Draw() {
    if (visible_ && !IsNone(text_)) cache_.Draw(*font_, text_.Text(), {x_, y_}, box_, alignment_, 0);
}

MenuScrollTextBox::MenuScrollTextBox(const char* font, const plat::Point& position, const MenuBox& box,
                                     uint8_t alignment, const char* textKey)
    : UIElement(position), variable_(false), font_(std::make_unique<Font>(font)), fullBox_(ToRect(box)),
      narrowBox_(ToRect(box)), alignment_(MenuAlignment(alignment)), text_(TheMenuVariables().GetMenuString(textKey)) {
    const plat::Point origin{x_, y_};
    // Text that fits gets no arrows, and the narrow box stays equal to the full one.
    if (font_->CountFittingLines(text_.Text(), &origin, &fullBox_) >=
        font_->CountLines(text_.Text(), &origin, &fullBox_))
        return;
    // Fixed text that must scroll never needs the full width again, so the full box itself is
    // narrowed.
    BuildArrows(fullBox_);
    // Lines are counted after the narrowing, because a narrower box can wrap into more of them.
    // For 20 lines of which 8 fit, the limit is 13, one past the last full page.
    scrollLimit_ = font_->CountLines(text_.Text(), &origin, &fullBox_) -
                   font_->CountFittingLines(text_.Text(), &origin, &fullBox_) + 1;
    narrowBox_ = fullBox_;
}

MenuScrollTextBox::MenuScrollTextBox(const char* font, const plat::Point& position, const MenuBox& box,
                                     uint8_t alignment, const char* subject, const char* attribute)
    : UIElement(position), variable_(true), font_(std::make_unique<Font>(font)), fullBox_(ToRect(box)),
      narrowBox_(ToRect(box)), alignment_(MenuAlignment(alignment)), text_("None"), subject_(subject),
      attribute_(attribute) {
    // Variable text can change length later, so the arrows are always built, and the full box is
    // kept for texts that fit without them.
    BuildArrows(narrowBox_);
}

MenuScrollTextBox::~MenuScrollTextBox() = default;

// Takes a column off the box's right side and stacks the arrows at its bottom. A box with right
// 300 and bottom 200 and arrows of 16 by 12 gets right 279, with the down arrow at (284, 188) and
// the up arrow at (284, 176). The buttons start at (0, 0) because their size is known only once
// they exist.
void MenuScrollTextBox::BuildArrows(plat::Rect& box) {
    auto* up = new MenuButton("Scroll_arrow_up", {0, 0}, 3, "RollOver", 2);
    auto* down = new MenuButton("Scroll_arrow_down", {0, 0}, 3, "RollOver", 2);
    box.right -= 5 + std::max(up->FrameWidth(), down->FrameWidth());
    const plat::Point downAt{box.right + 5, box.bottom - down->FrameHeight()};
    const plat::Point upAt{box.right + 5, downAt.y - up->FrameHeight()};
    up->SetPosition(&upAt);
    down->SetPosition(&downAt);
    // The numbers 0 and 1 are the ones the handler tests for up and down.
    up->AddClickMessage(this, 0, new MenuCommand("None", "None", 3));
    down->AddClickMessage(this, 1, new MenuCommand("None", "None", 3));
    up->AddClickMessage(this, 0, new MenuCommand("None", "None", 1));
    down->AddClickMessage(this, 1, new MenuCommand("None", "None", 1));
    // The order of adding matters: the handler matches an arrow's index against the same numbers,
    // up 0 and down 1.
    arrows_.Add(up);
    arrows_.Add(down);
}

// New text starts at its top. It is measured at full width first, and the arrows appear only if it
// does not fit there.
void MenuScrollTextBox::SetText(const char* text) {
    text_.Assign(text);
    firstLine_ = 0;
    const plat::Point origin{x_, y_};
    if (font_->CountLines(text, &origin, &fullBox_) <= font_->CountFittingLines(text, &origin, &fullBox_)) {
        arrows_.HideAll();
        arrowsShown_ = 0;
        return;
    }
    arrows_.ShowAll();
    arrowsShown_ = 1;
    // With arrows shown the text is drawn in the narrow box, so the limit must come from that
    // box's line count.
    scrollLimit_ =
        font_->CountLines(text, &origin, &narrowBox_) - font_->CountFittingLines(text, &origin, &narrowBox_) + 1;
}

void MenuScrollTextBox::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t) {
    const MenuCommand* record = MenuRecordOf(argument1);
    if (!record) return;
    const int32_t which = static_cast<int32_t>(code);
    switch (record->Action) {
    case 1:
        // The first line stays between 0 and the scroll limit; a click beyond either end is
        // ignored.
        if (which == 0 && firstLine_ >= 1)
            --firstLine_;
        else if (which == 1 && firstLine_ < scrollLimit_)
            ++firstLine_;
        break;
    case 3:
        // The clicked arrow and the other one receive different commands. The record lives on the
        // stack, so it is valid only during the call.
        for (int32_t i = 0; i < arrows_.Count(); ++i) {
            MenuCommand call("None", "None", i == which ? 4 : 8);
            call.State = i == which ? 2 : 5;
            if (UIElement* arrow = arrows_.At(i))
                arrow->HandleMessage(static_cast<uint32_t>(i), reinterpret_cast<uintptr_t>(&call), 4);
        }
        break;
    case 5:
        // A hidden box ignores the refresh, since setting text could show the arrows; Show reads
        // the variable anyway.
        if (variable_ && visible_)
            SetText(TheMenuVariables().GetMenuVariableText(subject_.Text(), attribute_.Text()).Text());
        break;
    default:
        break;
    }
}

// While the box is hidden the arrows see no mouse input and 0 is returned; the other mouse methods
// do the same.
int32_t MenuScrollTextBox::OnLButtonDown(const plat::Point* point) {
    return visible_ ? arrows_.Dispatch(&UIElement::OnLButtonDown, point) : 0;
}

int32_t MenuScrollTextBox::OnMouseMove(const plat::Point* point) {
    return visible_ ? arrows_.Dispatch(&UIElement::OnMouseMove, point) : 0;
}

int32_t MenuScrollTextBox::OnLButtonUp(const plat::Point* point) {
    return visible_ ? arrows_.Dispatch(&UIElement::OnLButtonUp, point) : 0;
}

void MenuScrollTextBox::Update() {
    if (visible_) arrows_.UpdateAll();
}

void MenuScrollTextBox::Hide() {
    visible_ = 0;
    // The arrows keep their own visibility, so they are hidden along with the box.
    arrows_.HideAll();
}

void MenuScrollTextBox::Show() {
    // Showing a box that is already visible keeps its scroll position.
    if (visible_) return;
    if (variable_) {
        // Setting the text also decides whether the arrows are shown.
        SetText(TheMenuVariables().GetMenuVariableText(subject_.Text(), attribute_.Text()).Text());
    } else {
        arrows_.ShowAll();
    }
    visible_ = 1;
    firstLine_ = 0;
}

void MenuScrollTextBox::Draw() {
    if (!visible_) return;
    // Returning here leaves out the arrows as well as the text.
    if (variable_ && IsNone(text_)) return;
    // Every line is drawn from the control's position, scrolled or not.
    const plat::Rect& box = variable_ && !arrowsShown_ && firstLine_ == 0 ? fullBox_ : narrowBox_;
    // Variable text uses the full width only while its arrows are hidden. Fixed text always takes
    // the narrow box, which equals the full one when it has no arrows.
    cache_.Draw(*font_, text_.Text(), {x_, y_}, box, alignment_, firstLine_);
    arrows_.DrawAll();
}
