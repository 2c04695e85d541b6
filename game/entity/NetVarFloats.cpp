#include "game/entity/NetVarFloats.h"

#include <cmath>

#include "game/entity/StreamIO.h"
#include "game/entity/VarText.h"
#include "game/entity/WireBytes.h"

uint16_t RoundToWire16(float x) {
    const float rounded = x > 0.0f ? x + 0.5f : x - 0.5f;
    if (!(std::fabs(rounded) < 2147483648.0f)) return 0;
    return static_cast<uint16_t>(static_cast<int32_t>(rounded));
}

bool NetVarFloat::Load(GStream& stream) {
    ReadF32(stream, value);
    return ReadF32(stream, last);
}

bool NetVarFloat::Save(GStream& stream) {
    WriteF32(stream, value);
    return WriteF32(stream, last);
}

uint32_t NetVarFloat::Pack(uint8_t* buffer, uint32_t capacity) {
    if (capacity < 6) return 0;
    PackIndex(buffer, capacity);
    PutF32(buffer + 2, value);
    return 6;
}

uint32_t NetVarFloat::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 4) return 0;
    value = last = GetF32(data);
    return 4;
}

int NetVarFloat::FromText(const char* text) {
    float number;
    if (!ScanFloat(text, number)) return 0;
    value = number;
    NoticeChange();
    return 1;
}

int NetVarFloat::ToText(char* buffer, size_t size) {
    return FormatVarText(buffer, size, "%f", static_cast<double>(value));
}

bool NetVarFloat::TestAndCommit() {
    if (!(std::fabs(value - last) >= 0.01f)) return false;
    last = value;
    return true;
}

bool NetVarFloat::IsNear(float x, float tolerance) const {
    return std::fabs(value - x) < tolerance;
}

uint32_t NetVarFloat16::Pack(uint8_t* buffer, uint32_t capacity) {
    if (capacity < 4) return 0;
    PackIndex(buffer, capacity);
    PutU16(buffer + 2, RoundToWire16(value * 1000.0f));
    return 4;
}

uint32_t NetVarFloat16::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 2) return 0;
    value = last = static_cast<float>(static_cast<int16_t>(GetU16(data))) * 0.001f;
    return 2;
}
