#pragma once
// Movies on menu screens: a fixed looping movie, a movie chosen by the menu
// variables that asks for the next when it ends (the debrief's medal movies
// with their spoken citations), and a voice-over line asked of the menu
// layer when its screen is shown.
#include <cstdint>

#include "engine/GResource.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"
#include "ui/menus/MenuMessages.h"

class MenuMovie : public UIElement {
public:
    MenuMovie(const plat::Point& position, const char* movie);
    ~MenuMovie() override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Update() override;
    void Hide() override;
    void Show() override;
    void Draw() override;
    void Stop();
    void Skip();
    bool IsStopped() const { return stopped_ != 0; }
    ResourceHandle Movie() const { return movie_; }

private:
    ResourceHandle movie_ = 0;
    uint32_t stopped_ = 0;
};

class MenuVariableMovie : public UIElement {
public:
    MenuVariableMovie(const plat::Point& position, const char* subject, const char* attribute);
    ~MenuVariableMovie() override;
    void SetEndAction(uintptr_t target, int32_t code, MenuCommand* record);
    void SetEndAction2(uintptr_t target, int32_t code, MenuCommand* record);
    void SetMovie(const char* name);

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnKeyDown(uint32_t key, uint32_t flags) override;
    void Update() override;
    void Hide() override;
    void Show() override;
    void Draw() override;
    void Stop();
    void Skip();

    ResourceHandle Movie() const { return movie_; }
    ResourceHandle Sound() const { return sound_; }

private:
    void Start();
    Str subject_, attribute_;
    ResourceHandle movie_ = 0, sound_ = 0;
    MenuAction end1_, end2_;
};

class MenuVoiceOver : public UIElement {
public:
    MenuVoiceOver(const char* subject, const char* attribute, uint8_t stopOnNavigation, int32_t delay);
    void SetTarget(uintptr_t target) {
        if (!target_) target_ = target;
    }
    void Hide() override {}
    void Show() override;

private:
    Str subject_, attribute_;
    uint8_t stopOnNavigation_;
    int32_t delay_;
    uintptr_t target_ = 0;
};
