/*
 * Helpers for loading records, in which a position past the end leaves 0 bytes instead of a
 * wrapped unsigned difference.
 */
#include "engine/world/RecordCursor.h"

#include "engine/GStream.h"

uint32_t StreamRemaining(GStream& stream) {
    const uint32_t size = stream.Size();
    const uint32_t position = stream.Tell();
    return position < size ? size - position : 0;
}

bool ReadExactly(GStream& stream, void* buffer, uint32_t n) {
    return n == 0 || stream.Read(buffer, n) == n;
}

// The terminator is written even for an empty field, so size must be at least 1.
void CopyNameField(char* out, const uint8_t* field, uint32_t size) {
    uint32_t i = 0;
    for (; i + 1 < size && field[i]; ++i)
        out[i] = static_cast<char>(field[i]);
    out[i] = '\0';
}
