/*
 * Draws the picture controls of a menu screen: sprite strips holding equal frames side by side,
 * and a filled box. The strip controls measure a frame when their sprite is obtained, keep a
 * current frame index, and blit through one shared helper. That index moves either by time in
 * Update or by a menu variable read on Show and on a command with action 5. The engine pointer is
 * fetched from the globals at each use, so controls can be built without one and then draw
 * nothing.
 */
#include "ui/menus/MenuSprites.h"

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "platform/clock.h"
#include "ui/menus/MenuButton.h"
#include "ui/menus/MenuMessages.h"
#include "ui/menus/MenuVariables.h"

namespace {
constexpr const char* kWidthWarning = "MenuSprite sprite '%s' width is incorrect";

// The first update after construction advances at once; then one step per 201 ms.
bool StepDue(bool& started, uint32_t& last) {
    // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond clock:
    // last 0xFFFFFFF0 and now 0x10 give 32.
    const uint32_t now = plat::timeGetTime();
    if (started && now - last < MenuSprite::kFrameMs) return false;
    started = true;
    // The next step counts from this update, so a late update moves one frame and never catches
    // up: a gap of 450 ms is still one step.
    last = now;
    return true;
}
} // namespace

// Frame 2 of a strip with 64-pixel frames is cut from columns 128 up to 192. A zero frame width
// means the strip was never measured, and nothing is drawn.
void DrawStripFrame(ResourceHandle sprite, int32_t frame, int32_t frameWidth, int32_t frameHeight,
                    const plat::Point& at) {
    GEngine* engine = gEngineGlobals->game;
    if (!engine || !sprite || frameWidth <= 0) return;
    const plat::Rect source{frame * frameWidth, 0, (frame + 1) * frameWidth, frameHeight};
    engine->BlitSprite(engine->screenSprite, sprite, &at, &source);
}

MenuSprite::MenuSprite(const char* spriteName, const plat::Point& position, int32_t frameCount)
    : UIElement(position), frameCount_(frameCount), spriteName_(spriteName) {
    if (GEngine* engine = gEngineGlobals->game) {
        sprite_ = engine->FindOrCreateSprite(spriteName, false);
        frameWidth_ = StripFrameWidth(sprite_, frameCount_, frameHeight_, kWidthWarning);
    }
    if (frameCount_ < 1) frameCount_ = 1;
}

void MenuSprite::Update() {
    if (!StepDue(started_, lastFrameTime_)) return;
    if (++currentFrame_ >= frameCount_) currentFrame_ = 0;
}

void MenuSprite::Draw() {
    GEngine* engine = gEngineGlobals->game;
    if (!visible_ || !engine) return;
    if (!sprite_) sprite_ = engine->FindOrCreateSprite(spriteName_.Text(), false);
    DrawStripFrame(sprite_, currentFrame_, frameWidth_, frameHeight_, {x_, y_});
}

MenuVariableSprite::MenuVariableSprite(const plat::Point& position, const char* subject, const char* attribute)
    : UIElement(position), subject_(subject), attribute_(attribute) {}

void MenuVariableSprite::Reload() {
    frameCount_ = 1;
    sprite_ = TheMenuVariables().GetVariableSprite(subject_.Text(), attribute_.Text());
    // With no sprite the old frame size stays behind, which is harmless because the strip helper
    // refuses a zero handle.
    if (!sprite_) return;
    frameWidth_ = StripFrameWidth(sprite_, frameCount_, frameHeight_, kWidthWarning);
    // A frame index past the new strip's count restarts at 0; one still in range is kept, so a
    // refresh does not restart the animation.
    if (currentFrame_ >= frameCount_) currentFrame_ = 0;
}

void MenuVariableSprite::HandleMessage(uint32_t, uintptr_t argument1, uintptr_t) {
    const MenuCommand* record = MenuRecordOf(argument1);
    // Action 5 makes the control read its variable again; the message code is not looked at.
    if (record && record->Action == 5) Reload();
}

void MenuVariableSprite::Update() {
    // The sprite is tested first so that the step timer does not start while there is nothing to
    // animate.
    if (!sprite_ || !StepDue(started_, lastFrameTime_)) return;
    if (++currentFrame_ >= frameCount_) currentFrame_ = 0;
}

void MenuVariableSprite::Show() {
    // Reloading comes before the control turns visible, so the first draw already shows the
    // variable's present value.
    Reload();
    visible_ = 1;
}

void MenuVariableSprite::Draw() {
    if (visible_) DrawStripFrame(sprite_, currentFrame_, frameWidth_, frameHeight_, {x_, y_});
}

MenuVariableFrameSprite::MenuVariableFrameSprite(const char* spriteName, const plat::Point& position,
                                                 int32_t frameCount, const char* subject, const char* attribute)
    : UIElement(position), subject_(subject), attribute_(attribute), frameCount_(frameCount), spriteName_(spriteName) {
    if (GEngine* engine = gEngineGlobals->game) {
        sprite_ = engine->FindOrCreateSprite(spriteName, false);
        frameWidth_ = StripFrameWidth(sprite_, frameCount_, frameHeight_, kWidthWarning);
    }
    if (frameCount_ < 1) frameCount_ = 1;
}

void MenuVariableFrameSprite::ReadFrame() {
    currentFrame_ = TheMenuVariables().GetVariableFrame(subject_.Text(), attribute_.Text());
    // Variable frames stay inside the strip.
    if (currentFrame_ >= frameCount_) currentFrame_ = frameCount_ - 1;
    // In a strip of 4 frames a variable value of 7 gives frame 3, and -1 gives frame 0.
    if (currentFrame_ < 0) currentFrame_ = 0;
}

void MenuVariableFrameSprite::HandleMessage(uint32_t, uintptr_t argument1, uintptr_t) {
    const MenuCommand* record = MenuRecordOf(argument1);
    if (record && record->Action == 5) ReadFrame();
}

void MenuVariableFrameSprite::Show() {
    ReadFrame();
    visible_ = 1;
}

void MenuVariableFrameSprite::Draw() {
    if (visible_) DrawStripFrame(sprite_, currentFrame_, frameWidth_, frameHeight_, {x_, y_});
}

MenuTransparentBox::MenuTransparentBox(uint32_t colour, const MenuBox& box, float translucency)
    : colour_(colour), box_(box), translucency_(translucency) {}

// A menu colour of 0x00102030 reaches the fill as 0x302010. The box is used as screen coordinates;
// no control position is added.
void MenuTransparentBox::Draw() {
    GEngine* engine = gEngineGlobals->game;
    if (!visible_ || !engine) return;
    // The menu file's colours are 0x00BBGGRR; the fill takes 0xRRGGBB.
    const uint32_t rgb = ((colour_ & 0xFF) << 16) | (colour_ & 0xFF00) | ((colour_ >> 16) & 0xFF);
    const plat::Rect rect{box_.left, box_.top, box_.right, box_.bottom};
    engine->FillSprite(engine->screenSprite, rgb, &rect, translucency_);
}
