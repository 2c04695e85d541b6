/*
 * Draws pictures of the world from an officer's eyes or from the wand's head. The base class
 * places four frame sprites and the viewport, holds the reticle, and renders from eye_ towards
 * target_. The derived classes fill those two points in Update, one by easing after an officer's
 * aim, the other by reaching ahead of the player's eye, so Draw shows what the last Update left
 * there. AfterViewUpdate turns the cursor's offset into reticle or head movement and centres the
 * cursor again. While the wand view is visible, Select closes a helmet camera instead of opening
 * it, and reopen_ remembers to bring it back.
 */
#include "ui/hud/UICameraView.h"

#include <algorithm>
#include <cmath>

#include "engine/GEngine.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"
#include "game/characters/CharInventory.h"
#include "game/data/GameFont.h"
#include "game/data/Random.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIViewControl.h"

namespace {

constexpr float kPiF = 3.14159265f;
constexpr float kTwoPi = 2.0f * kPiF;
constexpr int32_t kMargin = 10;
constexpr int32_t kButtonFire = 0;
constexpr int32_t kButtonRemoteView = 34;
constexpr int32_t kWandView = 23;
constexpr int32_t kFirstCamera = 25;
constexpr int32_t kLastCamera = 34;
constexpr float kMaxTurn = 0.1f; // radians a frame
constexpr int32_t kConsciousHealth = 15;
constexpr float kStaticInterval = 0.1f;
constexpr int32_t kBar = 20;
constexpr uint32_t kTransparent = 0xff00ff;
// Serves both as the size of the name sprite and as the area filled and written on it.
const plat::Rect kNameBox{0, 0, 130, 20};
constexpr float kWandReach = 50.0f;
constexpr float kWandBackOff = 4.0f;
constexpr uint32_t kWandTraceMask = 0x1310088;

ResourceHandle KeyedSprite(GEngine* engine, const char* name) {
    if (!engine) return 0;
    const ResourceHandle sprite = engine->FindOrCreateSprite(name, false);
    if (sprite) engine->SetSpriteColorKey(sprite, true);
    return sprite;
}

// A missing engine or sprite measures 0 by 0, so the layout sums still work without the pictures.
GameSize SizeOf(GEngine* engine, ResourceHandle sprite) {
    GameSize size{0, 0};
    if (engine && sprite) engine->GetSpriteSize(sprite, &size);
    return size;
}

// Into (-pi, pi].
float Wrapped(float a) {
    // fmod leaves a value between minus and plus two pi, so one correction is enough: 3.5 becomes
    // about -2.783.
    a = std::fmod(a, kTwoPi);
    if (a <= -kPiF) a += kTwoPi;
    if (a > kPiF) a -= kTwoPi;
    return a;
}

// Kept within plus or minus two pi.
float WithinTurn(float a) {
    // Unlike Wrapped this does not choose the shorter way round: -4 stays -4. Differences between
    // two headings must go through Wrapped.
    return std::fmod(a, kTwoPi);
}

float Limited(float a, float limit) {
    return std::clamp(a, -limit, limit);
}

// The point one unit ahead of the eye for a heading and pitch.
GVector Ahead(const GVector& eye, float heading, float pitch) {
    // Heading 0 looks along +z and a quarter turn along +x. Positive pitch looks down, since y
    // falls as the pitch grows.
    return {eye.x + std::cos(pitch) * std::sin(heading), eye.y - std::sin(pitch),
            eye.z + std::cos(pitch) * std::cos(heading)};
}

bool PlayerDown(const HudRoot& root) {
    return root.PlayerIsDown();
}

} // namespace

// ---- UICameraView ----

UICameraView::UICameraView(HudRoot& root, int32_t id, uint32_t viewerBits)
    : UIViewElement(root, id, plat::Rect{0, 0, 0, 0}, false), viewerBits_(viewerBits) {
    GEngine* engine = TheHudGame().Resources();
    reticleSprite_ = KeyedSprite(engine, "UI_CAMERA_RETICLE");
    const GameSize size = SizeOf(engine, reticleSprite_);
    reticleWidth_ = size.width;
    reticleHeight_ = size.height;
    UICameraView::Refresh();
    UICameraView::UpdateLayout();
    reticle_ = centre_;
    UIElement::Hide();
}

