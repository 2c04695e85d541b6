/*
 * Runs a pull-down menu whose rows are button controls made from a choice text. LoadProps reads
 * the settings, BuildItems turns the text into items, and Layout places the rows in view and the
 * scroll arrows. A closed drop-down shows its selected item as its face; clicking an item opens a
 * closed menu, or stores the item's value and closes an open one. In list mode the menu stays
 * open. Items and arrows belong both to the menu and to its prompt, so their destructors take
 * themselves out of the menu.
 */
#include "ui/prompts/PulldownMenuControl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <strings.h>

#include "platform/clock.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptState.h"
#include "ui/prompts/PropText.h"

using namespace proptext;

namespace {

// The upper limit LoadProps sets on the number of rows in view.
constexpr int32_t kMostRows = 1000;

constexpr size_t kMaxGapDigits = 31;

// The item properties are words separated by blanks. An empty one would vanish and shift those
// after it, so "0" holds its place.
const char* OrZero(const Str& s) {
    return s.IsEmpty() ? "0" : s.Text();
}

// The groups of a choice text between the delimiters, nesting counted, up to
// the first empty one.
std::vector<std::string> Groups(const std::string& text, char open, char close) {
    // Text between groups is skipped, and an unclosed group ends the list just as an empty one
    // does: "(a)()(b)" gives "a" alone.
    std::vector<std::string> groups;
    size_t at = 0;
    while (true) {
        const size_t start = text.find(open, at);
        if (start == std::string::npos) break;
        int depth = 0;
        size_t end = std::string::npos;
        for (size_t i = start; i < text.size(); ++i) {
            if (text[i] == open) {
                ++depth;
            } else if (text[i] == close && --depth == 0) {
                end = i;
                break;
            }
        }
        if (end == std::string::npos) break;
        std::string group = text.substr(start + 1, end - start - 1);
        if (group.empty()) break;
        groups.push_back(std::move(group));
        at = end + 1;
    }
    return groups;
}

} // namespace

// A menu whose text is unchanged keeps its value, so repeating the same list does not undo what
// the player picked. The value is set before BuildItems, which uses it to find the selected item.
bool ReplaceMenuChoices(PulldownMenuControl* menu, const char* choiceText, int32_t value) {
    if (!menu || strcasecmp(menu->choiceText.Text(), choiceText ? choiceText : "") == 0) return false;
    menu->choiceText.Assign(choiceText);
    menu->value = value;
    menu->BuildItems();
    return true;
}

PulldownMenuControl::~PulldownMenuControl() {
    DeleteItems();
    delete upArrow;
    delete downArrow;
}

void PulldownMenuControl::DeleteItems() {
    std::vector<PulldownItem*> old;
    // Each item's destructor erases itself from the menu's list. Emptying that list first keeps
    // the loop from walking a vector that shrinks under it.
    old.swap(items);
    selected = nullptr;
    for (PulldownItem* item : old)
        delete item;
}

int32_t PulldownMenuControl::IndexOf(const PulldownItem* item) const {
    auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : static_cast<int32_t>(it - items.begin());
}

