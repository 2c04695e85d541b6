#pragma once
// One element of the in-mission HUD, under a fixed id by which the rest of
// the HUD finds it. The root hands it the player's view each frame, updates
// and draws it, and passes it keys and game buttons.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/data/UIElement.h"

class GameEntity;
class GRenderable;
class HudRoot;

class HudElement : public UIElement {
public:
    HudElement(HudRoot& root, int32_t id) : root_(root), id_(id) { visible_ = 1; }

    int32_t ElementId() const { return id_; }
    HudRoot& Root() const { return root_; }

    // The player's view of this frame: the room that holds the eye (null for
    // none), the eye, the aim angles and the aim, use and exit flags.
    virtual void UpdateView(GameEntity* /*room*/, const GVector& /*eye*/, float /*heading*/, float /*pitch*/,
                            int32_t /*aim*/, int32_t /*use*/, int32_t /*exit*/) {}
    virtual void AfterViewUpdate() {}
    virtual void Refresh() {}
    virtual void UpdateLayout() {}
    // 1 when the element used the button.
    virtual int32_t OnGameButton(int32_t /*button*/, int32_t /*state*/) { return 0; }
    // Objects drawn over the picture, at most room of them; their number.
    virtual int32_t GetRenderObjects(GRenderable** /*out*/, int32_t /*room*/) { return 0; }

private:
    HudRoot& root_;
    int32_t id_;
};
