/*
 * Holds a key and its value as two owned strings, filled from a stream by Read or from text by
 * Set. Both come from TrackedNew and are released together by Free, so a pair has either both
 * strings or neither once a call returns. Find searches an array of such pairs by key.
 */
#include "engine/GKeyValue.h"

#include <cstring>

#include "engine/EngineUtils.h"
#include "engine/GStream.h"

namespace {

char* CopyOf(const char* text) {
    if (!text) text = "";
    const size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(TrackedNew(n));
    std::memcpy(copy, text, n);
    return copy;
}

// One more byte than stored, so that a string whose terminator is missing from the file still ends.
char* ReadString(GStream& stream, uint16_t length) {
    const uint32_t size = stream.Size();
    const uint32_t position = stream.Tell();
    // Refuses a length the stream cannot supply before allocating: at position 96 of 100, a length
    // of 5 exceeds the 4 bytes left. Testing the position first keeps the subtraction from
    // wrapping.
    if (position > size || length > size - position) return nullptr;
    auto* text = static_cast<char*>(TrackedNew(static_cast<size_t>(length) + 1));
    text[length] = '\0';
    if (stream.Read(text, length) != length) {
        TrackedDelete(text);
        return nullptr;
    }
    return text;
}

} // namespace

GKeyValue::~GKeyValue() {
    Free();
}

void GKeyValue::Free() {
    TrackedDelete(key_);
    TrackedDelete(value_);
    key_ = nullptr;
    value_ = nullptr;
}

// Both lengths come first, then the key bytes, then the value bytes. The old strings are dropped
// at the start, so a failed read returns 0 and leaves the pair empty.
int GKeyValue::Read(GStream& stream) {
    Free();
    uint8_t lengths[4];
    if (stream.Read(lengths, sizeof lengths) != sizeof lengths) return 0;
    // The low byte comes first: bytes 5 and 1 give 5 + 256 = 261.
    const auto keyLength = static_cast<uint16_t>(lengths[0] | lengths[1] << 8);
    const auto valueLength = static_cast<uint16_t>(lengths[2] | lengths[3] << 8);
    key_ = ReadString(stream, keyLength);
    if (!key_) return 0;
    value_ = ReadString(stream, valueLength);
    if (!value_) {
        Free();
        return 0;
    }
    return 1;
}

void GKeyValue::Set(const char* newKey, const char* newValue) {
    // Copies first: the new texts may be the old ones.
    char* k = CopyOf(newKey);
    char* v = CopyOf(newValue);
    Free();
    key_ = k;
    value_ = v;
}

// Returns the first match, ignoring case, and skips null entries.
GKeyValue* GKeyValue::Find(const PtrArray& pairs, const char* wanted) {
    for (int32_t i = 0; i < pairs.Count(); ++i) {
        auto* pair = static_cast<GKeyValue*>(pairs.At(i));
        if (pair && StrEqualNoCase(pair->Key(), wanted)) return pair;
    }
    return nullptr;
}
