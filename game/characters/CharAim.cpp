// A character's aim, view and eye points, leaning, crouching and turning,
// and the small accessors the HUD, the AI and the items call.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/EngineUtils.h"
#include "game/characters/ActorMath.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/characters/CharTurner.h"
#include "game/entity/EntityClassInfo.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameError.h"

namespace {

// In radians, 89 degrees, so a limited pitch never quite reaches straight up or down.
constexpr float kMaxPitch = 1.5533430f;
// In radians, 5 degrees of roll.
constexpr float kViewLeanAngle = 0.0872665f;
constexpr float kLeanOffset = 10.0f;
constexpr float kSnapAim = 0.05f;
constexpr float kMaxInertia = 2.0f;

// The NaN test has to come first: std::clamp compares false against NaN both ways and would hand
// it straight back. A NaN becomes a level aim instead.
float LimitPitch(float pitch) {
    if (std::isnan(pitch)) return 0.0f;
    return std::clamp(pitch, -kMaxPitch, kMaxPitch);
}

} // namespace

// Returns the new angle rather than storing it, but also adds the asked change to mInertialMove,
// up to kMaxInertia, even when the angle itself is not moved.
float Char::TurnToward(float target, float current, float dt) {
    mInertialMove.value = std::min(kMaxInertia, mInertialMove.value + std::fabs(target - current));
    // On the server a character steered by a client takes the asked angle at once, with no limit
    // on turning speed.
    if (mIsClientControlled.value && IsServerSide()) return target;
    const float d = AngleDifference(target, current);
    if (std::fabs(d) < kSnapAim && d != -kSnapAim) return target;
    // The step follows the sign of the wrapped difference, so the turn goes the short way round.
    // With dt 0, as AimAt passes, the step is 0 and current comes back merely wrapped, unless the
    // snap above already returned the target.
    const float step = std::min(std::fabs(d), dt * kFullTurn);
    return WrapAngle(current + (d < 0 ? -step : step));
}

void Char::SetNextAimHeading(float heading, float dt) {
    mNextAimHeading.value = heading;
    mAimHeading.value = TurnToward(heading, mAimHeading.value, dt);
}

void Char::SetNextAimPitch(float pitch, float dt) {
    mNextAimPitch.value = pitch;
    mAimPitch.value = TurnToward(pitch, mAimPitch.value, dt);
    mAimPitch.NoticeChange();
}

// Both angles are brought into range before they are stored, and the event goes out last, so
// whatever handles it reads the new aim.
void Char::AimAt(float heading, float pitch) {
    SetNextAimPitch(LimitPitch(pitch), 0);
    SetNextAimHeading(WrapAngle(heading), 0);
    DispatchAimEvent();
}

int Char::DispatchAimEvent() {
    // Walkers aim every update: the name is looked up once.
    if (!machine_) return 0;
    // -2 means the name has not been looked up yet. Another negative result is kept as the answer
    // and sends nothing from then on.
    if (aimEvent == -2) aimEvent = machine_->FindEvent("aim", true);
    return aimEvent >= 0 ? DispatchCharEvent(aimEvent, nullptr) : 0;
}

void Char::AimAtPoint(const GVector& point) {
    mAimPoint.value = point;
    // The crouch offset in y changes the eye's height, and the lean's roll in z swings that height
    // sideways. With h 60 and a roll of 0.087, the eye lies about 5.2 to the side and 59.8 up.
    const float h = mEyeHeight.value + mViewOffset.value.y, a = mViewOffset.value.z;
    const GVector& p = mPos.value;
    const GVector eye{p.x - std::sin(a) * h, p.y + std::cos(a) * h, p.z};
    GVector dir{point.x - eye.x, point.y - eye.y, point.z - eye.z};
    // A point exactly at the eye gives a zero vector, which cannot be normalized.
    if (dir.Length() != 0.0f) dir.Normalize();
    float heading = 0, pitch = 0;
    DirectionToAngles(dir, heading, pitch);
    AimAt(heading, LimitPitch(pitch));
}