// Rebuilds the items from the choice text. "(&4)((Red)=3)((Blue)=7,disable)" sets a gap of 4, then
// makes "Red" with value 3 and a disabled "Blue" with value 7. An item without "=" takes its index
// as its value.
void PulldownMenuControl::BuildItems() {
    // Remembered before Close clears isOpen, so that an open drop-down can be opened again with
    // its new items.
    const bool wasOpen = isOpen != 0;
    if (isOpen && !listMode) Close();
    DeleteItems();
    const std::string source = choiceText.Text();
    const bool brackets = !source.empty() && source[0] == '(';
    // A text that does not start with "(" uses two control characters as delimiters instead, so
    // its labels may hold unpaired parentheses.
    const char open = brackets ? '(' : '\x01', close = brackets ? ')' : '\x02';
    int32_t gap = 0;
    const int32_t h = rect.bottom - rect.top;
    for (const std::string& group : Groups(source, open, close)) {
        if (group[0] == '&') {
            // The gap holds for the items that follow until another "&" group changes it. The
            // group makes no item and takes no index.
            gap = ToInt(group.substr(1, kMaxGapDigits));
            continue;
        }
        std::string label, after, before;
        std::string rest = group;
        if (SplitEnclosed(group, open, close, before, label, after)) rest = after;
        std::string valueText, flag;
        if (const size_t eq = rest.find('='); eq != std::string::npos) {
            valueText = rest.substr(eq + 1);
            if (const size_t comma = valueText.find(','); comma != std::string::npos) {
                flag = valueText.substr(comma + 1);
                valueText.resize(comma);
            }
        }
        const int32_t i = ItemCount();
        auto* item = new PulldownItem(plat::Point{x_, y_}, this);
        item->gap = gap;
        items.push_back(item);
        // The rows are first stacked from the menu's own rectangle, each moved down by i times its
        // height; Layout sets the final places. The colour is written as its lowest byte, then the
        // next two: 0x102030 becomes 48 32 16. List mode leaves out the menu's sprite.
        char spritePart[256], textPart[256];
        std::snprintf(spritePart, sizeof spritePart, "(%sbtn%d %d %d %d %d %u %u %u %s 1 %d %d 0)0 0 0 (0) (0) (0)",
                      OrZero(name), i, rect.left, rect.top + i * h, rect.right, rect.bottom + i * h, colour & 0xFF,
                      colour >> 8 & 0xFF, colour >> 16 & 0xFF, listMode ? "0" : OrZero(spriteName),
                      listMode ? 1 : frameCount, listMode ? 0 : initialFrame);
        std::snprintf(textPart, sizeof textPart, "(txt%d %d %d %d %d 255 0 255 0 1 1 0 0)%s (0) %d %d %d", i, rect.left,
                      rect.top + i * h, rect.right, rect.bottom + i * h, OrZero(itemFont), listMode ? 0 : 2,
                      textOffset.x, textOffset.y);
        const std::string properties = std::string("(") + spritePart + ")(" + textPart + ")" + OrZero(selectedFont) +
                                       " " + OrZero(hotFont) + " " + OrZero(itemFont);
        item->LoadProps(properties.c_str(), 6);
        item->editable = 0;
        // Keeps the item out of the saved script, where it would stand beside the menu that makes
        // it again.
        item->saveWithPrompt = 0;
        item->inner->wrapMode = 1;
        // The label is set directly and not through the property text, where its blanks or
        // parentheses would be read as structure.
        item->inner->source.Assign(label.c_str());
        item->inner->SetTextFromSource();
        item->value = valueText.empty() ? i : ToInt(valueText);
        // When several items have the same value, the first one is selected.
        if (item->value == value && !selected) selected = item;
        if (strcasecmp(Trim(flag).c_str(), "disable") == 0) item->Disable();
        if (prompt) {
            prompt->AddControl(item);
            item->editable = 0;
            prompt->ReorderControl(item, 2);
        }
        item->Hide();
    }
    // No item has the menu's value, so the first stands in as the face. The value itself is left
    // alone.
    if (!selected && !items.empty()) selected = items.front();
    // Close has cleared isOpen for a drop-down, which needs a full Open. A list is still open and
    // needs its new items placed.
    if (wasOpen && !listMode)
        Open();
    else if (isOpen)
        Layout();
}

void PulldownMenuControl::Open() {
    if (prompt) prompt->ReorderControl(this, 2);
    isOpen = 1;
    const int32_t n = ItemCount();
    if (n > visibleRows) {
        const int32_t index = std::max(0, IndexOf(selected));
        // Puts the selected row near the middle without running past the end. With 20 items and 5
        // rows, index 10 gives 8, and index 19 gives min(17 + 5, 20) - 5 = 15.
        firstVisible = std::min(std::max(index - visibleRows / 2, 0) + visibleRows, n) - visibleRows;
    }
    Layout();
}