// An id outside 0 to 31 has no bit, because the shift would not be defined for it. Id 3 gives 8.
uint32_t UICameraView::PlayerBit() const {
    const int32_t id = Root().Player().GetCharID();
    return id >= 0 && id < 32 ? 1u << id : 0u;
}

void UICameraView::Update() {
    UIViewElement::Update();
}

void UICameraView::Refresh() {
    HudGame& game = TheHudGame();
    sensitivityX_ = game.MouseSensitivity();
    // Inverting the mouse is just a change of sign here, so the code that uses the vertical
    // sensitivity needs no case for it.
    sensitivityY_ = game.InvertMouse() ? -sensitivityX_ : sensitivityX_;
}

void UICameraView::Hide() {
    // The next opening starts with the reticle in the middle again.
    reticle_ = centre_;
    UIElement::Hide();
}

void UICameraView::UpdateLayout() {
    HudGame& game = TheHudGame();
    // Full screen has no frame, so the sprites, their positions and the centre keep their earlier
    // values.
    if (fullScreen_) {
        SetViewportRect({0, 0, game.ScreenWidth(), game.ScreenHeight()});
        return;
    }
    GEngine* engine = game.Resources();
    // A screen exactly 800 wide still takes the small set.
    const bool large = game.ScreenWidth() > 800;
    const char* names[4][2] = {{"UI_VPORT_TOP640", "UI_VPORT_TOP1024"},
                               {"UI_VPORT_LEFT640", "UI_VPORT_LEFT1024"},
                               {"UI_VPORT_RIGHT640", "UI_VPORT_RIGHT1024"},
                               {"UI_VPORT_BOTT640", "UI_VPORT_BOTT1024"}};
    GameSize sizes[4];
    for (int32_t i = 0; i < 4; ++i) {
        frames_[i] = KeyedSprite(engine, names[i][large ? 1 : 0]);
        sizes[i] = SizeOf(engine, frames_[i]);
    }
    // The bottom strip's width sets the left edge of the whole frame. With a 1024 wide screen and
    // a strip of 200, x is 1024 - 200 - 10 = 814.
    const int32_t x = game.ScreenWidth() - sizes[3].width - kMargin;
    const int32_t topH = sizes[0].height, leftW = sizes[1].width, leftH = sizes[1].height;
    framePos_[0] = {x, kMargin};
    framePos_[1] = {x, kMargin + topH};
    // Lines up the right strip's outer edge with the right end of the bottom strip.
    framePos_[2] = {x + sizes[3].width - sizes[2].width, kMargin + topH};
    framePos_[3] = {x, kMargin + topH + leftH};
    const plat::Point& left = framePos_[1];
    const plat::Point& right = framePos_[2];
    const plat::Point& bottom = framePos_[3];
    // The middle lies between the left edges of the side strips: 814 and 1004 give 190 / 2 + 814 =
    // 909.
    centre_ = {(right.x - left.x) / 2 + left.x, (bottom.y - kMargin) / 2 + kMargin};
    reticle_ = centre_;
    innerWidth_ = right.x - left.x - leftW;
    innerHeight_ = bottom.y - kMargin - topH;
    SetViewportRect({left.x + leftW, kMargin + topH, right.x + 1, bottom.y + 1});
}

void UICameraView::MoveReticle(float dx, float dy) {
    const int32_t left = framePos_[1].x, right = framePos_[2].x;
    const int32_t top = framePos_[0].y, bottom = framePos_[3].y;
    // Rounds to the nearest pixel with halves away from zero, so 2.5 moves 3 and 0.4 moves
    // nothing.
    int32_t x = reticle_.x + static_cast<int32_t>(std::lround(dx));
    int32_t y = reticle_.y + static_cast<int32_t>(std::lround(dy));
    if (x <= left) x = left + 1;
    if (x >= right) x = right - 1;
    if (y <= top) y = top + 1;
    if (y >= bottom) y = bottom - 1;
    reticle_ = {x, y};
}

