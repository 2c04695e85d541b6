#pragma once
// Variable state on a GStream, field by field and little-endian. Each call
// answers whether the stream moved all the bytes of that field.
#include <cstdint>

class GStream;

bool WriteU16(GStream& stream, uint16_t value);
bool WriteU32(GStream& stream, uint32_t value);
bool WriteF32(GStream& stream, float value);
bool WriteBytes(GStream& stream, const void* data, uint32_t size);

// On a short read the value is left as it was.
bool ReadU16(GStream& stream, uint16_t& value);
bool ReadU32(GStream& stream, uint32_t& value);
bool ReadF32(GStream& stream, float& value);