// Hides the rows, then brings the selected item back over the menu's own rectangle as its face. In
// list mode this does nothing, so an item's Click can call it in both modes.
void PulldownMenuControl::Close() {
    if (!isOpen || listMode) return;
    isOpen = 0;
    for (PulldownItem* item : items)
        item->Hide();
    if (selected && showSelected) {
        selected->Show();
        const plat::Point at{x_, y_};
        selected->SetRect(rect.left, rect.top, rect.right, rect.bottom);
        selected->SetPosition(&at);
    }
    if (upArrow) upArrow->Hide();
    if (downArrow) downArrow->Hide();
    // The capture is released only if this menu holds it; another control's capture stays.
    if (CaptureControl() == this) ThePromptState().capture = nullptr;
}

// Direction 0 is up and anything else is down, as in Scroll. Layout makes each arrow when a list
// first outgrows its rows and then keeps it for later use.
PulldownArrow* PulldownMenuControl::MakeArrow(int32_t direction) {
    auto* arrow = new PulldownArrow(plat::Point{x_, y_}, this, direction);
    arrow->LoadProps(direction == 0 ? "((__scrup 0 0 0 0 255 0 255 scroll_arrow_up 1 3 0 0)0 0 (0) (0))"
                                    : "((__scrdn 0 0 0 0 255 0 255 scroll_arrow_down 1 3 0 0)0 0 (0) (0))",
                     3);
    arrow->editable = 0;
    arrow->saveWithPrompt = 0;
    // The arrows are silent.
    arrow->clickSound.Assign(nullptr);
    arrow->rolloverSound.Assign(nullptr);
    if (prompt) {
        prompt->AddControl(arrow);
        arrow->editable = 0;
    }
    return arrow;
}

// Places the rows in view below the menu's rectangle and hides the others. With a bottom of 30, a
// height of 20 and gaps of 4, the first row stands at 34 and the second at 58. Nothing happens
// while the menu is hidden, so Show calls this again.
void PulldownMenuControl::Layout() {
    if (!IsVisible()) return;
    const int32_t h = rect.bottom - rect.top;
    // Gaps and heights come from prompt files: added up wide, placed within range.
    const auto place = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    int64_t y = rect.bottom;
    for (int32_t i = 0; i < ItemCount(); ++i) {
        PulldownItem* item = items[static_cast<size_t>(i)];
        if (prompt) prompt->ReorderControl(item, 2);
        if (i >= firstVisible && i < firstVisible + visibleRows) {
            y += item->gap;
            item->SetRect(rect.left, rect.top, rect.right, rect.bottom);
            const plat::Point at{x_, place(y)};
            item->SetPosition(&at);
            item->Show();
            y += h;
        } else {
            item->Hide();
        }
    }
    if (ItemCount() > visibleRows && !listMode) {
        if (!upArrow) upArrow = MakeArrow(0);
        if (!downArrow) downArrow = MakeArrow(1);
        const GameSize size = PromptSpriteSize(upArrow->sprite);
        // The sprite's width covers its frames side by side, so it is divided by their number. The
        // max guards against a count of 0.
        const int32_t w = size.width / std::max(1, upArrow->frameCount), a = size.height;
        const int32_t ax = std::max(rect.left, rect.right - w - 4);
        // The two arrows stand one above the other and end 4 pixels above the last row's bottom,
        // gaps not counted. With a bottom of 30, 5 rows of 20 and arrows 16 high, up stands at 94
        // and down at 110, ending at 126 of 130.
        const int64_t upY = std::max<int64_t>(rect.top, int64_t{rect.bottom} + int64_t{h} * visibleRows - 2 * a - 4);
        const plat::Point up{ax, place(upY)}, down{ax, place(upY + a)};
        upArrow->SetPosition(&up);
        downArrow->SetPosition(&down);
        upArrow->Show();
        downArrow->Show();
        if (prompt) {
            prompt->ReorderControl(upArrow, 2);
            prompt->ReorderControl(downArrow, 2);
        }
    } else {
        if (upArrow) upArrow->Hide();
        if (downArrow) downArrow->Hide();
    }
}

