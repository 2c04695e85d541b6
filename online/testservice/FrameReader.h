#pragma once
// Splits a connection's byte stream into frames whose little-endian length
// field counts itself. A client's length is never trusted: a 4-byte field must
// say more than 4 and less than 256000, a 2-byte field more than 2; anything
// else is a bad stream, and so is more buffered input than the cap.
#include <cstddef>
#include <cstdint>

#include "online/testservice/Bytes.h"

namespace testservice {

constexpr uint32_t kMaxFrame4 = 256000;
// Two frames of the largest size may wait; a client that sends faster than the
// service reads is cut off rather than buffered without end.
constexpr size_t kMaxBufferedIn = 2 * kMaxFrame4;

class FrameReader {
public:
    enum class Result { Frame, NeedMore, Bad };

    explicit FrameReader(uint8_t lengthFieldSize) : fieldSize_(lengthFieldSize) {}

    // False when the input would pass the cap (the stream is then bad).
    bool Feed(const uint8_t* data, size_t size);
    // The next whole frame, its length field included.
    Result Next(Bytes& frame);
    uint8_t FieldSize() const { return fieldSize_; }
    size_t Buffered() const { return buffer_.size() - start_; }

private:
    uint8_t fieldSize_;
    Bytes buffer_;
    size_t start_ = 0;
    bool bad_ = false;
};

// CR LF lines for HTTP, each at most kMaxLine bytes without its end.
class LineReader {
public:
    static constexpr size_t kMaxLine = 8192;
    enum class Result { Line, NeedMore, Bad };

    bool Feed(const uint8_t* data, size_t size);
    Result Next(std::string& line);

private:
    Bytes buffer_;
    size_t start_ = 0;
    bool bad_ = false;
};

} // namespace testservice
