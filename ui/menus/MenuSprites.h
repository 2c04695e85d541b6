#pragma once
// The picture controls of a menu screen: a fixed sprite strip that animates,
// a sprite chosen by a menu variable, one frame of a strip chosen by a menu
// variable, and a filled, optionally translucent box. Hide does nothing:
// a hidden screen simply does not draw them.
#include <cstdint>

#include "engine/GResource.h"
#include "game/data/Str.h"
#include "game/data/UIElement.h"
#include "ui/menus/MenuEntries.h"

class MenuSprite : public UIElement {
public:
    static constexpr uint32_t kFrameMs = 201;
    MenuSprite(const char* spriteName, const plat::Point& position, int32_t frameCount);
    void Update() override;
    void Hide() override {}
    void Show() override { visible_ = 1; }
    void Draw() override;
    int32_t CurrentFrame() const { return currentFrame_; }
    int32_t FrameWidth() const { return frameWidth_; }

private:
    int32_t frameWidth_ = 0, frameHeight_ = 0;
    ResourceHandle sprite_ = 0;
    int32_t currentFrame_ = 0, frameCount_ = 1;
    uint32_t lastFrameTime_ = 0;
    bool started_ = false;
    Str spriteName_;
};

class MenuVariableSprite : public UIElement {
public:
    MenuVariableSprite(const plat::Point& position, const char* subject, const char* attribute);
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    void Update() override;
    void Hide() override {}
    void Show() override;
    void Draw() override;
    ResourceHandle Sprite() const { return sprite_; }

private:
    void Reload();
    Str subject_, attribute_;
    int32_t frameWidth_ = 0, frameHeight_ = 0;
    ResourceHandle sprite_ = 0;
    int32_t currentFrame_ = 0, frameCount_ = 0;
    uint32_t lastFrameTime_ = 0;
    bool started_ = false;
};

class MenuVariableFrameSprite : public UIElement {
public:
    MenuVariableFrameSprite(const char* spriteName, const plat::Point& position, int32_t frameCount,
                            const char* subject, const char* attribute);
    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    void Hide() override {}
    void Show() override;
    void Draw() override;
    int32_t CurrentFrame() const { return currentFrame_; }

private:
    void ReadFrame();
    Str subject_, attribute_;
    int32_t frameWidth_ = 0, frameHeight_ = 0;
    ResourceHandle sprite_ = 0;
    int32_t currentFrame_ = 0, frameCount_ = 1;
    Str spriteName_;
};

class MenuTransparentBox : public UIElement {
public:
    MenuTransparentBox(uint32_t colour, const MenuBox& box, float translucency);
    void Hide() override {}
    void Show() override { visible_ = 1; }
    void Draw() override;

private:
    uint32_t colour_;
    MenuBox box_;
    float translucency_;
};

// Blits frame f of a strip at the point on the screen sprite.
void DrawStripFrame(ResourceHandle sprite, int32_t frame, int32_t frameWidth, int32_t frameHeight,
                    const plat::Point& at);