void PulldownMenuControl::SetFirstVisible(int32_t n) {
    // The upper limit comes first and the lower one second, because a short list makes the upper
    // one negative: 3 items in 5 rows give -2, which becomes 0.
    firstVisible = std::min(n, ItemCount() - visibleRows);
    if (firstVisible < 0) firstVisible = 0;
}

void PulldownMenuControl::Scroll(int32_t direction) {
    if (!isOpen) return;
    PromptState& state = ThePromptState();
    int32_t step = 1;
    const uint32_t now = plat::timeGetTime();
    // The unsigned difference stays right when the millisecond clock wraps round to 0.
    if (now - state.lastScrollTime < kQuickScrollMs) {
        // With 5 rows, the first five quick scrolls after a slow one move a single row each, and
        // from the sixth on each moves a whole page of 5. The count lives in the shared prompt
        // state, not in the menu.
        if (state.quickScrolls++ >= visibleRows) step = std::max(1, visibleRows);
    } else {
        state.quickScrolls = 0;
    }
    state.lastScrollTime = now;
    SetFirstVisible(direction == 0 ? firstVisible - step : firstVisible + step);
    Layout();
}

void PulldownMenuControl::HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t) {
    const char* command = ControlCommandText(code, argument1);
    // The commands common to controls are tried first; a word that matches neither those nor the
    // ones below is ignored.
    if (!command || RunBaseCommand(command)) return;
    const std::string word = Trim(command);
    if (EqualNoCase(word, "open"))
        Open();
    else if (EqualNoCase(word, "close"))
        Close();
    else if (EqualNoCase(word, "toggle"))
        isOpen ? Close() : Open();
    else if (EqualNoCase(word, "scrollup"))
        Scroll(0);
    else if (EqualNoCase(word, "scrolldown"))
        Scroll(1);
}

// Outside the editor the menu itself is not hit, so clicks have to land on its items and arrows.
int32_t PulldownMenuControl::HitTest(const plat::Point* point) {
    return PromptEditMode() && editable ? SpriteControl::HitTest(point) : 0;
}

// A press that lands on none of the items closes an open drop-down before the usual handling.
int32_t PulldownMenuControl::OnLButtonDown(const plat::Point* point) {
    if (isOpen) {
        bool onItem = false;
        for (PulldownItem* item : items)
            if (item->HitTest(point)) {
                onItem = true;
                break;
            }
        if (!onItem) Close();
    }
    return SpriteControl::OnLButtonDown(point);
}

void PulldownMenuControl::Update() {
    // In list mode the selection shows through the font, which is set again on each update so that
    // it follows a change of the selected item.
    if (listMode)
        for (PulldownItem* item : items)
            item->normalFont = item == selected ? selectedFont : itemFont;
    SpriteControl::Update();
}

void PulldownMenuControl::Show() {
    // The base call has to come first, because Layout does nothing for a hidden menu.
    SpriteControl::Show();
    if (isOpen) Layout();
}

