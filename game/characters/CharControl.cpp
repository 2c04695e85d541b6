// The player's control message: sent by the local player's client copy,
// applied on the server to the sender's own character. The server trusts
// nothing in it that it can check: values must be finite, bits known, and
// the position is only a goal that the character is swept toward as far as
// its fastest gait allows in the time since the last message.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "game/app/GameServices.h"
#include "game/app/MissionQueries.h"
#include "game/characters/ActorMath.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/data/AnimDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameError.h"
#include "game/entity/Movement.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/ReceiveLink.h"
#include "game/entity/WireBytes.h"

namespace {

constexpr float kMaxPitch = 1.5533430f;
constexpr float kFallAllowance = 384.0f;
constexpr float kMaxControlGap = 1.0f;

float LimitPitch(float pitch) {
    return std::clamp(pitch, -kMaxPitch, kMaxPitch);
}

} // namespace

void Char::SendClientControl(uint32_t actions, float heading, float pitch) {
    mCharHeading.value = heading;
    mAimHeading.value = heading;
    mNextAimHeading.value = heading;
    mAimPitch.value = pitch;
    mNextAimPitch.value = pitch;
    mActions.value = static_cast<int32_t>(actions);
    SendClientShot(mPos.value, actions, std::bit_cast<uint32_t>(pitch), std::bit_cast<uint32_t>(heading),
                   mNextItem.value, mUseStrength.value, static_cast<uint16_t>(mUseTarget.slot), mUseTarget.magic);
    inventory_->UpdateFlashlightBeam(heading, pitch);
}

float Char::FastestMoveSpeed() const {
    const AnimDataTable* anims = body_->Anims();
    float fastest = 0.0f;
    for (int32_t i = 0; anims && i < anims->Count(); ++i)
        if (const AnimData* row = anims->GetEntry(i))
            if (row->type == kAnimRun || row->type == kAnimWalk) fastest = std::max(fastest, row->position[8]);
    return fastest;
}

float Char::FastestGait() const {
    float gait = FastestMoveSpeed() * std::max(0.0f, mSpeedMult.value) * kFasterMoveScale;
    if (TheMissionQueries().IsCheatOn(kCheatFastMoves)) gait *= kFastMovesCheatScale;
    return gait;
}

GVector Char::AllowedControlTarget(const GVector& sent) {
    const float now = TheEntityApp().GameTime();
    // The first message of a character has only the slack: there is no time before it to have walked.
    const float gap = lastControlTime < 0.0f ? 0.0f : std::clamp(now - lastControlTime, 0.0f, kMaxControlGap);
    lastControlTime = now;
    const float stride = FastestGait() * gap;
    const float fall = kFallAllowance * gap;
    const float flatReach = stride + flatSlack, riseReach = stride + riseSlack;
    const GVector& from = mPos.value;
    float dx = sent.x - from.x, dy = sent.y - from.y, dz = sent.z - from.z;
    float flat = std::sqrt(dx * dx + dz * dz);
    if (flat > flatReach) {
        dx *= flatReach / flat;
        dz *= flatReach / flat;
        flat = flatReach;
    }
    dy = std::clamp(dy, -(riseReach + fall), riseReach);
    // A fall is free up to its allowance; the rest of a move comes out of this message's stride and then the slack.
    const float rise = dy > 0.0f ? dy : std::max(0.0f, -dy - fall);
    flatSlack = std::min(kControlSlack, flatReach - flat);
    riseSlack = std::min(kControlSlack, riseReach - rise);
    return {from.x + dx, from.y + dy, from.z + dz};
}

void Char::ApplyClientUpdate(const GVector& position, uint32_t actions, float pitch, float heading, uint16_t nextItem,
                             uint8_t strength, uint16_t targetIndex, uint16_t targetMagic) {
    mUseTarget.Set(static_cast<int16_t>(targetIndex), targetMagic);
    controlTargetSlot = mUseTarget.slot;
    controlTargetMagic = mUseTarget.magic;
    mUseStrength.value = strength;
    mNextItem.value = static_cast<uint8_t>(nextItem);
    const GVector from = mPos.value;
    // A body that fell or was secured no longer meets the world: only the server's own sweep moves it.
    const GVector goal = mCollideWorld.value ? AllowedControlTarget(position) : from;
    if (mCollideWorld.value) {
        ServerMoveEntity(*this, goal);
        fallenMoveRefused = false;
    } else if (!fallenMoveRefused && std::hypot(position.x - from.x, position.y - from.y, position.z - from.z) > 1.0f) {
        // Once a fall: the player's own copy may go on claiming where it thinks the body is.
        fallenMoveRefused = true;
        RefuseClientRequest(mControllingID.value, Record() ? Record()->listIndex : -1, GetName(), kMsgPlayerControl,
                            "a body that fell moves only by the server");
    }
    // An operator sees a client that claims more than its gait allows, and where the character went instead.
    const float sent = std::hypot(position.x - from.x, position.z - from.z);
    const float allowed = std::hypot(goal.x - from.x, goal.z - from.z);
    const float now = TheEntityApp().GameTime();
    if (sent > allowed + 0.5f && mCollideWorld.value)
        EntityDebugPrint("Server: '%s' sent a position %.0f away, allowed %.1f: from %.1f %.1f %.1f to %.1f %.1f %.1f, "
                         "gait %.0f at %.3f",
                         GetCharName(), sent, allowed, from.x, from.y, from.z, mPos.value.x, mPos.value.y, mPos.value.z,
                         FastestGait(), now);
    mCharPos.value = mPos.value;
    mCharPos.NoticeChange();
    if (PositionNoteDue(now))
        EntityDebugPrint("Server: client %d's character %d at %.1f %.1f %.1f (entity %d serial %u class %d, health %d, "
                         "state %d, use target %d serial %u)",
                         mControllingID.value, mCharID.value, mPos.value.x, mPos.value.y, mPos.value.z,
                         Record() ? static_cast<int>(Record()->listIndex) : -1, static_cast<unsigned>(GetSerial()),
                         static_cast<int>(GetClassId()),
                         static_cast<int>(mHealth.value), static_cast<int>(mState.value),
                         static_cast<int>(mUseTarget.slot), static_cast<unsigned>(mUseTarget.magic));
    mActions.value |= static_cast<int32_t>(actions);
    if (heading != mAimHeading.value || pitch != mAimPitch.value) {
        mNextAimPitch.value = LimitPitch(pitch);
        mAimPitch.value = TurnToward(mNextAimPitch.value, mAimPitch.value, 0);
        mAimPitch.NoticeChange();
        SetNextAimHeading(WrapAngle(heading), 0);
        if (!DispatchAimEvent()) EntityDebugPrint("'%s' is not a valid event", "aim");
    }
    SetCharHeading(heading);
}

