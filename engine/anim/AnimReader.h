#pragma once
// A checked little-endian cursor over a stream, for the skeleton, animation and mesh readers.
// Every read says whether all its bytes arrived; nothing is read past the stream's end.
#include <cstdint>

#include "engine/GStream.h"

class AnimReader {
public:
    explicit AnimReader(GStream& stream) : stream_(stream) {}

    bool Bytes(void* out, uint32_t n) { return stream_.Read(out, n) == n; }
    bool U8(uint8_t& out) { return Bytes(&out, 1); }
    bool U16(uint16_t& out);
    bool U32(uint32_t& out);
    bool F32(float& out);
    bool F32s(float* out, int count);
    bool Skip(uint32_t n);
    // Bytes left before the end of the stream.
    uint32_t Remaining();
    // A counted name: u16 length (below 300), then that many bytes of which the
    // first size - 1 are kept, cut at a zero byte and terminated.
    bool Name(char* out, uint32_t size);

    GStream& Stream() { return stream_; }

    // Name lengths at or above this mark a broken file.
    static constexpr uint16_t kMaxNameLength = 299;

private:
    GStream& stream_;
};