void PulldownMenuControl::Draw() {
    const bool editing = PromptEditMode() && editable;
    if (editing) SpriteControl::Draw();
    if (IsVisible() && selected) {
        // In the editor the menu's own sprite is drawn instead of the item that normally covers
        // it.
        if (editing) {
            selected->Hide();
        } else if (!isOpen) {
            if (showSelected) {
                selected->SetRect(rect.left, rect.top, rect.right, rect.bottom);
                const plat::Point at{x_, y_};
                selected->SetPosition(&at);
                selected->Show();
            } else {
                selected->Hide();
            }
        }
    }
    // While the menu is open, the selected item may also stand in a row of the list. It is lent to
    // the face for one extra drawing in the pressed state, and its rectangle, position, state and
    // visibility are then put back.
    if (isOpen && showSelected && selected) {
        const plat::Rect oldRect = selected->rect;
        const plat::Point oldAt = selected->GetPosition();
        const int32_t oldState = selected->state;
        const bool wasVisible = selected->IsVisible();
        selected->SetRect(rect.left, rect.top, rect.right, rect.bottom);
        const plat::Point at{x_, y_};
        selected->SetPosition(&at);
        selected->state = ButtonControl::kPressed;
        // PulldownItem::Draw returns at once for a hidden item, so one scrolled out of view has to
        // be shown first.
        selected->Show();
        selected->Draw();
        selected->state = oldState;
        selected->SetRect(oldRect.left, oldRect.top, oldRect.right, oldRect.bottom);
        selected->SetPosition(&oldAt);
        if (!wasVisible) selected->Hide();
    }
    GEngine* engine = PromptEngine();
    if (isOpen && !listMode && engine) {
        const int32_t h = rect.bottom - rect.top;
        // The frame lies one pixel outside the rows and is as high as the rows in use: 3 items in
        // a menu of 5 rows give 3 heights.
        const plat::Rect outline{rect.left - 1, rect.bottom - 1, rect.right + 1,
                                 rect.bottom + h * std::min(visibleRows, ItemCount()) + 1};
        engine->FrameSpriteRect(PromptScreen(), EngineColour(kOutlineColour), &outline);
    }
}

void PulldownMenuControl::Enable() {
    if (enabled) return;
    enabled = 1;
    // The items are rebuilt, not enabled one by one, so those marked "disable" in the choice text
    // stay disabled.
    BuildItems();
}

void PulldownMenuControl::Disable() {
    if (!enabled) return;
    enabled = 0;
    for (PulldownItem* item : items)
        item->Disable();
}

// Items built before the menu had a prompt were not added to one, so they are made again here. A
// list opens at once because it has no closed state.
void PulldownMenuControl::OnAdded() {
    BuildItems();
    if (listMode) Open();
}

// Reads the sprite's group, the row count, the choices, the value source, showSelected and
// listMode; the fonts and the text offset may be missing. Any missing required part gives 0 before
// the menu's own fields are changed, though the sprite part may already be loaded.
int32_t PulldownMenuControl::LoadProps(const char* properties, int32_t version) {
    Reader reader(properties ? properties : "");
    std::string spritePart, rows, choice;
    if (!reader.Group(spritePart) || !SpriteControl::LoadProps(spritePart.c_str(), version)) return 0;
    if (!reader.Word(rows)) return 0;
    // Parentheses mark a literal list, so a list in them that starts with "#" is not taken for a
    // variable.
    const bool literal = reader.NextIsGroup();
    if (literal ? !reader.Group(choice) : !reader.Word(choice)) return 0;
    std::vector<std::string> words;
    for (std::string w; reader.Word(w);)
        words.push_back(w);
    if (words.size() < 2) return 0;
    // A row count from the file stays one a list can have.
    visibleRows = std::clamp(ToInt(rows), 0, kMostRows);
    // The source stays as the file gave it, for SaveProps. The choice text is what the menu
    // currently shows and changes with a bound variable.
    choiceSource.Assign(choice.c_str());
    valueSource.Assign(words[0].c_str());
    showSelected = ToInt(words[1]);
    listMode = words.size() > 2 ? ToInt(words[2]) : 0;
    if (words.size() > 3) itemFont.Assign(words[3].c_str());
    if (words.size() > 4) selectedFont.Assign(words[4].c_str());
    if (words.size() > 5) hotFont.Assign(words[5].c_str());
    textOffset = {words.size() > 6 ? ToInt(words[6]) : 0, words.size() > 7 ? ToInt(words[7]) : 0};
    // Set before the bindings are added, so that a value they bring in is not overwritten.
    value = 0;
    if (!literal && choice[0] == '#')
        AddBinding(choice.c_str() + 1, PromptVarSlot::Choice(this), true);
    else
        choiceText.Assign(choice.c_str());
    if (valueSource.Text()[0] == '#') AddBinding(valueSource.Text() + 1, PromptVarSlot::Integer(&value), false);
    return 1;
}

