#pragma once
// Float variables at full precision and in thousandths; a change is a step of 0.01 or more.
#include <cstdint>

#include "game/entity/NetVar.h"

// x rounded half away from zero and truncated to 16 bits. Values beyond the
// 32-bit range convert as the processor's "integer indefinite", whose low bits are 0.
uint16_t RoundToWire16(float x);

class NetVarFloat : public NetVar {
public:
    explicit NetVarFloat(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) {}

    bool Load(GStream& stream) override;
    bool Save(GStream& stream) override;
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    bool HasWireValue() const override { return true; }
    uint32_t GetTypeCode() const override { return kVarFloat; }
    int FromText(const char* text) override;
    int ToText(char* buffer, size_t size) override;
    void Commit() override { last = value; }
    bool IsChanged() const override { return value != last; }
    bool TestAndCommit() override;

    bool IsNear(float x, float tolerance) const;

    float value = 0.0f;
    float last = 0.0f;
};

// Sent as signed 16-bit thousandths: -32.768 to 32.767.
class NetVarFloat16 : public NetVarFloat {
public:
    explicit NetVarFloat16(uint8_t mode = 0, uint8_t flag = 0) : NetVarFloat(mode, flag) {}
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    uint32_t GetTypeCode() const override { return kVarFloat16; }
};
