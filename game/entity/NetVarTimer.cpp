/*
 * Counts down to one message using absolute game time, with an expiry of 0 meaning idle. Start
 * records the moment and the target, and Update fires once and returns to idle. The target is kept
 * as slot and magic, not as a pointer, and is turned back into a handle only when firing.
 */
#include "game/entity/NetVarTimer.h"

#include <cstring>

#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/StreamIO.h"
#include "game/entity/VarText.h"

bool NetVarTimer::Load(GStream& stream) {
    ReadF32(stream, start);
    ReadF32(stream, expiry);
    // The idle mark is not in the stream, so it is rebuilt from the expiry.
    SetFrameIdle(expiry == 0.0f ? kIdleOnBoth : 0);
    ReadU32(stream, code);
    uint16_t s = static_cast<uint16_t>(targetSlot);
    ReadU16(stream, s);
    targetSlot = static_cast<int16_t>(s);
    return ReadU16(stream, targetMagic);
}

bool NetVarTimer::Save(GStream& stream) {
    WriteF32(stream, start);
    WriteF32(stream, expiry);
    WriteU32(stream, code);
    WriteU16(stream, static_cast<uint16_t>(targetSlot));
    return WriteU16(stream, targetMagic);
}

void NetVarTimer::Update(float, bool serverSide) {
    if (expiry == 0.0f || TheEntityApp().GameTime() < expiry) return;
    // Cleared before the message goes out, so a receiver that restarts this timer does not have
    // its new expiry wiped.
    start = expiry = 0.0f;
    SetFrameIdle(kIdleOnBoth);
    EntityHandle target;
    target.Set(targetSlot, targetMagic);
    const char* text = parameter.Text();
    target.SendMessage(serverSide, code, text, static_cast<uint32_t>(std::strlen(text) + 1));
}

int NetVarTimer::ToText(char* buffer, size_t size) {
    if (expiry == 0.0f) return FormatVarText(buffer, size, "%s", "idle");
    return FormatVarText(buffer, size, "expires in %f sec", static_cast<double>(expiry));
}

void NetVarTimer::Start(float delay, const GameEntity* target, uint32_t messageCode, const char* text) {
    const float now = TheEntityApp().GameTime();
    start = now;
    // At game time 120 a delay of 2.5 gives 122.5, and the first Update at or after that fires.
    expiry = now + delay;
    SetFrameIdle(expiry == 0.0f ? kIdleOnBoth : 0);
    EntityHandle handle;
    handle.SetFromEntity(target);
    targetSlot = handle.slot;
    targetMagic = handle.magic;
    code = messageCode;
    parameter.Assign(text);
}

void NetVarTimer::Stop() {
    start = expiry = 0.0f;
    SetFrameIdle(kIdleOnBoth);
    targetSlot = 0;
    targetMagic = 0;
    code = 0;
}
