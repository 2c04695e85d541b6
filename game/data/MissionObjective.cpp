/*
 * Converts an objective between its live form and a fixed byte layout. On the way out the
 * constructor copies the objective into a PackedObjective and Write lays that out as bytes; on the
 * way in Read fills the PackedObjective and Unpack copies it to the objective. Write and Read
 * share the offsets and the counter order below, so a change to either alters the stored format on
 * both sides.
 */
#include "game/data/MissionObjective.h"

#include <cstring>

#include "engine/EngineUtils.h"

namespace {

// Writes the lowest byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0. The shifts
// work on the unsigned copy so that negative values keep their bit pattern.
void PutInt(uint8_t* out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetInt(const uint8_t* in) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// The counters from offset 108 on, in their packed order.
template <class Packed> auto* Counter(Packed& p, int i) {
    // The pointer type follows the constness of p, so one function serves the const Write and the
    // modifying Read.
    decltype(&p.secured) fields[] = {&p.secured,        &p.evacuated,         &p.escaped,      &p.downed,
                                     &p.killedAsThreat, &p.killedAsNonThreat, &p.requiredCount};
    return fields[i];
}

constexpr int kCounterCount = 7;
constexpr size_t kTypeOffset = 100;
constexpr size_t kWholeTargetOffset = 104;
constexpr size_t kCountersOffset = 108;
// Follows the seven counters: 108 + 7 * 4 = 136, and 136 + 60 text bytes end at 196, the full
// size.
constexpr size_t kTextKeyOffset = 136;

} // namespace

PackedObjective::PackedObjective(const MissionObjective& o)
    : type(o.type), wholeTarget(o.wholeTarget), secured(o.secured), evacuated(o.evacuated), escaped(o.escaped),
      downed(o.downed), killedAsThreat(o.killedAsThreat), killedAsNonThreat(o.killedAsNonThreat),
      requiredCount(o.requiredCount) {
    SafeStrCopy(characterName, o.characterName.Text(), sizeof characterName);
    SafeStrCopy(textKey, o.textKey.Text(), sizeof textKey);
}

void PackedObjective::Unpack(MissionObjective& o) const {
    o.characterName.Assign(characterName);
    o.type = type;
    // The packed field is 32 bits wide but the objective holds one byte, so only the low 8 bits
    // survive: 257 becomes 1.
    o.wholeTarget = static_cast<uint8_t>(wholeTarget & 0xFF);
    o.secured = secured;
    o.evacuated = evacuated;
    o.escaped = escaped;
    o.downed = downed;
    o.killedAsThreat = killedAsThreat;
    o.killedAsNonThreat = killedAsNonThreat;
    o.requiredCount = requiredCount;
    o.textKey.Assign(textKey);
}

void PackedObjective::Write(uint8_t (&out)[kPackedObjectiveSize]) const {
    std::memset(out, 0, sizeof out);
    std::memcpy(out, characterName, kPackedNameSize);
    // Ends the text inside its field even when the array is filled to the last byte.
    out[kPackedNameSize - 1] = 0;
    PutInt(out + kTypeOffset, type);
    PutInt(out + kWholeTargetOffset, wholeTarget);
    for (int i = 0; i < kCounterCount; ++i)
        PutInt(out + kCountersOffset + 4 * static_cast<size_t>(i), *Counter(*this, i));
    std::memcpy(out + kTextKeyOffset, textKey, kPackedTextKeySize);
    out[kTextKeyOffset + kPackedTextKeySize - 1] = 0;
}

void PackedObjective::Read(const uint8_t (&in)[kPackedObjectiveSize]) {
    std::memcpy(characterName, in, kPackedNameSize);
    characterName[kPackedNameSize - 1] = '\0';
    type = GetInt(in + kTypeOffset);
    wholeTarget = GetInt(in + kWholeTargetOffset);
    for (int i = 0; i < kCounterCount; ++i)
        *Counter(*this, i) = GetInt(in + kCountersOffset + 4 * static_cast<size_t>(i));
    std::memcpy(textKey, in + kTextKeyOffset, kPackedTextKeySize);
    textKey[kPackedTextKeySize - 1] = '\0';
}