// The aim event is sent even when the type stays the same, but an unchanged type returns before
// the shooting time is touched, so repeated calls do not push the first shot further away.
void Char::PostAimEvent(uint8_t aimType, float factor) {
    if (!mIsClientControlled.value) DispatchAimEvent();
    if (aimType == mAimType.value) return;
    mAimType.value = aimType;
    mAimType.NoticeChange();
    if (aimType == 1) {
        const float now = TheEntityApp().GameTime();
        // Character type 3 waits before it may fire: a delay of 0.5 with factor 2 sets the time
        // one second ahead. The other types may shoot at once.
        mCanShootTime.value = mCharType.value == 3 ? now + SuspectFireDelay() * factor : now;
    }
}

void Char::GetAim(float& heading, float& pitch) const {
    heading = mAimHeading.value;
    pitch = mAimPitch.value;
}

// Target and current heading are written together, which leaves no difference still to be turned
// through.
void Char::SetCharHeading(float heading) {
    mNextCharHeading.value = heading;
    mCharHeading.value = heading;
    mCharHeading.NoticeChange();
}

// Only the current heading changes; mNextAimHeading keeps its earlier target.
void Char::SetAimHeading(float heading) {
    mAimHeading.value = heading;
}

namespace {

// Rolls the offset by its z angle, then turns the sideways part by the heading. The eye height is
// added after the roll, so it is not tilted. An offset of x -10 with roll 0.087 gives xr -9.96 and
// yr -0.87: at heading 0 the view moves 9.96 along minus x and drops 0.87.
GVector ViewFrom(const GVector& pos, float eyeHeight, const GVector& offset, float heading) {
    const float x = offset.x, y = offset.y, a = offset.z;
    const float xr = x * std::cos(a) - y * std::sin(a);
    const float yr = x * std::sin(a) + y * std::cos(a);
    return {pos.x + xr * std::cos(heading), pos.y + eyeHeight + yr, pos.z - xr * std::sin(heading)};
}

} // namespace

GVector Char::GetViewPoint() const {
    return ViewFrom(mPos.value, mEyeHeight.value, mViewOffset.value, mAimHeading.value);
}

// Same sum as GetViewPoint, but from the offset that SetClientViewOffset stores, so the two points
// can differ.
GVector Char::GetEyePoint() const {
    return ViewFrom(mPos.value, mEyeHeight.value, mClientViewOffset.value, mAimHeading.value);
}

void Char::SetClientViewOffset(const GVector& offset) {
    mClientViewOffset.value = offset;
}

// ---- leaning ----

namespace {

// Leaves y alone, because that holds the crouch offset: leaning and crouching can then be combined
// and undone separately.
void SetLeanView(Char& c, float x, float z) {
    c.mViewOffset.value.x = x;
    c.mViewOffset.value.z = z;
    c.mViewOffset.NoticeChange();
}

} // namespace

// The handlers lean the body as well as the view, while LeanLeft, LeanRight and StopLeaning change
// the view only.
void Char::HLLean(const char*) {
    body_->SetLean(1);
    SetLeanView(*this, -kLeanOffset, kViewLeanAngle);
}

void Char::HRLean(const char*) {
    body_->SetLean(2);
    SetLeanView(*this, kLeanOffset, -kViewLeanAngle);
}

void Char::HNoLean(const char*) {
    body_->SetLean(0);
    SetLeanView(*this, 0, 0);
}

void Char::LeanLeft() {
    SetLeanView(*this, -kLeanOffset, kViewLeanAngle);
}

void Char::LeanRight() {
    SetLeanView(*this, kLeanOffset, -kViewLeanAngle);
}

void Char::StopLeaning() {
    SetLeanView(*this, 0, 0);
}

bool Char::IsLeaning() const {
    return mViewOffset.value.x != 0.0f || mViewOffset.value.z != 0.0f;
}

