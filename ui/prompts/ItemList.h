#pragma once
// The small scrolling lists a prompt's container can carry: the custom
// campaigns ("careerlist") and the saved careers ("savegamelist"). A list
// frames its rows, fills the selected one, frames the one under the mouse,
// and tells the container's prompt about every click on it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/app/Career.h"
#include "game/data/UIElement.h"

class Font;
class SpriteControl;

class ItemList : public UIElement {
public:
    static constexpr uint32_t kNoItemChosen = 200003;

    // The layout text: font name, then two colours of three numbers each, separated by ":".
    ItemList(SpriteControl* owner, const char* layout);
    ~ItemList() override;

    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    void Draw() override;

    virtual std::string GetItemText(int32_t index) const = 0;
    virtual int32_t GetItemCount() const = 0;

    // Moves the first row shown, kept within 0 to (count - visible rows).
    void ScrollBy(int32_t delta);

    int32_t SelectedRow() const { return selectedRow_; }
    int32_t FirstShown() const { return firstShown_; }
    int32_t HoverRow() const { return hoverRow_; }
    int32_t VisibleRows() const { return visibleRows_; }
    uint32_t SelectColour() const { return selectColour_; }
    uint32_t HoverColour() const { return hoverColour_; }
    uint32_t FrameColour() const { return frameColour_; }

protected:
    // Tells the container's prompt of the click.
    void Notify(uint32_t code);
    bool Chosen() const { return selectedRow_ >= 0 && selectedRow_ < GetItemCount(); }

private:
    plat::Rect RowBox(int32_t row) const;

    SpriteControl* owner_;
    int32_t selectedRow_ = -1;
    int32_t firstShown_ = 0;
    int32_t hoverRow_ = -1;
    int32_t visibleRows_ = 10;
    int32_t rowHeight_ = 0;
    int32_t rowWidth_ = 200;
    uint32_t selectColour_ = 0, hoverColour_ = 0, frameColour_ = 0;
    std::unique_ptr<Font> font_;

public:
    // The LAN lobby's choice of one of its two career lists clears the other's selection.
    void ClearSelection() { selectedRow_ = -1; }
};

class CampaignItemList : public ItemList {
public:
    static constexpr uint32_t kChosen = 200001;
    using ItemList::ItemList;
    int32_t OnLButtonDown(const plat::Point* point) override;
    std::string GetItemText(int32_t index) const override;
    int32_t GetItemCount() const override;
};

class SavedCareerItemList : public ItemList {
public:
    static constexpr uint32_t kChosen = 200002;
    SavedCareerItemList(SpriteControl* owner, const char* layout);
    int32_t OnLButtonDown(const plat::Point* point) override;
    std::string GetItemText(int32_t index) const override;
    int32_t GetItemCount() const override { return static_cast<int32_t>(saves_.size()); }
    // The name of the selected save; empty when none is selected.
    std::string GetSelectedItemText() const;

private:
    std::vector<SavedCareer> saves_;
};

// Registers the container types "careerlist" and "savegamelist".
void InstallItemLists();
