/*
 * Defines integer variables that pair a current value with the copy last committed for sending. A
 * change is found by comparing the two, and TestAndCommit both reports it and brings the copy up
 * to date, so a second call without a new value reports nothing. Packing writes the current value
 * only and leaves the committed copy alone.
 */
#pragma once
// Integer variables of 8, 16 and 32 bits; a change is any difference.
#include <cstdint>

#include "game/entity/NetVar.h"
#include "game/entity/WireBytes.h"

// Any difference is a change; the last-sent copy takes the value.
template <class T> bool CommitWhenDifferent(const T& value, T& last) {
    // Going from 5 to 6 and back to 5 between two calls is no change, since only the two copies
    // are compared.
    if (value == last) return false;
    last = value;
    return true;
}

// An unsigned byte, and the storage for the signed variant derived from it.
class NetVarU8 : public NetVar {
public:
    // The kind marks a variable whose packing can be called directly, so it must match the class's
    // own Pack and TestAndCommit.
    explicit NetVarU8(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) { SetKind(kVarPlainU8); }

    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    bool HasWireValue() const override { return true; }
    uint32_t GetTypeCode() const override { return kVarU8; }
    // "%d"; the low 8 bits are kept.
    int FromText(const char* text) override;
    int ToText(char* buffer, size_t size) override;
    // Accepts the current value as sent without reporting whether it differed.
    void Commit() override { last = value; }
    bool TestAndCommit() override;

    uint8_t value = 0;
    uint8_t last = 0;
};

// The same byte, read and written as a signed number.
class NetVarS8 : public NetVarU8 {
public:
    // The kind set by the base constructor stays in force. That fits, because the signed variant
    // packs and compares the same byte.
    explicit NetVarS8(uint8_t mode = 0, uint8_t flag = 0) : NetVarU8(mode, flag) {}
    uint32_t GetTypeCode() const override { return kVarS8; }
    int ToText(char* buffer, size_t size) override;
    // Reads the stored bits as signed: 200 becomes -56.
    int8_t Signed() const { return static_cast<int8_t>(value); }
};

// A 16-bit variable stored unsigned, though its text form shows it signed.
class NetVarU16 : public NetVar {
public:
    explicit NetVarU16(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) { SetKind(kVarPlainU16); }

    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    bool HasWireValue() const override { return true; }
    uint32_t GetTypeCode() const override { return kVarU16; }
    // "%d"; the low 16 bits are kept.
    int FromText(const char* text) override;
    // The value read as a signed 16-bit number.
    int ToText(char* buffer, size_t size) override;
    void Commit() override { last = value; }
    // Only looks; unlike TestAndCommit it leaves the committed copy as it is.
    bool IsChanged() const override { return value != last; }
    bool TestAndCommit() override;

    int16_t Signed() const { return static_cast<int16_t>(value); }

    uint16_t value = 0;
    uint16_t last = 0;
};

// A signed 32-bit variable, the one width here whose text input is stored without narrowing to
// fewer bits.
class NetVarInt : public NetVar {
public:
    explicit NetVarInt(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) { SetKind(kVarPlainInt); }

    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    bool HasWireValue() const override { return true; }
    uint32_t GetTypeCode() const override { return kVarInt; }
    int FromText(const char* text) override;
    int ToText(char* buffer, size_t size) override;
    void Commit() override { last = value; }
    bool IsChanged() const override { return value != last; }
    bool TestAndCommit() override;

    int32_t value = 0;
    int32_t last = 0;
};

// In line: the packing passes call these directly for the plain kinds.
inline uint32_t NetVarU8::Pack(uint8_t* buffer, uint32_t capacity) {
    // The template argument is the payload size, and the function passed in must fill exactly that
    // many bytes at the place it is given.
    return PackWith<1>(buffer, capacity, [this](uint8_t* at) { at[0] = value; });
}

inline bool NetVarU8::TestAndCommit() {
    return CommitWhenDifferent(value, last);
}

inline uint32_t NetVarU16::Pack(uint8_t* buffer, uint32_t capacity) {
    return PackWith<2>(buffer, capacity, [this](uint8_t* at) { PutU16(at, value); });
}

inline bool NetVarU16::TestAndCommit() {
    return CommitWhenDifferent(value, last);
}

inline uint32_t NetVarInt::Pack(uint8_t* buffer, uint32_t capacity) {
    // The cast keeps the bit pattern, so -1 travels as 0xFFFFFFFF and Unpack turns it back.
    return PackWith<4>(buffer, capacity, [this](uint8_t* at) { PutU32(at, static_cast<uint32_t>(value)); });
}

inline bool NetVarInt::TestAndCommit() {
    return CommitWhenDifferent(value, last);
}
