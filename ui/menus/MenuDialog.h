#pragma once
// The front end as one layer of the application: one screen per top-level
// menu definition, made when first needed and shown one at a time, the
// screen changes that menu commands ask for, the menu music and the menus'
// voice-over lines. It owns the handler that every screen's commands reach.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/GResource.h"
#include "game/app/MenuLayer.h"
#include "game/data/Str.h"
#include "ui/menus/MenuHandler.h"
#include "ui/menus/MenuScreen.h"

class ControlDataTable;

class MenuDialog : public MenuLayer {
public:
    explicit MenuDialog(const char* fileName);
    ~MenuDialog() override;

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
    void Draw() override;

    void SwitchScreen(int32_t index);
    void EnsureScreen(const char* name);
    void PlayMusic(const char* track);
    void QueueVoiceOver(const MenuCommand& record);

    MenuScreen* CurrentScreen() const { return Screen(current_); }
    MenuScreen* Screen(int32_t index) const {
        return index >= 0 && index < static_cast<int32_t>(screens_.size()) ? screens_[static_cast<size_t>(index)].get()
                                                                           : nullptr;
    }
    int32_t CurrentIndex() const { return current_; }
    MenuHandler& Handler() { return handler_; }
    const char* VoiceOverName() const { return voiceName_.Text(); }
    bool VoiceOverPending() const { return voicePending_ != 0; }
    ResourceHandle VoiceOverSound() const { return voiceSound_; }

private:
    std::vector<std::unique_ptr<MenuScreen>> screens_;
    int32_t current_ = -1;
    Str fileName_;
    ControlDataTable* table_ = nullptr;
    MenuHandler handler_;
    Str voiceName_;
    ResourceHandle voiceRes_ = 0, voiceSound_ = 0;
    uint8_t stopOnNavigation_ = 1;
    uint8_t voicePending_ = 0;
    uint32_t voiceDue_ = 0;
};

// Makes the program's menu layer the menus' own.
void InstallMenus();