void UICameraView::Draw() {
    if (!IsVisible()) return;
    HudGame& game = TheHudGame();
    game.SetDebugLines(nullptr, 0);
    GEngine* engine = game.Engine();
    if (fullScreen_) {
        if (engine) {
            // Full screen moves the listener to the officer's eye as well, so sound matches the
            // picture. The small picture leaves the listener alone.
            float yaw = 0, pitch = 0;
            DirectionToAngles({target_.x - eye_.x, target_.y - eye_.y, target_.z - eye_.z}, yaw, pitch);
            engine->SetListener(eye_, GVector{pitch, yaw, 0}, 0);
        }
        // An unconscious officer gives no picture in full screen, but the black bars below are
        // still drawn.
        if (Root().ViewedOfficerConscious()) {
            // The viewer bit belongs to the engine as a whole, so it is switched for this one
            // render and set back to the player's straight after.
            game.SetViewerBit(viewerBits_);
            RenderView(eye_, target_, 0.0f);
            game.SetViewerBit(PlayerBit());
        }
        if (engine) {
            const int32_t w = game.ScreenWidth(), h = game.ScreenHeight();
            // The corners are covered twice. On a 1024 by 768 screen the right bar runs from x
            // 1004 to 1024.
            const plat::Rect bars[4] = {{0, 0, kBar, h}, {0, 0, w, kBar}, {w - kBar, 0, w, h}, {0, h - kBar, w, h}};
            engine->FillScreenRects(0, bars, 4);
        }
        return;
    }
    if (engine)
        for (int32_t i = 0; i < 4; ++i)
            if (frames_[i]) engine->BlitSprite(engine->screenSprite, frames_[i], &framePos_[i], nullptr);
    game.SetViewerBit(viewerBits_);
    RenderView(eye_, target_, 0.0f);
    game.SetViewerBit(PlayerBit());
    // The reticle goes on after the render so that the picture does not cover it, and its sprite
    // is centred on the aim point.
    if (Root().RemoteCommand() && engine && reticleSprite_) {
        const plat::Point at{reticle_.x - reticleWidth_ / 2, reticle_.y - reticleHeight_ / 2};
        engine->BlitSprite(engine->screenSprite, reticleSprite_, &at, nullptr);
    }
}

// ---- UIOfficerCamera ----

UIOfficerCamera::UIOfficerCamera(HudRoot& root, int32_t id, GameEntity& officer, int32_t gameButton, int32_t other)
    : UICameraView(root, id,
                   officer.GetCharID() >= 0 && officer.GetCharID() < 32 ? 1u << officer.GetCharID() : 0u),
      officer_(&officer), gameButton_(gameButton), other_(other ? 1 : 0) {
    // Loads the font, name sprite and static frames. The base constructor ran the base layout
    // only, because virtual calls do not reach a derived class during construction.
    SetOfficer(officer);
    UIElement::Hide();
}

// The snow's handle lives in this object, so the sound has to stop before the handle is lost.
UIOfficerCamera::~UIOfficerCamera() {
    StopSnow();
}

// Null and elements of other classes are passed over. Inside the class the call needs a leading
// ::, because the member of the same name hides this function.
void StopSnow(HudElement* element) {
    if (auto* camera = dynamic_cast<UIOfficerCamera*>(element)) camera->StopSnow();
}

// A handle of 0 means no snow, so calling this again does nothing.
void UIOfficerCamera::StopSnow() {
    if (!snow_) return;
    TheHudGame().StopSound(snow_);
    snow_ = 0;
}

void UIOfficerCamera::SetOfficer(GameEntity& officer) {
    officer_ = &officer;
    HudGame& game = TheHudGame();
    char font[64];
    std::snprintf(font, sizeof font, "arial_15pt_%s_vest", GetCharacterColorName(&officer));
    nameFont_ = game.GetFont(font);
    GEngine* engine = game.Resources();
    if (engine) {
        // One drawn sprite shared by the cameras (no file of that name).
        int32_t slot = -1;
        // Looks for the shared sprite first, so that the first camera creates it and later ones
        // reuse it.
        nameSprite_ = engine->sprites.FindByName("UI_VPORT_NAME", &slot) ? engine->sprites.HandleOf(slot) : 0;
        if (!nameSprite_) nameSprite_ = engine->CreateSprite("UI_VPORT_NAME", kNameBox.right, kNameBox.bottom);
        if (nameSprite_) {
            engine->FillSprite(nameSprite_, kTransparent, &kNameBox, 1.0f);
            engine->SetSpriteColorKey(nameSprite_, true);
        }
    }
    UpdateLayout();
}

