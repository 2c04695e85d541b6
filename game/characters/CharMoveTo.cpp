// The move-to controller: walks a character to a point by its action bits.
#include "game/characters/CharMoveTo.h"

#include <cmath>

#include "game/characters/ActorMath.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/characters/CharTurner.h"
#include "game/entity/EntityGames.h"

namespace {

constexpr float kDeg = 0.017453292f;
// The square of 6 units, compared with squared ground distances to spare a root.
constexpr float kArrivalSquared = 36.0f;
// Cosines between the remembered direction and the present one to the target: below 0.9 is more
// than about 26 degrees off, below -0.9 is within about 26 degrees of straight back.
constexpr float kReaim = 0.9f;
constexpr float kOvershoot = -0.9f;
constexpr float kGaitHysteresis = 5.0f * kDeg;
// The same 50 degrees as the spine's kTwistLimit: up to there the upper body can reach the aim
// without the body turning.
constexpr float kBodyToAim = 50.0f * kDeg;
constexpr float kTurnTolerance = 5.0f * kDeg;
constexpr float kLeanTime = 0.5f;
constexpr float kSettleArrived = 0.125f;
constexpr float kSettleAimed = 0.25f;

float Now() {
    return TheEntityApp().GameTime();
}

bool IsOutOfAction(const Char& c) {
    // A range test, so it relies on the states from kCharSecured to kCharHiding being contiguous
    // in their enum.
    return c.mState.value >= kCharSecured && c.mState.value <= kCharHiding;
}

int32_t LeanBit(uint8_t lean) {
    // Any value but 1 and 2 gives the no-lean bit, so the actions carry an explicit lean choice at
    // each step.
    return lean == 1 ? kActLLean : lean == 2 ? kActRLean : kActNoLean;
}

} // namespace

bool CharMoveTo::HasAimAnimation() const {
    const CharItem* held = owner_.GetItem(owner_.GetHeldItemIndex());
    const char* aim = held ? held->GetAimAnimation(owner_.mAimType.value) : "";
    return aim && aim[0];
}

void CharMoveTo::Answer(uint32_t code) {
    AnswerNotify(notify_, code);
}

void CharMoveTo::AddStop() {
    if (!owner_.mIsClientControlled.value) owner_.mActions.value |= kActStop;
}

// A new move replaces the old one and its record without answering it, while a refused one leaves
// the old move running. The first step is taken inside this call, so a character already at the
// target can have its record answered before Start returns.
void CharMoveTo::Start(const GVector& target, int32_t speed, int32_t stance, const GVector* aimPoint,
                       int32_t aimWhileWalking, const EntityMessage* notify, uint8_t lean, int32_t) {
    if (IsOutOfAction(owner_)) {
        AnswerRecord(notify, kAnswerFailed);
        return;
    }
    const GVector& p = owner_.mPos.value;
    // Height is dropped here and in WalkStep, so arrival is judged on the ground plane alone.
    start_ = {p.x, 0, p.z};
    target_ = {target.x, 0, target.z};
    const float dx = target_.x - start_.x, dz = target_.z - start_.z;
    // From (0, 0) to (3, 4) the square is 25, below 36, so the move counts as started close and
    // WalkStep goes straight to Arrive.
    startedClose_ = dx * dx + dz * dz < kArrivalSquared ? 1 : 0;
    speed_ = static_cast<uint16_t>(speed);
    stance_ = static_cast<uint16_t>(stance);
    lean_ = lean;
    startTime_ = Now();
    deadline_ = 0.0f;
    aimWhileWalking_ = aimWhileWalking ? 1 : 0;
    leanPending_ = owner_.Body().Spine().mLeanMode.value != lean ? 1 : 0;
    notify_.Assign(notify);
    if (aimPoint) {
        hasAimPoint_ = 1;
        aimPoint_ = *aimPoint;
        noAimAnimation_ = HasAimAnimation() ? 0 : 1;
        // Needs leanPending_ and noAimAnimation_ already set: aiming on the way is given up when
        // the held item has no aim animation or the lean still has to change.
        aimWhileWalking_ = aimWhileWalking_ && !noAimAnimation_ && !leanPending_ ? 1 : 0;
    } else {
        hasAimPoint_ = aimWhileWalking_ = noAimAnimation_ = 0;
    }
    // Has no useful value when start and target coincide, but startedClose_ is then 1 and WalkStep
    // arrives before comparing with it.
    direction_ = {dx, 0, dz};
    direction_.Normalize();
    gait_ = 0;
    mode_ = kWalking;
    EventStep(0);
}

void CharMoveTo::Stop() {
    mode_ = kIdle;
    notify_.Assign(nullptr);
}

void CharMoveTo::Update(float) {
    EventStep(0);
}

void CharMoveTo::OnLowerDone() {
    EventStep(1);
}

void CharMoveTo::OnUpperDone() {
    EventStep(2);
}

// Event 0 is the regular update, 1 the end of a lower body animation, 2 that of an upper one. Only
// event 0 moves the walk or its deadline on.
void CharMoveTo::EventStep(int32_t event) {
    switch (mode_) {
    case kIdle:
        AddStop();
        break;
    case kWalking:
        if (event == 0)
            WalkStep();
        else if (event == 1)
            AddStop();
        break;
    case kArrived:
        if (event != 0) {
            // Arrive's waits for the aim and the lean leave the answer to this point.
            AddStop();
        } else if (deadline_ > 0.0f && deadline_ <= Now()) {
            Answer(kAnswerDone);
            mode_ = kIdle;
            AddStop();
        }
        break;
    default:
        break;
    }
}

