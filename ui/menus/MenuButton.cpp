/*
 * Runs a menu button drawn from a strip of frames: mouse events and menu records change state_,
 * and Draw picks the frame from it. A press posts the first click action at once; the other click
 * actions and the handler actions wait for Activate, which is reached from the press when
 * activateOnPress is set, or from a record whose State is 2. The order in which click messages are
 * added therefore matters. Update has to be called regularly, as it repeats a held arrow button
 * and steps the animation.
 */
#include "ui/menus/MenuButton.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "platform/clock.h"

namespace {

GEngine* Engine() {
    return gEngineGlobals->game;
}

// The action takes ownership of the record, so the caller must not delete it or add it twice.
void AddAction(std::vector<MenuAction>& list, uintptr_t receiver, int32_t code, MenuCommand* record) {
    MenuAction action;
    action.receiver = receiver;
    action.code = code;
    action.record.reset(record);
    list.push_back(std::move(action));
}

} // namespace

int32_t StripFrameWidth(ResourceHandle sprite, int32_t& frameCount, int32_t& height, const char* warningFormat) {
    // Keeps the division below from failing on 0, and the caller sees the corrected count too.
    if (frameCount < 1) frameCount = 1;
    GEngine* engine = Engine();
    GameSize size;
    if (engine) engine->GetSpriteSize(sprite, &size);
    height = size.height;
    // A strip 250 wide with 4 frames gives 62; 62 * 4 is 248, so the warning is sent.
    const int32_t width = size.width / frameCount;
    if (engine && width * frameCount != size.width) {
        char name[101] = {};
        engine->GetSpriteName(sprite, name, sizeof name);
        GEngine::Warning(nullptr, warningFormat, name);
    }
    return width;
}

MenuButton::MenuButton(const char* spriteName, const plat::Point& position, int32_t frameCount, const char* clickSound,
                       int32_t arrowMode)
    : UIElement(position) {
    // Mode 2 decides by the sprite's name, mode 1 makes the button an arrow and other values do
    // not.
    if (arrowMode == 2) {
        std::string lower(spriteName ? spriteName : "");
        lower.resize(std::min<size_t>(lower.size(), 299));
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        arrow_ = lower.find("arrow") != std::string::npos || lower.find("_arr") != std::string::npos;
    } else {
        arrow_ = arrowMode == 1;
    }
    GEngine* engine = Engine();
    if (!engine) return;
    sprite_ = engine->FindOrCreateSprite(spriteName, false);
    GameSize size;
    engine->GetSpriteSize(sprite_, &size);
    frameWidth_ = StripFrameWidth(sprite_, frameCount, frameHeight_, "MenuButton sprite '%s' width is incorrect");
    if (frameCount >= 5 && frameWidth_ > 0) {
        animationMode_ = 2;
        // The first four frames show states 0 to 3, and the rest are the animation: a strip 600
        // wide with 6 frames has frames of 100 and leaves 2.
        animationFrames_ = size.width / frameWidth_ - 4;
    }
    engine->SetSpriteColorKey(sprite_, true);
    clickSoundName_.Assign(clickSound);
    if (clickSound && !StrEqualNoCase(clickSound, "None") && !arrow_) {
        clickSoundRes_ = engine->FindOrCreateSoundRes(clickSound, true);
        clickSoundInstance_ = engine->FindOrCreateSound(clickSoundRes_, clickSound);
    }
    rolloverRes_ = engine->FindOrCreateSoundRes("Rollover", true);
    rolloverInstance_ = engine->FindOrCreateSound(rolloverRes_, "Flyby_Sound");
}

MenuButton::~MenuButton() = default;

void MenuButton::AddClickMessage(const RegisteredObject* receiver, int32_t code, MenuCommand* record) {
    AddAction(click_, MenuHandle(receiver), code, record);
}
void MenuButton::AddClickMessage(uintptr_t receiver, int32_t code, MenuCommand* record) {
    AddAction(click_, receiver, code, record);
}
void MenuButton::AddHoverMessage(const RegisteredObject* receiver, int32_t code, MenuCommand* record) {
    AddAction(hover_, MenuHandle(receiver), code, record);
}
void MenuButton::AddHandlerMessage(const RegisteredObject* receiver, int32_t code, MenuCommand* record) {
    AddAction(handler_, MenuHandle(receiver), code, record);
}
void MenuButton::AddHandlerMessage(uintptr_t receiver, int32_t code, MenuCommand* record) {
    AddAction(handler_, receiver, code, record);
}