void Char::ApplyClientUpdate(const uint8_t* record) {
    const GVector position{GetF32(record), GetF32(record + 4), GetF32(record + 8)};
    uint32_t actions = GetU32(record + 12);
    float pitch = std::bit_cast<float>(GetU32(record + 16));
    float heading = std::bit_cast<float>(GetU32(record + 20));
    for (float v : {position.x, position.y, position.z, pitch, heading})
        if (!std::isfinite(v)) {
            char line[96];
            std::snprintf(line, sizeof line, "Server: a control message for '%s' with a non-finite value",
                          GetCharName());
            TheEntityApp().ConsoleText(line);
            return;
        }
    // Remainders, not loops: any finite angle costs one step.
    heading = std::fmod(heading, kFullTurn);
    pitch = std::fmod(pitch, kFullTurn);
    actions &= static_cast<uint32_t>(kActKnownBits);
    ApplyClientUpdate(position, actions, pitch, heading, GetU16(record + 24), record[26], GetU16(record + 27),
                      GetU16(record + 29));
}

void Char::SetClientRequestID(int32_t id) {
    mClientRequestID.value = static_cast<uint8_t>(id);
    mClientRequestID.MarkChanged();
}

bool Char::AcceptsClientRequest(int32_t clientId, int32_t value) const {
    const int32_t controller = mControllingID.value;
    // Giving a character back to the computer: only its own controller.
    if (value == kNoClientSlot) return controller == clientId;
    if (value != clientId || clientId < 0 || clientId >= kNoClientSlot) return false;
    if (controller == clientId) return true;
    if (controller != kNoClientSlot || mIsClientControlled.value) return false;
    // The application's take-over rule: the setup allows it, an officer's roster slot, able to go on.
    return TheMissionQueries().IsAssumeAIOn() && mCharID.value < 10 && mHealth.value > 15;
}

bool Char::IsClientRequestVariable(const NetVar& var) const {
    return &var == &mClientRequestID;
}

void Char::CheckClientWrite(int32_t clientId, NetVar& var) {
    const int32_t index = Record() ? Record()->listIndex : -1;
    if (&var == &mClientRequestID) {
        const int32_t value = mClientRequestID.value;
        // A free officer goes to the first client that asks for it, not to the last.
        const bool claimed = acceptedRequestID != 255 && acceptedRequestID != kNoClientSlot &&
                             acceptedRequestID != clientId && mControllingID.value == kNoClientSlot;
        if (value == acceptedRequestID) return;
        if (claimed || !AcceptsClientRequest(clientId, value)) {
            mClientRequestID.value = acceptedRequestID;
            char what[64];
            std::snprintf(what, sizeof what, "request id %d may not take effect", value);
            RefuseClientRequest(clientId, index, GetName(), kMsgVariableBlock, what);
            return;
        }
        acceptedRequestID = static_cast<uint8_t>(value);
        return;
    }
    if (&var == &mUseTarget && mUseTarget.magic != 0) {
        // The control record names the target of each use; an update may not put one out of reach in its place.
        const GameEntity* target = mUseTarget.GetServerEntity();
        float distance = 0.0f;
        if (!target || IsWithinUseReach(*target, distance)) return;
        mUseTarget.Set(controlTargetSlot, controlTargetMagic);
    }
}

bool Char::UseActsAtReach(const GameEntity& target, uint32_t actions) const {
    if (actions & kActGenericUse) return true;
    const CharItem* held = (actions & kActItemUse) ? inventory_->GetItem(GetHeldItemIndex()) : nullptr;
    return held && held->CanUseOnTarget(const_cast<GameEntity*>(&target));
}

void Char::GetUseTarget(int16_t& slot, uint16_t& magic) const {
    slot = mUseTarget.slot;
    magic = mUseTarget.magic;
}

bool Char::IsWithinUseReach(const GameEntity& target, float& distance) const {
    GBounds box{target.GetPos(), target.GetPos()};
    if (const auto* a = dynamic_cast<const actor*>(&target)) {
        GVector low, high;
        a->mSolid.GetBounds(low, high);
        box = low.x <= high.x ? GBounds{low, high} : a->GetBounds();
    }
    const GVector eye = GetViewPoint();
    const GVector nearest{std::clamp(eye.x, box.min.x, box.max.x), std::clamp(eye.y, box.min.y, box.max.y),
                          std::clamp(eye.z, box.min.z, box.max.z)};
    distance = std::sqrt((eye.x - nearest.x) * (eye.x - nearest.x) + (eye.y - nearest.y) * (eye.y - nearest.y) +
                         (eye.z - nearest.z) * (eye.z - nearest.z));
    return distance <= kUseReach + kUseReachMargin;
}