void CharMoveTo::WalkStep() {
    Char& c = owner_;
    if (IsOutOfAction(c)) {
        mode_ = kIdle;
        AddStop();
        return;
    }
    // Assigned, not or-ed: this clears the previous step's movement bits, so a step that ends in
    // Arrive asks for no movement.
    c.mActions.value = (stance_ == 1 ? kActCrouch : kActStand) | LeanBit(lean_);
    const GVector p{c.mPos.value.x, 0, c.mPos.value.z};
    const float dx = target_.x - p.x, dz = target_.z - p.z;
    if (startedClose_ || dx * dx + dz * dz < kArrivalSquared) {
        Arrive();
        return;
    }
    GVector u{dx, 0, dz};
    u.Normalize();
    const float cosine = u.Dot(direction_);
    // Catches a target passed between two updates. Walking along +z with the target now 8 units
    // behind gives a cosine of -1 and arrives, though 8 is outside the 6 unit radius.
    if (cosine < kOvershoot) {
        Arrive();
        return;
    }
    if (cosine < kReaim) direction_ = u;
    // Set afresh from the direction of travel at each step; the gait's turn below is added to it
    // and would otherwise pile up.
    c.SetCharHeading(u.YawAngle());
    if (!hasAimPoint_ || c.mIsClientControlled.value) {
        c.AimAt(c.mCharHeading.value, 0.0f);
        gait_ = 0;
    } else {
        ChooseGait();
    }
    int32_t bits = 0;
    switch (gait_) {
    case 0:
        bits = 0x1;
        break;
    // The body turns away from the travel direction and the bit moves it the opposite way relative
    // to the body. For travel at 0 and aim at 90 degrees, gait 2 turns the body to 90 and bit 0x4
    // carries it sideways.
    case 1:
        bits = 0x2;
        c.SetCharHeading(WrapAngle(c.mCharHeading.value + kPi));
        break;
    case 2:
        bits = 0x4;
        c.SetCharHeading(WrapAngle(c.mCharHeading.value + kPi / 2));
        break;
    default:
        bits = 0x8;
        c.SetCharHeading(WrapAngle(c.mCharHeading.value - kPi / 2));
        break;
    }
    if (speed_ == 1) bits |= 0x10;
    if (speed_ == 2) bits |= 0x30;
    c.mActions.value |= bits;
}

void CharMoveTo::ChooseGait() {
    Char& c = owner_;
    c.AimAtPoint(aimPoint_);
    if (!noAimAnimation_) {
        const float a = AngleDifference(c.mAimHeading.value, c.mCharHeading.value);
        // Shifts the 45 and 135 degree borders so that the gait doesn't flicker near them: forward
        // is left at 50 degrees but regained only below 40, and backward is entered at 140 but
        // left below 130.
        const float m = gait_ <= 1 ? kGaitHysteresis : -kGaitHysteresis;
        const float q = kPi / 4, t = 3 * kPi / 4;
        if (-q - m <= a && a < q + m)
            gait_ = 0;
        else if (q + m <= a && a < t - m)
            gait_ = 2;
        else if (m - t <= a && a < -q - m)
            gait_ = 3;
        else
            gait_ = 1;
        return;
    }
    if (startedClose_) c.SetCharHeading(c.mAimHeading.value);
    gait_ = 0;
}

void CharMoveTo::Arrive() {
    Char& c = owner_;
    c.Body().Legs().SetMove(0, 0, 0);
    if (hasAimPoint_) {
        c.AimAtPoint(aimPoint_);
        if (!noAimAnimation_) {
            if (std::fabs(AngleDifference(c.mAimHeading.value, c.mCharHeading.value)) > kBodyToAim)
                c.SetCharHeading(c.mAimHeading.value);
        } else if (startedClose_) {
            c.SetCharHeading(c.mAimHeading.value);
        }
        // Returning without a change of mode keeps the walk alive, so the next update comes back
        // here until the body is within 5 degrees of its heading. A move started close then
        // settles for 0.25 seconds before its answer; a longer one is answered below.
        if (aimWhileWalking_) {
            const float e = std::fabs(AngleDifference(c.mAngle.value, c.mCharHeading.value));
            if (startedClose_) {
                if (e < kTurnTolerance) {
                    mode_ = kArrived;
                    deadline_ = Now() + kSettleAimed;
                }
                return;
            }
            if (e > kTurnTolerance) return;
            leanPending_ = 0;
        }
    }
    // The lean gets half a second from the start of the move, not from arrival: started at 10.0
    // and arrived at 10.2, it is answered at 10.5.
    if (leanPending_ && Now() - startTime_ < kLeanTime) {
        c.mActions.value |= LeanBit(lean_);
        mode_ = kArrived;
        deadline_ = startTime_ + kLeanTime;
        return;
    }
    Answer(kAnswerDone);
    mode_ = kArrived;
    deadline_ = Now() + kSettleArrived;
}
