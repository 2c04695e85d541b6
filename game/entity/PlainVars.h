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

// Forced in line: the passes' loops are what these are for.
[[gnu::always_inline]] inline bool TestAndCommitVar(NetVar& var) {
    switch (var.Kind()) {
    case kVarPlainU8:
        return static_cast<NetVarU8&>(var).NetVarU8::TestAndCommit();
    case kVarPlainU16:
        return static_cast<NetVarU16&>(var).NetVarU16::TestAndCommit();
    case kVarPlainInt:
        return static_cast<NetVarInt&>(var).NetVarInt::TestAndCommit();
    case kVarPlainFloat:
    case kVarPlainFloat16:
        return static_cast<NetVarFloat&>(var).NetVarFloat::TestAndCommit();
    case kVarPlainVector:
    case kVarPlainVector16:
    case kVarPlainVectorInt:
        return static_cast<NetVarVector&>(var).NetVarVector::TestAndCommit();
    default:
        return var.TestAndCommit();
    }
}

[[gnu::always_inline]] inline uint32_t PackVar(NetVar& var, uint8_t* buffer, uint32_t capacity) {
    switch (var.Kind()) {
    case kVarPlainU8:
        return static_cast<NetVarU8&>(var).NetVarU8::Pack(buffer, capacity);
    case kVarPlainU16:
        return static_cast<NetVarU16&>(var).NetVarU16::Pack(buffer, capacity);
    case kVarPlainInt:
        return static_cast<NetVarInt&>(var).NetVarInt::Pack(buffer, capacity);
    case kVarPlainFloat:
        return static_cast<NetVarFloat&>(var).NetVarFloat::Pack(buffer, capacity);
    case kVarPlainFloat16:
        return static_cast<NetVarFloat16&>(var).NetVarFloat16::Pack(buffer, capacity);
    case kVarPlainVector:
        return static_cast<NetVarVector&>(var).NetVarVector::Pack(buffer, capacity);
    case kVarPlainVector16:
        return static_cast<NetVarVector16&>(var).NetVarVector16::Pack(buffer, capacity);
    case kVarPlainVectorInt:
        return static_cast<NetVarVectorInt&>(var).NetVarVectorInt::Pack(buffer, capacity);
    default:
        return var.Pack(buffer, capacity);
    }
}
