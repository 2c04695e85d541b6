#pragma once
// One element of the in-mission HUD, under a fixed id by which the rest of
// the HUD finds it. It sits at one of ten screen anchors plus an offset; the
// root hands it the player's view each frame, updates and draws it, passes it
// keys and game buttons, and collects the screen quads it wants drawn over
// the picture.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/data/UIElement.h"

class GameEntity;
class GPolySprite;
class HudRoot;

// Screen anchors: 0 top centre, 1 top right, 2 right middle, 3 bottom right,
// 4 bottom centre, 5 bottom left, 6 left middle, 7 top left, 8 centre, 9 the
// corner (0, 0). Corners and edges keep 10 pixels off the screen's border.
inline constexpr int32_t kAnchorCentre = 8;
inline constexpr int32_t kAnchorOrigin = 9;
plat::Point HudAnchorPoint(int32_t anchor, int32_t screenWidth, int32_t screenHeight);

class HudElement : public UIElement {
public:
    // Anchored at the centre, laid out once and visible.
    HudElement(HudRoot& root, int32_t id, int32_t offsetX = 0, int32_t offsetY = 0);

    int32_t ElementId() const { return id_; }
    HudRoot& Root() const { return root_; }
    int32_t Anchor() const { return anchor_; }
    void SetAnchor(int32_t anchor) { anchor_ = anchor; }
    int32_t OffsetX() const { return offsetX_; }
    int32_t OffsetY() const { return offsetY_; }
    void SetOffset(int32_t x, int32_t y) {
        offsetX_ = x;
        offsetY_ = y;
    }

    // Moves the element to its anchor point plus its offset.
    virtual void UpdateLayout();
    // 1 when the element used the button; the root hands every button to every element.
    virtual int32_t OnGameButton(int32_t /*button*/, int32_t /*state*/) { return 0; }
    // The player's view of this frame: the room that holds the eye (null for
    // none), the eye, the aim angles and the aim, use and exit flags (0 or 1).
    virtual void UpdateView(GameEntity* /*room*/, const GVector& /*eye*/, float /*heading*/, float /*pitch*/,
                            int32_t /*aim*/, int32_t /*use*/, int32_t /*exit*/) {}
    virtual int32_t AfterViewUpdate() { return 0; }
    // Quads drawn over the picture, at most room of them; their number.
    virtual int32_t GetRenderObjects(GPolySprite** /*out*/, int32_t /*room*/) { return 0; }
    // After the preferences changed.
    virtual void Refresh() {}
    void OnPreferencesChanged() override { Refresh(); }
    int32_t Reserved(uintptr_t, uintptr_t) override { return 0; }

protected:
    // The screen size the anchors are computed on.
    static int32_t ScreenWidth();
    static int32_t ScreenHeight();

    int32_t offsetX_;
    int32_t offsetY_;
    int32_t anchor_ = kAnchorCentre;

private:
    HudRoot& root_;
    int32_t id_;
};