void UIOfficerCamera::UpdateLayout() {
    // Must come first: the name and static positions below are taken from the frame and viewport
    // it sets.
    UICameraView::UpdateLayout();
    HudGame& game = TheHudGame();
    if (fullScreen_) {
        namePos_ = {5, game.ScreenHeight() - 17};
        return;
    }
    GEngine* engine = game.Resources();
    const bool large = game.ScreenWidth() > 800;
    for (int32_t i = 0; i < 3; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, large ? "UI_STATIC_LARGE_%02d" : "UI_STATIC_SMALL_%02d", i + 1);
        statics_[i] = KeyedSprite(engine, name);
    }
    // The name sits over the picture, 17 pixels above the bottom strip.
    namePos_ = {framePos_[1].x + 5, framePos_[3].y - 17};
    staticPos_ = {ViewportRect().left, ViewportRect().top};
    staticFrame_ = 0;
}

void UIOfficerCamera::Show() {
    // Starts from the officer's present aim, so the view does not swing over from the angles of
    // the last opening. Showing an open camera again leaves its angles as they are.
    if (!IsVisible()) {
        if (const Char* c = AsChar(officer_)) c->GetAim(heading_, pitch_);
        Root().SetActiveCamera(this);
    }
    UIElement::Show();
}

void UIOfficerCamera::Hide() {
    if (IsVisible()) {
        StopSnow();
        // Gives up the active place only if it is this camera's own, so another camera that has
        // taken it since keeps it.
        if (Root().ActiveCamera() == this) Root().SetActiveCamera(nullptr);
    }
    UICameraView::Hide();
}

void UIOfficerCamera::Update() {
    if (!IsVisible()) {
        // A camera that gave way to the wand comes back once the wand view is hidden or gone.
        HudElement* wand = Root().FindHudElement(kWandView);
        if ((!wand || !wand->IsVisible()) && reopen_) {
            reopen_ = 0;
            Show();
        }
        // Asks again because Show may just have opened the camera; if so, the update goes on in
        // the same frame.
        if (!IsVisible()) {
            StopSnow();
            return;
        }
    }
    UICameraView::Update();
    Char* c = AsChar(officer_);
    if (!c) return;
    HudGame& game = TheHudGame();
    // Health of 15 already counts as unconscious; 16 is the lowest that does not.
    Root().SetViewedOfficerConscious(c->mHealth.value > kConsciousHealth ? 1 : 0);
    if (c->mHealth.value <= kConsciousHealth && !fullScreen_) {
        // Nearly dead: the picture freezes under static and snow.
        if (!snow_ || !game.IsSoundPlaying(snow_)) snow_ = game.StartSound("APPLIANCE_TVSNOW_LP", true, 100);
        // Leaving here keeps the old eye and target, which is what freezes the picture. The full
        // screen view does not take this way and goes on following the officer.
        return;
    }
    eye_ = c->GetEyePoint();
    float aimHeading = 0, aimPitch = 0;
    c->GetAim(aimHeading, aimPitch);
    // Wrapping the difference turns the short way round. From heading 3.1 to aim -3.1 the
    // difference of -6.2 becomes about 0.083, which is under the limit and is taken whole. A
    // larger one is spread over several frames.
    heading_ = WithinTurn(heading_ + Limited(Wrapped(aimHeading - heading_), kMaxTurn));
    pitch_ = WithinTurn(pitch_ + Limited(Wrapped(aimPitch - pitch_), kMaxTurn));
    target_ = Ahead(eye_, heading_, pitch_);
}

void UIOfficerCamera::Draw() {
    if (!IsVisible()) return;
    UICameraView::Draw();
    HudGame& game = TheHudGame();
    GEngine* engine = game.Engine();
    const Char* c = AsChar(officer_);
    if (c && !PlayerDown(Root()) && c->mHealth.value <= kConsciousHealth) {
        const float now = game.GameTime();
        // Steps on by one or two places out of three: from frame 2 the sums are 3 or 4, which give
        // frame 0 or 1. A new frame comes at most about ten times a second.
        if (now > nextStaticTime_) {
            // Never the same frame twice in a row.
            staticFrame_ = (staticFrame_ + 1 + GameRand() % 2) % 3;
            nextStaticTime_ = now + kStaticInterval;
        }
        if (engine && statics_[staticFrame_])
            engine->BlitSprite(engine->screenSprite, statics_[staticFrame_], &staticPos_, nullptr);
    }
    if (engine && nameSprite_) {
        // The cameras share this sprite, so the last name is wiped and this officer's drawn afresh
        // before each blit.
        engine->FillSprite(nameSprite_, kTransparent, &kNameBox, 1.0f);
        const char* name = c ? c->GetCharName() : nullptr;
        if (nameFont_ && name) {
            const plat::Point origin{0, 0};
            nameFont_->DrawTextBox(name, nameSprite_, &origin, &kNameBox, 0, 0, 1, nullptr);
        }
        engine->BlitSprite(engine->screenSprite, nameSprite_, &namePos_, nullptr);
    }
}

