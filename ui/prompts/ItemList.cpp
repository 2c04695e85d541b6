/*
 * Draws a scrolling column of text rows inside a prompt's container and turns presses on it into
 * notification codes. The base class does the geometry, the hover and selection tracking and the
 * drawing; the derived classes supply the row texts and the count. A mouse move finds the hovered
 * row, a press runs the same test and copies its result to the selection, and the derived class
 * then notifies the prompt. Both rows are kept as item indexes, not screen positions, so drawing
 * subtracts the first row shown.
 */
#include "ui/prompts/ItemList.h"

#include <algorithm>
#include <cstdio>

#include "engine/GEngine.h"
#include "game/app/CampaignList.h"
#include "game/data/GameFont.h"
#include "ui/prompts/DebriefGame.h"
#include "ui/prompts/EPrompt.h"
#include "ui/prompts/FixedPromptGame.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/SpriteControl.h"

namespace {

constexpr int32_t kMostFontName = 63;

// "r g b" as third x 65536 + second x 256 + first; false for fewer than three numbers.
bool ReadColour(const std::string& text, int32_t (&rgb)[3]) {
    return std::sscanf(text.c_str(), "%d %d %d", &rgb[0], &rgb[1], &rgb[2]) == 3;
}

// The first number lands in the lowest byte: "255 128 0" gives 0 + 128 x 256 + 255 = 33023.
uint32_t Pack(const int32_t (&rgb)[3]) {
    return static_cast<uint32_t>(rgb[2]) * 65536u + static_cast<uint32_t>(rgb[1]) * 256u + static_cast<uint32_t>(rgb[0]);
}

// Starts with one empty part, so even an empty text yields an element and the constructor may read
// parts[0] unchecked.
std::vector<std::string> SplitColons(const std::string& text) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == ':')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

} // namespace

// A missing or malformed colour leaves its default of 0, and a null layout counts as an empty one.
// Without an owner the default width and row count stay.
ItemList::ItemList(SpriteControl* owner, const char* layout) : owner_(owner) {
    const std::vector<std::string> parts = SplitColons(layout ? layout : "");
    font_ = std::make_unique<Font>(parts[0].substr(0, kMostFontName).c_str());
    rowHeight_ = font_->GetSpriteHeight();
    int32_t select[3] = {}, hover[3] = {};
    if (parts.size() > 1 && ReadColour(parts[1], select)) selectColour_ = Pack(select);
    if (parts.size() > 2 && ReadColour(parts[2], hover)) {
        hoverColour_ = Pack(hover);
        // The row frames take the hover colour at half strength: "255 128 0" becomes 127, 64, 0 by
        // integer division.
        int32_t half[3] = {hover[0] / 2, hover[1] / 2, hover[2] / 2};
        frameColour_ = Pack(half);
    }
    if (owner_) {
        const plat::Rect& r = owner_->rect;
        rowWidth_ = r.right - r.left;
        // Only whole rows count: a container 100 high with rows of 18 shows 5. The test for a
        // positive height prevents a division by zero.
        visibleRows_ = rowHeight_ > 0 ? (r.bottom - r.top) / rowHeight_ : 0;
    }
    if (visibleRows_ < 0) visibleRows_ = 0;
}

ItemList::~ItemList() = default;

// Takes a position on screen, not an item index. The bottom reaches one past the next row's top,
// so neighbouring frames share a line.
plat::Rect ItemList::RowBox(int32_t row) const {
    return {x_, y_ + row * rowHeight_, x_ + rowWidth_, y_ + (row + 1) * rowHeight_ + 1};
}

void ItemList::ScrollBy(int32_t delta) {
    // With 12 items and 5 visible rows the first row stops at 7; with fewer items than rows it
    // stays at 0.
    const int32_t most = std::max(GetItemCount() - visibleRows_, 0);
    firstShown_ = std::clamp(firstShown_ + delta, 0, most);
}

int32_t ItemList::OnMouseMove(const plat::Point* point) {
    if (!IsVisible() || !point) return 0;
    hoverRow_ = -1;
    const int32_t count = GetItemCount();
    for (int32_t r = 0; r < visibleRows_ && r < count; ++r) {
        const plat::Rect box = RowBox(r);
        // Boxes overlap by one line, and the first match wins, so a point on the shared line
        // belongs to the upper row.
        if (point->x >= box.left && point->x < box.right && point->y >= box.top && point->y < box.bottom) {
            hoverRow_ = firstShown_ + r;
            break;
        }
    }
    return 0;
}

