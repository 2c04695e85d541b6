#pragma once
// The change test and the packed form of a variable, called directly for the
// plain value types (most of what changes in a tick) and through the type's
// overrides for every other; both give the same result.
#include <cstdint>

#include "game/entity/NetVar.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/NetVarInts.h"
#include "game/entity/NetVarVectors.h"

// The longest packed form of a plain type (a full-float vector and its index).
inline constexpr uint32_t kMaxPlainPacked = 14;

// Forced in line: the passes' loops are what these are for. The kinds are told
// apart by ranges, not a jump table: a changed list mixes them from one
// variable to the next, and one indirect jump for them all predicts badly.
[[gnu::always_inline]] inline bool TestAndCommitVar(NetVar& var) {
    const NetVarKind kind = var.Kind();
    if (kind >= kVarPlainFloat) {
        if (kind >= kVarPlainVector) return static_cast<NetVarVector&>(var).NetVarVector::TestAndCommit();
        return static_cast<NetVarFloat&>(var).NetVarFloat::TestAndCommit();
    }
    if (kind >= kVarPlainInt) return static_cast<NetVarInt&>(var).NetVarInt::TestAndCommit();
    if (kind >= kVarPlainU16) return static_cast<NetVarU16&>(var).NetVarU16::TestAndCommit();
    if (kind >= kVarPlainU8) return static_cast<NetVarU8&>(var).NetVarU8::TestAndCommit();
    return var.TestAndCommit();
}

[[gnu::always_inline]] inline uint32_t PackVar(NetVar& var, uint8_t* buffer, uint32_t capacity) {
    const NetVarKind kind = var.Kind();
    if (kind >= kVarPlainFloat16) {
        if (kind >= kVarPlainVectorInt)
            return static_cast<NetVarVectorInt&>(var).NetVarVectorInt::Pack(buffer, capacity);
        if (kind >= kVarPlainVector16)
            return static_cast<NetVarVector16&>(var).NetVarVector16::Pack(buffer, capacity);
        if (kind >= kVarPlainVector) return static_cast<NetVarVector&>(var).NetVarVector::Pack(buffer, capacity);
        return static_cast<NetVarFloat16&>(var).NetVarFloat16::Pack(buffer, capacity);
    }
    if (kind >= kVarPlainInt) {
        if (kind >= kVarPlainFloat) return static_cast<NetVarFloat&>(var).NetVarFloat::Pack(buffer, capacity);
        return static_cast<NetVarInt&>(var).NetVarInt::Pack(buffer, capacity);
    }
    if (kind >= kVarPlainU16) return static_cast<NetVarU16&>(var).NetVarU16::Pack(buffer, capacity);
    if (kind >= kVarPlainU8) return static_cast<NetVarU8&>(var).NetVarU8::Pack(buffer, capacity);
    return var.Pack(buffer, capacity);
}