int32_t UIOfficerCamera::AfterViewUpdate() {
    // Cleared first, so that aiming ends by itself in the first frame that fails a condition
    // below.
    aiming_ = 0;
    HudGame& game = TheHudGame();
    if (PlayerDown(Root()) || !Root().RemoteCommand() || !IsVisible()) return 0;
    aiming_ = 1;
    // The reticle moves at half the cursor's speed, in whole pixels: an offset of 7 moves it 3.
    // Centring the cursor afterwards keeps the same offset from counting again next frame.
    const plat::Point offset = game.CursorFromViewportCentre();
    MoveReticle(static_cast<float>(offset.x / 2), static_cast<float>(offset.y / 2));
    game.CentreCursor();
    return 0;
}

int32_t UIOfficerCamera::OnGameButton(int32_t button, int32_t state) {
    if (state != 1) return 0;
    HudGame& game = TheHudGame();
    if (button == kButtonRemoteView) {
        if (IsVisible() && game.IsTeamGameType()) {
            Select();
            // The root has switched sides: the camera at this place of the other element answers.
            Root().HandleGameButton(gameButton_, 1);
        }
        return 0;
    }
    // Cameras of both elements can share a button, so the selected side decides which one answers.
    // An officer who is not visible does not answer.
    if (button != gameButton_ || other_ != Root().SelectedSide() || !officer_->IsCharVisible()) return 0;
    if (game.IsTeamGameType()) {
        Select();
        return 1;
    }
    // Outside team games the button works only while the player is down.
    if (PlayerDown(Root())) {
        Select();
        return 1;
    }
    return 0;
}

// The checks run in order of rank: a visible wand view comes first, then closing an open camera,
// then the player's own camera, which opens only while the player is down. What passes them opens
// this camera and closes the others.
void UIOfficerCamera::Select() {
    HudRoot& root = Root();
    const bool down = PlayerDown(root);
    if (HudElement* wand = root.FindHudElement(kWandView); wand && wand->IsVisible()) {
        if (IsVisible()) reopen_ = 1;
        Hide();
        return;
    }
    if (IsVisible() && !down) {
        Hide();
        return;
    }
    if (officer_ == &root.Player() && !down) return;
    // The camera is about to open, so a pending return after the wand is settled.
    reopen_ = 0;
    const Char* c = AsChar(officer_);
    root.SetViewedOfficerConscious(c && c->mHealth.value > kConsciousHealth ? 1 : 0);
    if (down) {
        // The death view and the main view go for good; the officer's eyes take the screen.
        for (int32_t id : {2, 0})
            if (HudElement* e = root.FindHudElement(id)) {
                ::StopSnow(e);
                root.DeleteElement(e);
            }
        fullScreen_ = 1;
        // The layout must follow the flag, or it would set up the small frame again.
        UpdateLayout();
    }
    // The pictures share one corner, so every other visible element in this id range closes first,
    // which also silences a helmet camera's snow.
    for (int32_t id = kFirstCamera; id <= kLastCamera; ++id)
        if (HudElement* other = root.FindHudElement(id); other && other != this && other->IsVisible()) other->Hide();
    Show();
}

// ---- UIOptiWandView ----

UIOptiWandView::UIOptiWandView(HudRoot& root, int32_t id) : UICameraView(root, id, 0) {
    // Set here rather than passed to the base, because PlayerBit needs the root that the base
    // constructor stores.
    viewerBits_ = PlayerBit();
    GEngine* engine = TheHudGame().Resources();
    icon_ = KeyedSprite(engine, "UI_OPTIWAND_ICON");
    if (const Char* c = Root().PlayerChar()) wandItem_ = static_cast<int16_t>(c->Inventory().IndexOfItem("OptiWand"));
    // Runs again because the base constructor laid out the frame before the icon was loaded.
    UpdateLayout();
    UIElement::Hide();
}

