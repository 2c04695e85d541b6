#pragma once
// The clickable image of the front end: a strip of frames picked by the
// button's state, a rollover and a click sound, and three lists of menu
// commands posted on hover, on press and on activation.
#include <cstdint>
#include <vector>

#include "engine/GResource.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"
#include "ui/menus/MenuMessages.h"

class MenuButton : public UIElement {
public:
    static constexpr uint32_t kAnimationMs = 200;
    static constexpr uint32_t kRepeatMs = 150;

    // arrowMode 0 no, 1 yes, 2 when the sprite's name holds "arrow" or "_arr".
    MenuButton(const char* spriteName, const plat::Point& position, int32_t frameCount, const char* clickSound,
               int32_t arrowMode);
    ~MenuButton() override;

    // The button owns the records from here on.
    void AddClickMessage(const RegisteredObject* receiver, int32_t code, MenuCommand* record);
    void AddHoverMessage(const RegisteredObject* receiver, int32_t code, MenuCommand* record);
    void AddHandlerMessage(const RegisteredObject* receiver, int32_t code, MenuCommand* record);
    void AddClickMessage(uintptr_t receiver, int32_t code, MenuCommand* record);
    void AddHandlerMessage(uintptr_t receiver, int32_t code, MenuCommand* record);

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    void Update() override;
    void Hide() override;
    void Show() override;
    void Draw() override;

    void Activate();
    bool HitTest(const plat::Point& point) const;

    int32_t FrameWidth() const { return frameWidth_; }
    int32_t FrameHeight() const { return frameHeight_; }
    int32_t State() const { return state_; }
    int32_t AnimationFrame() const { return animationFrame_; }
    bool IsArrow() const { return arrow_ != 0; }
    bool IsEnabled() const { return enabled_ != 0; }
    bool HasClickSound() const { return clickSoundInstance_ != 0; }
    uint32_t activateOnPress = 0;

private:
    int32_t frameWidth_ = 0, frameHeight_ = 0;
    int32_t state_ = 0;
    int32_t animationMode_ = 0;
    ResourceHandle sprite_ = 0;
    std::vector<MenuAction> click_, hover_, handler_;
    int32_t animationFrame_ = 0, animationFrames_ = 0;
    uint32_t animationTime_ = 0, repeatTime_ = 0;
    uint8_t enabled_ = 1;
    Str clickSoundName_;
    ResourceHandle clickSoundRes_ = 0, clickSoundInstance_ = 0;
    ResourceHandle rolloverRes_ = 0, rolloverInstance_ = 0;
    int32_t arrow_ = 0;
    uint8_t pressed_ = 0;
};

// The frame width of a strip, and the warning when the frames do not fill it;
// a count below 1 counts as 1.
int32_t StripFrameWidth(ResourceHandle sprite, int32_t& frameCount, int32_t& height, const char* warningFormat);