// Writes the parts in the order LoadProps reads them, with one more pair of parentheses around the
// whole. An empty font would drop out and shift the words after it; the prompt writer refuses such
// a menu.
void PulldownMenuControl::SaveProps(Str& out) {
    Str inner;
    SpriteControl::SaveProps(inner);
    char rows[16], tail[64];
    std::snprintf(rows, sizeof rows, "%d ", visibleRows);
    std::snprintf(tail, sizeof tail, " %d %d ", showSelected, listMode);
    const bool bound = choiceSource.Text()[0] == '#';
    char offsets[32];
    std::snprintf(offsets, sizeof offsets, " %d %d)", textOffset.x, textOffset.y);
    const std::string choices = bound ? std::string(choiceSource.Text()) : "(" + std::string(choiceSource.Text()) + ")";
    out.Append(("(" + std::string(inner.Text()) + rows + choices + " " + valueSource.Text() + tail + itemFont.Text() +
                " " + selectedFont.Text() + " " + hotFont.Text() + offsets)
                   .c_str());
}

// The menu and the prompt both hold the arrow, and either may go first. Clearing the menu's
// pointer keeps its destructor from deleting the arrow twice.
PulldownArrow::~PulldownArrow() {
    if (!owner) return;
    if (owner->upArrow == this) owner->upArrow = nullptr;
    if (owner->downArrow == this) owner->downArrow = nullptr;
}

void PulldownArrow::Click() {
    if (owner) owner->Scroll(direction);
}

PulldownItem::~PulldownItem() {
    if (!owner) return;
    // Takes the item out of the list and the selection, so the menu holds no pointer to it when
    // something else deletes it.
    std::erase(owner->items, this);
    if (owner->selected == this) owner->selected = nullptr;
}

// On a closed menu the item is the face, so the click just opens the list. Otherwise the selection
// and value are stored first, because Close places the selected item and the button's own click,
// run last, should find the new value in the menu.
void PulldownItem::Click() {
    PulldownMenuControl* menu = owner;
    if (!menu) return;
    if (!menu->isOpen) {
        menu->Open();
        return;
    }
    menu->selected = this;
    menu->value = value;
    if (!menu->listMode) {
        SetRect(menu->rect.left, menu->rect.top, menu->rect.right, menu->rect.bottom);
        const plat::Point at = menu->GetPosition();
        SetPosition(&at);
        Show();
    }
    menu->Close();
    ButtonControl::Click();
}

int32_t PulldownItem::HitTest(const plat::Point* point) {
    // While the menu holds the capture, the item tests its own rectangle with all four edges
    // included. Without the capture the usual sprite test applies.
    if (owner && CaptureControl() == owner) {
        if (!IsVisible() || !point) return 0;
        return point->x >= rect.left && point->x <= rect.right && point->y >= rect.top && point->y <= rect.bottom;
    }
    return SpriteControl::HitTest(point);
}

void PulldownItem::Draw() {
    if (!IsVisible()) return;
    GEngine* engine = PromptEngine();
    const bool isSelected = owner && owner->selected == this;
    // The frame and the fill are drawn before the button, so the label stays on top of them. A hot
    // row gets just the frame, the selected one gets both.
    if (owner && owner->listMode && engine) {
        if (state == kHot || isSelected)
            engine->FrameSpriteRect(PromptScreen(), EngineColour(PulldownMenuControl::kOutlineColour), &rect);
        if (isSelected)
            engine->FillSprite(PromptScreen(), EngineColour(PulldownMenuControl::kSelectedFill), &rect, 1.0f);
    }
    DrawAsButton();
}
