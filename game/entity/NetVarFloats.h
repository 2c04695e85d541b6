#pragma once
// Float variables at full precision and in thousandths; a change is a step of 0.01 or more.
#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "game/entity/NetVar.h"
#include "game/entity/WireBytes.h"

// x rounded half away from zero and truncated to 16 bits. Values beyond the
// 32-bit range convert as the processor's "integer indefinite", whose low bits are 0.
inline uint16_t RoundToWire16(float x) {
#if defined(__SSE2__)
    // Without branches: the half takes the sign of x (at zero either way rounds
    // to 0), and the processor's conversion gives the integer indefinite itself.
    const float rounded = x + std::copysign(0.5f, x);
    return static_cast<uint16_t>(_mm_cvttss_si32(_mm_set_ss(rounded)));
#else
    const float rounded = x > 0.0f ? x + 0.5f : x - 0.5f;
    if (!(std::fabs(rounded) < 2147483648.0f)) return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(rounded));
#endif
}

class NetVarFloat : public NetVar {
public:
    explicit NetVarFloat(uint8_t mode = 0, uint8_t flag = 0) : NetVar(mode, flag) { SetKind(kVarPlainFloat); }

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
    explicit NetVarFloat16(uint8_t mode = 0, uint8_t flag = 0) : NetVarFloat(mode, flag) { SetKind(kVarPlainFloat16); }
    uint32_t Pack(uint8_t* buffer, uint32_t capacity) override;
    uint32_t Unpack(const uint8_t* data, uint32_t available) override;
    uint32_t GetTypeCode() const override { return kVarFloat16; }
};

// In line: the packing passes call these directly for the plain kinds.
inline uint32_t NetVarFloat::Pack(uint8_t* buffer, uint32_t capacity) {
    return PackWith<4>(buffer, capacity, [this](uint8_t* at) { PutF32(at, value); });
}

inline bool NetVarFloat::TestAndCommit() {
    if (!(std::fabs(value - last) >= 0.01f)) return false;
    last = value;
    return true;
}

inline uint32_t NetVarFloat16::Pack(uint8_t* buffer, uint32_t capacity) {
    return PackWith<2>(buffer, capacity, [this](uint8_t* at) { PutU16(at, RoundToWire16(value * 1000.0f)); });
}
