#pragma once
// One front-end screen: the live form of a menu definition. One control per
// entry in the entry's slot; nested definitions become pages, the first the
// base page that is always shown. Acts on the menu command messages.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/GResource.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"
#include "ui/menus/MenuMessages.h"

class ControlDataTable;

class MenuScreen : public UIElement {
public:
    // target gets the buttons' navigation, handler the handler commands and show notices.
    MenuScreen(const char* fileName, const char* definitionName, const RegisteredObject* target,
               const RegisteredObject* handler);
    ~MenuScreen() override;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    int32_t OnKeyUp(uint32_t key, uint32_t flags) override;
    int32_t OnChar(uint32_t character, uint32_t flags) override;
    void Update() override;
    void Hide() override;
    void Show() override;
    void SetPosition(const plat::Point*) override {}
    void Draw() override;

    const char* Name() const { return name_.Text(); }
    int32_t SlotCount() const { return static_cast<int32_t>(controls_.size()); }
    UIElement* Slot(int32_t slot) const {
        return slot >= 0 && slot < SlotCount() ? controls_[static_cast<size_t>(slot)].get() : nullptr;
    }
    int32_t CurrentPage() const { return currentPage_; }
    int32_t BasePage() const { return basePage_; }
    const std::vector<int32_t>& PageStack() const { return pageStack_; }

private:
    void Select();
    // The slot of the page of that name; -1 when it is no page.
    int32_t PageSlot(const char* name);
    void Pass(int32_t slot, uint32_t code, uintptr_t record, uintptr_t size);
    void BuildControls(const RegisteredObject* target, const RegisteredObject* handler);

    std::vector<std::unique_ptr<UIElement>> controls_;
    uint8_t hasBackground_ = 0;
    ResourceHandle background_ = 0;
    ControlDataTable* table_ = nullptr;
    Str name_;
    // Each page once: a page shown by a hover is hidden after every draw.
    std::vector<int32_t> pageStack_;
    int32_t currentPage_ = -1;
    uintptr_t handler_ = 0;
    MenuCommand showNotice_;
    int32_t basePage_ = -1;
};

class DataTableRegistry;
// The menu file's table of that name, loaded on first use into the application's
// registry (or, without an application, the one set here).
ControlDataTable* MenuTable(const char* fileName);
void SetMenuTableRegistry(DataTableRegistry* registry);
