/*
 * Stream, wire and text forms of the float variables. Streams carry both the current and the
 * committed value, while the wire and the text carry one.
 */
#include "game/entity/NetVarFloats.h"

#include <cmath>

#include "game/entity/StreamIO.h"
#include "game/entity/VarText.h"
#include "game/entity/WireBytes.h"

bool NetVarFloat::Load(GStream& stream) {
    ReadF32(stream, value);
    return ReadF32(stream, last);
}

bool NetVarFloat::Save(GStream& stream) {
    WriteF32(stream, value);
    return WriteF32(stream, last);
}

uint32_t NetVarFloat::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 4) return 0;
    // Setting both copies keeps a received value from counting as a local change.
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

bool NetVarFloat::IsNear(float x, float tolerance) const {
    // The bound is strict, so a tolerance of 0 matches nothing.
    return std::fabs(value - x) < tolerance;
}

uint32_t NetVarFloat16::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 2) return 0;
    // The signed cast must come before scaling: 0xFFFF is -1 and gives -0.001.
    value = last = static_cast<float>(static_cast<int16_t>(GetU16(data))) * 0.001f;
    return 2;
}