// Exact comparison of floats works here because leaning stores this same constant and not a
// computed value.
bool Char::IsLeaningLeft() const {
    return mViewOffset.value.x == -kLeanOffset;
}

bool Char::IsLeaningRight() const {
    return mViewOffset.value.x == kLeanOffset;
}

// Judged by the roll alone: the negative roll of a right lean gives 1, the positive one of a left
// lean gives 2. These are not the numbers that HLLean and HRLean pass to SetLean.
int32_t Char::GetLeanSide() const {
    if (mViewOffset.value.z == -kViewLeanAngle) return 1;
    if (mViewOffset.value.z == kViewLeanAngle) return 2;
    return 0;
}

// ---- crouching ----

void Char::ApplyCrouchToView() {
    // Only the height is written, so a lean in progress survives the crouch.
    mViewOffset.value.y = mCrouchOffset.value;
    mViewOffset.NoticeChange();
}

void Char::ClearViewHeight() {
    mViewOffset.value.y = 0.0f;
    mViewOffset.NoticeChange();
}

namespace {

// The previous state again, as though the transition had not happened.
void RevertState(Char& c) {
    if (EntityStateMachine* machine = c.StateMachine()) machine->SetState(machine->Previous());
}

} // namespace

// True when the opening at the point is low enough to keep a character crouched, yet high enough
// to be entered, and its floor is within a small step of the feet.
bool Char::LowCeilingAt(const GVector& point) {
    const float ceiling = CeilingDistance(point, 100.0f);
    const float floor = GroundDistanceAt(point, 100.0f);
    // The results are used as heights, not distances. 1e8 or more counts as nothing found, and the
    // end of the 100 unit probe stands in for it.
    const float top = ceiling < 1e8f ? ceiling : point.y + 100.0f;
    const float bottom = floor < 1e8f ? floor : point.y - 100.0f;
    const float gap = top - bottom;
    const float need = mBoundRadius.value + mHeightOffGround.value - 2.0f;
    const float feet = mPos.value.y - mHeightOffGround.value;
    // With radius 20 and height off ground 30, need is 48. Over a floor level with the feet, a
    // ceiling at 60 passes on to the last test, while one at 80 is too high to matter and one at
    // 40 too low to fit under.
    if (gap > 70.0f || gap < need || top - feet < need) return false;
    // A floor more than half of mHeightOffGround above the feet does not count, so the top of a
    // nearby ledge is ignored.
    return bottom - feet <= mHeightOffGround.value / 2.0f;
}

void Char::HStandToCrouch(const char* p) {
    // The view drops only once the body has accepted the animation. When a playing row outranks
    // it, the state goes back, so that state and pose stay together.
    if (body_->PlayByName(p ? p : "", nullptr, 0.0f)) {
        ApplyCrouchToView();
    } else {
        EntityDebugPrint("Crouch failed to queue, continuing in previous state");
        RevertState(*this);
    }
    // Bit 0 is cleared whether the crouch succeeded or not; the other bits are kept.
    mAutoCrouchFlags.value &= static_cast<uint8_t>(~1u);
}

void Char::HCrouchToStand(const char* p) {
    bool refused = LowCeilingAt(mPos.value);
    // A client's character is also tested at four points, three quarters of its radius out: 15
    // units each way for a radius of 20. This catches a low edge beside the centre.
    if (!refused && mIsClientControlled.value) {
        const float r = 0.75f * mBoundRadius.value;
        const GVector& at = mPos.value;
        const GVector around[4] = {
            {at.x + r, at.y, at.z}, {at.x - r, at.y, at.z}, {at.x, at.y, at.z + r}, {at.x, at.y, at.z - r}};
        for (const GVector& q : around)
            refused = refused || LowCeilingAt(q);
    }
    // The ceiling is decided before the animation is asked for, so a refused stand never starts
    // the standing pose.
    if (!refused && body_->PlayByName(p ? p : "", nullptr, 0.0f)) {
        ClearViewHeight();
        return;
    }
    EntityDebugPrint("Stand failed to queue, continuing in previous state");
    RevertState(*this);
}