int32_t ItemList::OnLButtonDown(const plat::Point* point) {
    if (!IsVisible() || !point || !owner_) return 0;
    const plat::Rect& area = owner_->rect;
    if (point->x < area.left || point->x >= area.right || point->y < area.top || point->y >= area.bottom) return 0;
    OnMouseMove(point);
    // A press inside the container but on no item has a hovered row of -1, so it clears the
    // selection and still returns 1.
    selectedRow_ = hoverRow_;
    return 1;
}

void ItemList::Notify(uint32_t code) {
    if (owner_ && owner_->prompt) owner_->prompt->HandleMessage(code, 0, 0);
}

void ItemList::Draw() {
    GEngine* engine = PromptEngine();
    if (!IsVisible() || !engine) return;
    const ResourceHandle screen = PromptScreen();
    for (int32_t r = 0; r < visibleRows_; ++r) {
        const plat::Rect box = RowBox(r);
        engine->FrameSpriteRect(screen, frameColour_, &box);
    }
    // The fill comes after the row frames and before the texts, so that it does not cover the
    // selected row's text.
    if (selectedRow_ >= 0) {
        const plat::Rect box = RowBox(selectedRow_ - firstShown_);
        engine->FillSprite(screen, selectColour_, &box, 1.0f);
    }
    if (hoverRow_ >= 0) {
        const plat::Rect box = RowBox(hoverRow_ - firstShown_);
        engine->FrameSpriteRect(screen, hoverColour_, &box);
    }
    const plat::Point origin{0, 0};
    for (int32_t r = 0; r < visibleRows_ && firstShown_ + r < GetItemCount(); ++r) {
        const plat::Rect box = RowBox(r);
        font_->DrawTextBox(GetItemText(firstShown_ + r).c_str(), screen, &origin, &box, 0, 0, 1, nullptr);
    }
}

int32_t CampaignItemList::OnLButtonDown(const plat::Point* point) {
    if (!ItemList::OnLButtonDown(point)) return 0;
    // Each derived class resolves kChosen to its own code, so the prompt can tell which list was
    // pressed.
    Notify(Chosen() ? kChosen : kNoItemChosen);
    return 1;
}

std::string CampaignItemList::GetItemText(int32_t index) const {
    CampaignList* campaigns = TheDebriefGame().Campaigns();
    if (!campaigns || index < 0 || index >= static_cast<int32_t>(campaigns->Names().size())) return "";
    return campaigns->Names()[static_cast<size_t>(index)];
}

// Asks the campaign list at every call, so the count follows changes to it; Chosen() compares the
// selection with this current count.
int32_t CampaignItemList::GetItemCount() const {
    CampaignList* campaigns = TheDebriefGame().Campaigns();
    return campaigns ? static_cast<int32_t>(campaigns->Names().size()) : 0;
}

// The saves are listed once, here; a career saved later appears only in a newly built list.
SavedCareerItemList::SavedCareerItemList(SpriteControl* owner, const char* layout)
    : ItemList(owner, layout), saves_(TheFixedPromptGame().ListSavedCareers()) {}

int32_t SavedCareerItemList::OnLButtonDown(const plat::Point* point) {
    if (!ItemList::OnLButtonDown(point)) return 0;
    Notify(Chosen() ? kChosen : kNoItemChosen);
    return 1;
}

std::string SavedCareerItemList::GetItemText(int32_t index) const {
    if (index < 0 || index >= GetItemCount()) return "";
    return saves_[static_cast<size_t>(index)].display.Text() ? saves_[static_cast<size_t>(index)].display.Text() : "";
}

// Returns the save's name field, whereas the rows show its display field.
std::string SavedCareerItemList::GetSelectedItemText() const {
    if (!Chosen()) return "";
    const char* name = saves_[static_cast<size_t>(SelectedRow())].name.Text();
    return name ? name : "";
}

void InstallItemLists() {
    RegisterContainerType("careerlist", [](SpriteControl& container, const char* parameter) -> UIElement* {
        return new CampaignItemList(&container, parameter);
    });
    RegisterContainerType("savegamelist", [](SpriteControl& container, const char* parameter) -> UIElement* {
        return new SavedCareerItemList(&container, parameter);
    });
}
