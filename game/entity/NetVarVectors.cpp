/*
 * Moves three-component values between the variable and its stream, packet and text forms. Packets
 * carry either three 4-byte floats or three signed 16-bit numbers. An Unpack returns the bytes it
 * used, or 0 with the value untouched when too few are available. It also copies the value into
 * last, so that a value just received does not count as a local change.
 */
#include "game/entity/NetVarVectors.h"

#include <cmath>
#include <cstring>

#include "game/entity/NetVarFloats.h"
#include "game/entity/StreamIO.h"
#include "game/entity/VarText.h"
#include "game/entity/WireBytes.h"

namespace {

// The cast to int16_t restores the sign before widening: the bits 0xFFFF give -1, not 65535.
float Wire16(const uint8_t* p) {
    return static_cast<float>(static_cast<int16_t>(GetU16(p)));
}

} // namespace

bool NetVarVector::Load(GStream& stream) {
    ReadF32(stream, value.x);
    ReadF32(stream, value.y);
    return ReadF32(stream, value.z);
}

bool NetVarVector::Save(GStream& stream) {
    WriteF32(stream, value.x);
    WriteF32(stream, value.y);
    return WriteF32(stream, value.z);
}

uint32_t NetVarVector::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 12) return 0;
    value.Set(GetF32(data), GetF32(data + 4), GetF32(data + 8));
    last = value;
    return 12;
}

int NetVarVector::FromText(const char* text) {
    // Notified before parsing, so even text that fails gives a notice. "1 2" sets x and y, keeps z
    // and returns 0.
    NoticeChange();
    float numbers[3];
    const int read = ScanFloats(text, numbers, 3);
    if (read > 0) value.x = numbers[0];
    if (read > 1) value.y = numbers[1];
    if (read > 2) value.z = numbers[2];
    return read == 3 ? 1 : 0;
}

int NetVarVector::ToText(char* buffer, size_t size) {
    return FormatVarText(buffer, size, "%f %f %f", static_cast<double>(value.x), static_cast<double>(value.y),
                         static_cast<double>(value.z));
}

bool NetVarVector::IsChanged() const {
    return ComponentsDiffer(value, last, 0.001f);
}

void NetVarVector::AddClamped(const GVector& delta, const GVector& limit) {
    // With limit 10, 8 plus 5 stops at 10. A delta of 0 leaves its component alone, even one
    // beyond the limit.
    auto step = [](float& component, float d, float stop) {
        if (d > 0.0f)
            component = component + d > stop ? stop : component + d;
        else if (d < 0.0f)
            component = component + d < stop ? stop : component + d;
    };
    step(value.x, delta.x, limit.x);
    step(value.y, delta.y, limit.y);
    step(value.z, delta.z, limit.z);
    NoticeChange();
}

uint32_t NetVarVector16::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 6) return 0;
    value.Set(Wire16(data) * 0.01f, Wire16(data + 2) * 0.01f, Wire16(data + 4) * 0.01f);
    last = value;
    return 6;
}

uint32_t NetVarVectorInt::Unpack(const uint8_t* data, uint32_t available) {
    if (available < 6) return 0;
    value.Set(Wire16(data), Wire16(data + 2), Wire16(data + 4));
    last = value;
    return 6;
}
