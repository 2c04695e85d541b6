#pragma once
// Vector variables: full floats, hundredths or whole units on the wire. A
// change is a step of 0.1 or more in some component from the last value sent.
#include <cstdint>

#include "engine/math/GVector.h"
#include "game/entity/NetVar.h"

class NetVarVector : public NetVar {
public:
    explicit NetVarVector(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) {}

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
};

// Signed 16-bit hundredths: -327.68 to 327.67.
class NetVarVector16 : public NetVarVector {
public:
    explicit NetVarVector16(uint8_t mode = 0, uint8_t flag = 0) : NetVarVector(mode, flag) {}
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    uint32_t GetTypeCode() const override { return kVarVector16; }
};

// Signed 16-bit whole units.
class NetVarVectorInt : public NetVarVector {
public:
    explicit NetVarVectorInt(uint8_t mode = 0, uint8_t flag = 0) : NetVarVector(mode, flag) {}
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    uint32_t GetTypeCode() const override { return kVarVectorInt; }
};
