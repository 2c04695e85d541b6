#pragma once
// Vector variables: full floats, hundredths or whole units on the wire. A
// change is a step of 0.1 or more in some component from the last value sent.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/math/GVector.h"
#include "game/entity/NetVar.h"
#include "game/entity/NetVarFloats.h"
#include "game/entity/WireBytes.h"

class NetVarVector : public NetVar {
public:
    explicit NetVarVector(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) { SetKind(kVarPlainVector); }

    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    bool HasWireValue() const override { return true; }
    uint32_t GetTypeCode() const override { return kVarVector; }
    // "%f %f %f"; the numbers read go straight into the value, accepted only with all three.
    int FromText(const char* text) override;
    int ToText(char* buffer, size_t size) override;
    void Commit() override { last = value; }
    bool IsChanged() const override;
    bool TestAndCommit() override;

    // Adds the delta, stopping each component at the limit it moves towards; then one notice.
    void AddClamped(const GVector& delta, const GVector& limit);

    GVector value = {0.0f, 0.0f, 0.0f};
    GVector last = {0.0f, 0.0f, 0.0f};

protected:
    static bool ComponentsDiffer(const GVector& a, const GVector& b, float tolerance) {
        return std::fabs(a.x - b.x) >= tolerance || std::fabs(a.y - b.y) >= tolerance ||
               std::fabs(a.z - b.z) >= tolerance;
    }
    // Each component scaled, rounded and cut to a signed 16-bit number.
    uint32_t PackScaled(float scale, uint8_t* buffer, uint32_t capacity) const {
        return PackWith<6>(buffer, capacity, [this, scale](uint8_t* at) {
            PutU16(at, RoundToWire16(value.x * scale));
            PutU16(at + 2, RoundToWire16(value.y * scale));
            PutU16(at + 4, RoundToWire16(value.z * scale));
        });
    }
};

// Signed 16-bit hundredths: -327.68 to 327.67.
class NetVarVector16 : public NetVarVector {
public:
    explicit NetVarVector16(uint8_t mode = 0, uint8_t flag = 0) : NetVarVector(mode, flag) {
        SetKind(kVarPlainVector16);
    }
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    uint32_t GetTypeCode() const override { return kVarVector16; }
};

// Signed 16-bit whole units.
class NetVarVectorInt : public NetVarVector {
public:
    explicit NetVarVectorInt(uint8_t mode = 0, uint8_t flag = 0) : NetVarVector(mode, flag) {
        SetKind(kVarPlainVectorInt);
    }
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    uint32_t GetTypeCode() const override { return kVarVectorInt; }
};

// In line: the packing passes call these directly for the plain kinds.
inline uint32_t NetVarVector::Pack(uint8_t* buffer, uint32_t capacity) {
    return PackWith<12>(buffer, capacity, [this](uint8_t* at) {
        PutF32(at, value.x);
        PutF32(at + 4, value.y);
        PutF32(at + 8, value.z);
    });
}

inline bool NetVarVector::TestAndCommit() {
    if (std::memcmp(&value, &last, sizeof value) == 0) return false;
    if (!ComponentsDiffer(value, last, 0.1f)) return false;
    last = value;
    return true;
}

inline uint32_t NetVarVector16::Pack(uint8_t* buffer, uint32_t capacity) {
    return PackScaled(100.0f, buffer, capacity);
}

inline uint32_t NetVarVectorInt::Pack(uint8_t* buffer, uint32_t capacity) {
    return PackScaled(1.0f, buffer, capacity);
}
