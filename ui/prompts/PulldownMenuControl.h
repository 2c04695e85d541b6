#pragma once
// "pulldownmenu": one choice of several, as a drop-down menu (a click opens a
// list under it, with scroll arrows when there are more choices than rows)
// or as an always-open list. The choices come from a choice text, usually a
// prompt variable's; each is a text button of its own on the prompt. The
// menu deletes its items and arrows with itself.
#include <vector>

#include "ui/prompts/ButtonControl.h"

class PulldownMenuControl;

class PulldownItem : public TextButtonControl {
public:
    PulldownItem(const plat::Point& position, PulldownMenuControl* menu) : TextButtonControl(position), owner(menu) {}
    // Leaves its menu, whoever deletes it.
    ~PulldownItem() override;
    void Click() override;
    int32_t HitTest(const plat::Point* point) override;
    void Draw() override;

    PulldownMenuControl* owner;
    int32_t value = 0;
    int32_t gap = 0;
};

class PulldownArrow : public ButtonControl {
public:
    PulldownArrow(const plat::Point& position, PulldownMenuControl* menu, int32_t dir)
        : ButtonControl(position), owner(menu), direction(dir) {}
    ~PulldownArrow() override;
    void Click() override;

    PulldownMenuControl* owner;
    int32_t direction;
};

class PulldownMenuControl : public SpriteControl {
public:
    static constexpr uint32_t kOutlineColour = 0xA07860;
    static constexpr uint32_t kSelectedFill = 0x564033;
    static constexpr uint32_t kQuickScrollMs = 100;

    explicit PulldownMenuControl(const plat::Point& position) : SpriteControl(position) {}
    ~PulldownMenuControl() override;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t, uint32_t) override { return 0; }
    int32_t OnKeyUp(uint32_t, uint32_t) override { return 0; }
    void Update() override;
    void Show() override;
    void Draw() override;
    const char* GetKind() const override { return "pulldownmenu"; }
    int32_t HitTest(const plat::Point* point) override;
    void Enable() override;
    void Disable() override;
    bool IsEnabled() const override { return enabled != 0; }
    void SaveProps(Str& out) override;
    int32_t LoadProps(const char* properties, int32_t version) override;
    void OnAdded() override;

    void BuildItems();
    void Open();
    void Close();
    // 0 up, 1 down.
    void Scroll(int32_t direction);
    void SetFirstVisible(int32_t n);
    void Layout();
    int32_t ItemCount() const { return static_cast<int32_t>(items.size()); }
    int32_t IndexOf(const PulldownItem* item) const;

    std::vector<PulldownItem*> items;
    PulldownArrow* upArrow = nullptr;
    PulldownArrow* downArrow = nullptr;
    Str choiceSource;
    Str valueSource;
    Str selectedFont{"arial_15pt_red_vest"};
    Str itemFont{"arial_15pt_blue_vest"};
    Str hotFont{"arial_15pt_white_vest"};
    Str choiceText;
    plat::Point textOffset{0, 0};
    int32_t value = 0;
    int32_t showSelected = 0;
    PulldownItem* selected = nullptr;
    int32_t firstVisible = 0;
    int32_t visibleRows = 0;
    int32_t isOpen = 0;
    int32_t listMode = 0;
    uint8_t enabled = 0;

private:
    void DeleteItems();
    PulldownArrow* MakeArrow(int32_t direction);
};

// What a choice variable does to the menu: a new choice text and value, and a
// rebuild, only when the text differs (without regard to case); true when it did.
bool ReplaceMenuChoices(PulldownMenuControl* menu, const char* choiceText, int32_t value);
