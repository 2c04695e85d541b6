#pragma once
// One objective of a mission and its packed form for saves and the network:
// 196 bytes, little-endian, texts zero-terminated in fixed fields.
#include <cstddef>
#include <cstdint>

#include "engine/Memory.h"
#include "game/data/Str.h"

struct MissionObjective : TrackedObject {
    Str characterName; // a named character, a group name or a pseudo-name
    int32_t type = 0;
    uint8_t wholeTarget = 0;
    int32_t secured = 0;
    int32_t evacuated = 0;
    int32_t escaped = 0;
    int32_t downed = 0;
    int32_t killedAsThreat = 0;
    int32_t killedAsNonThreat = 0;
    int32_t requiredCount = 0;
    Str textKey;
};

inline constexpr size_t kPackedObjectiveSize = 196;
inline constexpr size_t kPackedNameSize = 100;
inline constexpr size_t kPackedTextKeySize = 60;

struct PackedObjective {
    PackedObjective() = default;
    explicit PackedObjective(const MissionObjective& objective);
    void Unpack(MissionObjective& objective) const;

    void Write(uint8_t (&out)[kPackedObjectiveSize]) const;
    // A name or key without its terminator is cut before the field's last byte.
    void Read(const uint8_t (&in)[kPackedObjectiveSize]);

    char characterName[kPackedNameSize] = {};
    int32_t type = 0;
    int32_t wholeTarget = 0;
    int32_t secured = 0;
    int32_t evacuated = 0;
    int32_t escaped = 0;
    int32_t downed = 0;
    int32_t killedAsThreat = 0;
    int32_t killedAsNonThreat = 0;
    int32_t requiredCount = 0;
    char textKey[kPackedTextKeySize] = {};
};
