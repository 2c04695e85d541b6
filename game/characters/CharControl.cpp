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
#include "game/data/AnimDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/GameError.h"
#include "game/entity/Movement.h"
#include "game/entity/WireBytes.h"

namespace {

constexpr float kMaxPitch = 1.5533430f;
constexpr float kMoveSlack = 48.0f;
constexpr float kMoveFactor = 3.0f;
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

GVector Char::AllowedControlTarget(const GVector& sent) {
    const float now = TheEntityApp().GameTime();
    const float gap = lastControlTime < 0.0f ? kMaxControlGap : std::clamp(now - lastControlTime, 0.0f, kMaxControlGap);
    lastControlTime = now;
    const float speed = kMoveFactor * FastestMoveSpeed() * std::max(0.0f, mSpeedMult.value);
    const float reach = speed * gap + kMoveSlack;
    const GVector& from = mPos.value;
    float dx = sent.x - from.x, dy = sent.y - from.y, dz = sent.z - from.z;
    const float flat = std::sqrt(dx * dx + dz * dz);
    if (flat > reach) {
        dx *= reach / flat;
        dz *= reach / flat;
    }
    dy = std::clamp(dy, -(reach + kFallAllowance * gap), reach);
    return {from.x + dx, from.y + dy, from.z + dz};
}

void Char::ApplyClientUpdate(const GVector& position, uint32_t actions, float pitch, float heading, uint16_t nextItem,
                             uint8_t strength, uint16_t targetIndex, uint16_t targetMagic) {
    mUseTarget.Set(static_cast<int16_t>(targetIndex), targetMagic);
    mUseStrength.value = strength;
    mNextItem.value = static_cast<uint8_t>(nextItem);
    const GVector from = mPos.value;
    const GVector goal = AllowedControlTarget(position);
    ServerMoveEntity(*this, goal);
    // An operator sees a client that claims more than its gait allows, and where the character went instead.
    const float sent = std::hypot(position.x - from.x, position.z - from.z);
    const float allowed = std::hypot(goal.x - from.x, goal.z - from.z);
    if (sent > allowed + 0.5f)
        EntityDebugPrint("Server: '%s' sent a position %.0f away, allowed %.0f: from %.1f %.1f %.1f to %.1f %.1f %.1f",
                         GetCharName(), sent, allowed, from.x, from.y, from.z, mPos.value.x, mPos.value.y,
                         mPos.value.z);
    mCharPos.value = mPos.value;
    mCharPos.NoticeChange();
    if (PositionNoteDue(TheEntityApp().GameTime()))
        EntityDebugPrint("Server: client %d's character %d at %.1f %.1f %.1f", mControllingID.value, mCharID.value,
                         mPos.value.x, mPos.value.y, mPos.value.z);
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
            EntityDebugPrint("%s", line);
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