bool MenuButton::HitTest(const plat::Point& point) const {
    GEngine* engine = Engine();
    if (!engine || frameWidth_ <= 0) return false;
    const plat::Point local{point.x - x_, point.y - y_};
    // The sprite is the whole strip, so without this width check a point over a later frame could
    // count as a hit.
    return local.x < frameWidth_ && engine->SpriteHitTest(sprite_, local);
}

int32_t MenuButton::OnLButtonDown(const plat::Point* point) {
    if (!visible_ || !point || !HitTest(*point)) return 0;
    if (clickSoundInstance_) Engine()->PlaySound(clickSoundInstance_, 0, nullptr);
    if (!click_.empty()) click_.front().Post();
    pressed_ = 1;
    repeatTime_ = plat::timeGetTime();
    if (activateOnPress) Activate();
    return 1;
}

int32_t MenuButton::OnMouseMove(const plat::Point* point) {
    if (!visible_ || !point) return 0;
    if (HitTest(*point)) {
        if (state_ == 0) {
            if (rolloverInstance_) Engine()->PlaySound(rolloverInstance_, 0, nullptr);
            state_ = 1;
        }
        // Posted on each move over the button, unlike the sound, which plays when state 0 is left.
        for (const MenuAction& a : hover_)
            a.Post();
    } else if (state_ != 4) {
        state_ = 0;
    }
    return 0;
}

int32_t MenuButton::OnLButtonUp(const plat::Point* point) {
    int32_t taken = 0;
    if (visible_ && point && HitTest(*point) && animationMode_ == 0) {
        state_ = 0;
        taken = 1;
    }
    // Cleared wherever the release lands, so that an arrow stops repeating even when the mouse has
    // left it.
    pressed_ = 0;
    return taken;
}

void MenuButton::Activate() {
    // Starts at 1 because the press has already posted the first action; an Activate that comes
    // from a record does not post that one.
    for (size_t i = 1; i < click_.size(); ++i)
        click_[i].Post();
    for (const MenuAction& a : handler_)
        a.Post();
    if (animationMode_ == 0) {
        state_ = 2;
    } else if (state_ != 4) {
        state_ = 4;
        animationTime_ = plat::timeGetTime();
        animationFrame_ = 0;
    }
}

void MenuButton::HandleMessage(uint32_t, uintptr_t argument1, uintptr_t) {
    const MenuCommand* record = MenuRecordOf(argument1);
    if (!record) return;
    // 5 leaves the state as it is. Action is applied after State, so a record with State 1 and
    // Action 8 ends in state 0.
    if (record->State != 5) {
        if (record->State == 2)
            Activate();
        else
            state_ = record->State;
    }
    if (record->Action == 6) {
        enabled_ = 1;
        visible_ = 1;
    } else if (record->Action == 7) {
        enabled_ = 0;
        visible_ = 0;
    } else if (record->Action == 8 && state_ != 3) {
        state_ = 0;
    }
}

void MenuButton::Update() {
    const uint32_t now = plat::timeGetTime();
    if (state_ == 4) {
        // Unsigned differences keep the timing right across the clock's wrap.
        if (now - animationTime_ > kAnimationMs) {
            if (++animationFrame_ >= animationFrames_) animationFrame_ = 0;
            animationTime_ = now;
        }
    } else if (state_ == 2 && pressed_ && arrow_) {
        if (now - repeatTime_ > kRepeatMs) {
            repeatTime_ = now;
            if (clickSoundInstance_) Engine()->PlaySound(clickSoundInstance_, 0, nullptr);
            // A repeat posts the first click action alone; the ones that Activate posts are not
            // run again.
            if (!click_.empty()) click_.front().Post();
        }
    }
}

void MenuButton::Hide() {
    if (!enabled_) return;
    visible_ = 0;
    pressed_ = 0;
}

void MenuButton::Show() {
    // Hide leaves enabled_ set, so Show can undo it; after Action 7 the button stays hidden until
    // Action 6.
    if (enabled_) visible_ = 1;
}

void MenuButton::Draw() {
    GEngine* engine = Engine();
    if (!visible_ || !engine || frameWidth_ <= 0) return;
    int32_t frame = 0;
    if (state_ >= 0 && state_ <= 3)
        frame = state_;
    else if (state_ == 4)
        frame = 4 + animationFrame_;
    // In state 4 with animationFrame_ 1 and frames 100 wide, frame is 5 and the source runs from
    // 500 to 600.
    const plat::Rect source{frameWidth_ * frame, 0, frameWidth_ * (frame + 1), frameHeight_};
    const plat::Point at{x_, y_};
    engine->BlitSprite(engine->screenSprite, sprite_, &at, &source);
}