void Char::HExplicitCrouch(const char*) {
    mAutoCrouchFlags.value &= static_cast<uint8_t>(~1u);
}

// ---- turning and the aim animation ----

void Char::HTurn(const char*) {
    // The heading jumps to the turn's target and mAngle takes the same value, so the two agree.
    SetCharHeading(mTurnToHeading.value);
    mAngle.value = mTurnToHeading.value;
}

void Char::HAim(const char*) {
    const CharItem* held = GetItem(GetHeldItemIndex());
    const char* aim = held ? held->GetAimAnimation(mAimType.value) : "";
    // The empty name has to be stopped here, because PlayByName plays row 0 for a name it cannot
    // find.
    if (aim && aim[0]) body_->PlayByName(aim, nullptr, 0.0f);
}

// ---- accessors ----

int32_t Char::GetUseProgress() const {
    return inventory_->GetUseProgress();
}

int Char::CheckUseTarget(float heading, float pitch, int* canUse, int* triggerFlag) {
    return inventory_->CheckUseTarget(heading, pitch, canUse, triggerFlag);
}

int Char::CheckUseTargetAtAim() {
    return inventory_->CheckUseTarget(mAimHeading.value, mAimPitch.value, nullptr, nullptr);
}

void Char::SetUseStrength(uint8_t strength) {
    mUseStrength.value = strength;
    mUseStrength.MarkChanged();
}

void Char::SetNextItem(uint8_t index) {
    mNextItem.value = index;
    mNextItem.MarkChanged();
}

// Takes the message out: it is cleared and 1 is returned even when there is no buffer to copy to.
// A text too long for the buffer is cut, with its closing zero kept.
int Char::TakeTutorialMessage(char* buffer, size_t size) {
    if (mTutorialMsg.value.IsEmpty()) return 0;
    if (buffer && size > 0) std::snprintf(buffer, size, "%s", mTutorialMsg.value.Text());
    mTutorialMsg.value.Assign("");
    mTutorialMsg.NoticeChange();
    return 1;
}

// ---- the "moveto" command ----

void Char::StartMoveToNode(GameEntity& node) {
    // A node's fields by name: a class without them walks at the defaults.
    auto field = [&node](const char* name, char* buffer, size_t size) {
        return GetFieldText(node.GetClassInfo(), node, name, buffer, size) == 1;
    };
    // One buffer serves every field, so each value must be converted before the next lookup
    // overwrites it.
    char text[96];
    const int32_t speed = field("Speed", text, sizeof text) ? std::atoi(text) : 0;
    const int32_t stance = field("Stance", text, sizeof text) ? std::atoi(text) : 0;
    const uint8_t lean = field("Leaning", text, sizeof text) ? static_cast<uint8_t>(std::atoi(text)) : 0;
    GVector aim{0, 0, 0};
    // The target counts only if the flag is 1 and the text gives three finite numbers. "10 20"
    // yields two, so Start gets a null target, as it does when the field is absent.
    bool useAim = field("UseAimTarget", text, sizeof text) && std::atoi(text) == 1;
    if (useAim && field("AimTarget", text, sizeof text)) {
        float x = 0, y = 0, z = 0;
        useAim =
            std::sscanf(text, "%f %f %f", &x, &y, &z) == 3 && std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
        aim = {x, y, z};
    } else {
        useAim = false;
    }
    // The node says whether the weapon is raised on the way.
    if (field("AimType", text, sizeof text)) PostAimEvent(static_cast<uint8_t>(std::atoi(text)), 1.0f);
    moveTo_->Start(node.GetPos(), speed, stance, useAim ? &aim : nullptr, 1, &mCmdNotify, lean);
}