void UIOptiWandView::UpdateLayout() {
    UICameraView::UpdateLayout();
    const GameSize size = SizeOf(TheHudGame().Resources(), icon_);
    iconPos_ = {framePos_[2].x - size.width - 3, framePos_[3].y - size.height - 3};
}

int32_t UIOptiWandView::OnGameButton(int32_t button, int32_t state) {
    // Releasing fire ends steering, and a press while the view is hidden does not start it.
    if (button == kButtonFire) steering_ = state == 1 && IsVisible() ? 1 : 0;
    return 0;
}

void UIOptiWandView::Update() {
    Char* c = Root().PlayerChar();
    const int32_t held = c ? c->GetHeldItemIndex() : -1;
    const int32_t itemState = c ? c->Inventory().mState.value : -1;
    // The test for a valid wand index matters: without a wand wandItem_ is -1, which would match a
    // held index of -1.
    const bool inHand = c && wandItem_ >= 0 && held == wandItem_ && (itemState == kInvReady || itemState == kInvUsing);
    if (inHand && !IsVisible()) {
        // Each opening starts with the head straight ahead.
        yawOffset_ = pitchOffset_ = 0.0f;
        steering_ = 0;
        Show();
    } else if (!inHand) {
        Hide();
    }
    if (!IsVisible() || !c) {
        UIViewElement::Update();
        return;
    }
    float heading = 0, pitch = 0;
    // Prefers the view element's angles and falls back to the character's next aim if there is no
    // such element.
    if (const auto* control = dynamic_cast<const UIViewControl*>(Root().FindHudElement(1)))
        control->GetViewAngles(heading, pitch);
    else
        heading = c->mNextAimHeading.value, pitch = c->mNextAimPitch.value;
    const GVector eye = c->GetEyePoint();
    pitch = Limited(pitch, kTurnLimit);
    wandHeading_ = WithinTurn(heading + yawOffset_);
    // The sum is limited again after the offset: 80 degrees of view and 20 of offset stop at 89,
    // short of straight down.
    wandPitch_ = Limited(pitch + pitchOffset_, kTurnLimit);
    // The wand reaches along the player's view without the offsets; steering turns the head at the
    // tip but does not move the tip.
    const GVector d{std::sin(heading) * std::cos(pitch), -std::sin(pitch), std::cos(heading) * std::cos(pitch)};
    // The direction has length one, so the reach is 50 units. A hit 30 units away puts the tip at
    // 26.
    tip_ = {eye.x + kWandReach * d.x, eye.y + kWandReach * d.y, eye.z + kWandReach * d.z};
    GVector hit, normal;
    GameEntity* entity = nullptr;
    // A wall in between pulls the head back in front of it.
    if (TheHudGame().TraceHit(eye, tip_, kWandTraceMask, c, hit, normal, entity))
        tip_ = {hit.x - kWandBackOff * d.x, hit.y - kWandBackOff * d.y, hit.z - kWandBackOff * d.z};
    eye_ = tip_;
    target_ = Ahead(tip_, wandHeading_, wandPitch_);
    UIViewElement::Update();
}

int32_t UIOptiWandView::AfterViewUpdate() {
    if (!steering_ || !IsVisible()) return 0;
    HudGame& game = TheHudGame();
    const plat::Point offset = game.CursorFromViewportCentre();
    // The offset has its own limit of 89 degrees either way, measured from the player's heading,
    // so the head cannot turn to look back.
    yawOffset_ = Limited(WithinTurn(yawOffset_ + static_cast<float>(offset.x) * sensitivityX_), kTurnLimit);
    pitchOffset_ = Limited(WithinTurn(pitchOffset_ + static_cast<float>(offset.y) * sensitivityY_), kTurnLimit);
    game.CentreCursor();
    return 0;
}

void UIOptiWandView::Draw() {
    if (!IsVisible()) return;
    UICameraView::Draw();
    GEngine* engine = TheHudGame().Engine();
    // Drawn after the base picture, since the icon lies inside the frame and would otherwise be
    // covered.
    if (engine && icon_) engine->BlitSprite(engine->screenSprite, icon_, &iconPos_, nullptr);
}
