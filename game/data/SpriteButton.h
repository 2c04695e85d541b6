#pragma once
// A push button of two sprites: it posts its message when released over itself
// after being pressed there.
#include <memory>

#include "engine/GResource.h"
#include "engine/GameMessage.h"
#include "game/data/UIElement.h"

class SpriteButton : public UIElement {
public:
    // Takes the message (may be null).
    SpriteButton(const plat::Point& position, ResourceHandle normal, ResourceHandle pressed, GameMessage* message);
    ~SpriteButton() override;

    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    void SetPosition(const plat::Point* point) override;
    void Draw() override;
    virtual void UnloadSprites();

    bool IsPressed() const { return pressed_ != 0; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }

private:
    bool HoldsCapture() const;
    bool Hits(const plat::Point* point) const;

    ResourceHandle normal_;
    ResourceHandle pressed_sprite_;
    uint32_t pressed_ = 0;
    std::unique_ptr<GameMessage> message_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};
