/*
 * Both readers collect input with Feed and hand out whole pieces through Next, which is called
 * until it says NeedMore, since one Feed may complete several. A read offset marks what has been
 * consumed, and the space is reclaimed in the next Feed. Once the stream is bad, both calls keep
 * refusing it.
 */
#include "online/testservice/FrameReader.h"

#include <algorithm>

namespace testservice {

namespace {

// Drops what has been consumed once it is most of the buffer, so a long
// session does not keep every byte it ever read.
void Compact(Bytes& buffer, size_t& start) {
    // Waiting for half the buffer means an erase never moves more bytes than it drops.
    if (start > 0 && start * 2 >= buffer.size()) {
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(start));
        start = 0;
    }
}

} // namespace

bool FrameReader::Feed(const uint8_t* data, size_t size) {
    if (bad_) return false;
    Compact(buffer_, start_);
    // Testing size alone first keeps the sum from wrapping around.
    if (size > kMaxBufferedIn || Buffered() + size > kMaxBufferedIn) return !(bad_ = true);
    buffer_.insert(buffer_.end(), data, data + size);
    return true;
}

FrameReader::Result FrameReader::Next(Bytes& frame) {
    if (bad_) return Result::Bad;
    const size_t have = Buffered();
    if (have < fieldSize_) return Result::NeedMore;
    const uint8_t* at = buffer_.data() + start_;
    uint32_t length = 0;
    // The low byte comes first: 10 01 in a 2-byte field is 272.
    for (int i = 0; i < fieldSize_; ++i)
        length |= static_cast<uint32_t>(at[i]) << (8 * i);
    const bool sane = fieldSize_ == 4 ? (length > 4 && length < kMaxFrame4) : length > fieldSize_;
    if (!sane) {
        bad_ = true;
        return Result::Bad;
    }
    if (have < length) return Result::NeedMore;
    frame.assign(at, at + length);
    start_ += length;
    return Result::Frame;
}

bool LineReader::Feed(const uint8_t* data, size_t size) {
    if (bad_) return false;
    Compact(buffer_, start_);
    // A whole header block fits (100 lines of the longest kind); more waiting input is refused.
    constexpr size_t kCap = 101 * (kMaxLine + 2);
    if (size > kCap || buffer_.size() - start_ + size > kCap) return !(bad_ = true);
    buffer_.insert(buffer_.end(), data, data + size);
    return true;
}

LineReader::Result LineReader::Next(std::string& line) {
    if (bad_) return Result::Bad;
    const auto begin = buffer_.begin() + static_cast<ptrdiff_t>(start_);
    for (auto it = begin; it != buffer_.end(); ++it) {
        if (static_cast<size_t>(it - begin) > kMaxLine + 1) break;
        // A CR at the end of the input waits for its LF in a later Feed; a lone CR or LF stays
        // part of the line.
        if (*it == '\r' && it + 1 != buffer_.end() && it[1] == '\n') {
            line.assign(begin, it);
            start_ += line.size() + 2;
            return Result::Line;
        }
    }
    if (buffer_.size() - start_ > kMaxLine + 1) {
        bad_ = true;
        return Result::Bad;
    }
    return Result::NeedMore;
}

} // namespace testservice
