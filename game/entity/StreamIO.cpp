/*
 * Moves single values between variables and a stream by way of small local buffers, with the byte
 * order left to the Put and Get helpers. Nothing is retried: a short transfer makes the call
 * return false, and bytes already written stay written.
 */
#include "game/entity/StreamIO.h"

#include "engine/GStream.h"
#include "game/entity/WireBytes.h"

bool WriteU16(GStream& stream, uint16_t value) {
    uint8_t bytes[2];
    PutU16(bytes, value);
    return stream.Write(bytes, 2) == 2;
}

bool WriteU32(GStream& stream, uint32_t value) {
    uint8_t bytes[4];
    PutU32(bytes, value);
    return stream.Write(bytes, 4) == 4;
}

bool WriteF32(GStream& stream, float value) {
    uint8_t bytes[4];
    PutF32(bytes, value);
    return stream.Write(bytes, 4) == 4;
}

// Nothing to write counts as success without touching the stream, so data may be null when size is
// 0.
bool WriteBytes(GStream& stream, const void* data, uint32_t size) {
    return size == 0 || stream.Write(data, size) == size;
}

bool ReadU16(GStream& stream, uint16_t& value) {
    uint8_t bytes[2];
    if (stream.Read(bytes, 2) != 2) return false;
    value = GetU16(bytes);
    return true;
}

bool ReadU32(GStream& stream, uint32_t& value) {
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4) return false;
    value = GetU32(bytes);
    return true;
}

bool ReadF32(GStream& stream, float& value) {
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4) return false;
    value = GetF32(bytes);
    return true;
}
