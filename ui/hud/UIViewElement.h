#pragma once
// A view of the world: points the engine's camera and renders the client
// game's world. The HUD's main view (element 0) covers the screen and owns
// the screen effects (flashes, tints and the fade to black) that other
// elements start on it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/GPolySprite.h"
#include "platform/types.h"
#include "ui/hud/HudElement.h"


// One running screen effect. Kinds: 1 flash, 2 red flash, 3 short red flash,
// 4 hit, 5 fade to black; 0 finished (dropped at the next update).
struct ScreenEffect {
    ScreenEffect(int32_t kind, int32_t amount, float now, bool software);

    // Advances to the game time; false once the effect has finished.
    void Advance(float now);

    int32_t kind = 0;
    float rate = 0.0f;
    float value = 1.0f;
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float startTime = 0.0f;
    float amount = 0.0f;
    // The full-screen quad's colour (0xAARRGGBB) while one is wanted this frame.
    bool quadSet = false;
    uint32_t quadColour = 0;
    GPolySprite quad{""};
};

class UIViewElement : public HudElement {
public:
    // The main view renders into the application's 3-D viewport and ignores the rectangle.
    // The overlay sprite (none for null) is blitted at its position over each cleared frame.
    UIViewElement(HudRoot& root, int32_t id, const plat::Rect& viewport, bool mainView,
                  const char* overlaySprite = nullptr, const plat::Point* overlayAt = nullptr);

    void Update() override;
    void Draw() override {}
    int32_t OnGameButton(int32_t button, int32_t state) override;
    // The quads of the effects set this frame, while visible.
    int32_t GetRenderObjects(GPolySprite** out, int32_t room) override;

    // Starts a screen effect; amount in the 16-bit range.
    void AddEffect(int32_t kind, int32_t amount);
    // One frame of the world from the eye towards the target.
    void RenderView(const GVector& eye, const GVector& target, float roll);

    // Sets the engine's colour scale from the effects, and each effect's quad.
    void ApplyEffects();

    const GVector& Eye() const { return eye_; }
    const GVector& Target() const { return target_; }
    const GVector& Direction() const { return direction_; }
    const std::vector<std::unique_ptr<ScreenEffect>>& Effects() const { return effects_; }

    // For the camera views.
    virtual void GetAimPoint(int32_t& /*x*/, int32_t& /*y*/) {}
    virtual void GetCentrePoint(int32_t& /*x*/, int32_t& /*y*/) {}
    virtual uint8_t IsAiming() { return 0; }
    virtual void SetAimHeading(float) {}
    virtual void SetAimPitch(float) {}

protected:
    // A camera viewport's rectangle (the main view ignores it).
    void SetViewportRect(const plat::Rect& rect) { viewport_ = rect; }
    const plat::Rect& ViewportRect() const { return viewport_; }

private:
    GVector eye_{0, 0, 0};
    GVector target_{0, 0, 1};
    GVector direction_{0, 0, 1};
    plat::Rect viewport_{};
    ResourceHandle overlay_ = 0;
    plat::Point overlayAt_{};
    bool mainView_;
    std::vector<std::unique_ptr<ScreenEffect>> effects_;
};
