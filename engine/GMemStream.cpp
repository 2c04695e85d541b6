/*
 * Serves reads, writes and lines from one memory block, owned or borrowed. Every operation keeps
 * position_ at or below size_, so the subtraction size_ - position_ cannot wrap and transfers are
 * cut to the bytes left. Each open first releases the previous block and sets the mode last.
 */
#include "engine/GMemStream.h"

#include <algorithm>
#include <cstring>

GMemStream::~GMemStream() {
    GMemStream::Close();
}

// Forgets the block in every case but frees it only when it is owned and is not keep.
void GMemStream::ReleaseData(const void* keep) {
    if (ownsData_ && data_ != keep) TrackedDelete(data_);
    data_ = nullptr;
    size_ = 0;
    position_ = 0;
    ownsData_ = false;
}

bool GMemStream::OpenFrom(GStream& source, uint32_t n) {
    Close();
    data_ = static_cast<uint8_t*>(TrackedNew(n));
    size_ = n;
    ownsData_ = true;
    uint32_t got = source.Read(data_, n);
    // The mode stays closed here, yet Read still serves the block, because it checks only for data
    // and not the mode.
    if (got < n) {
        std::memset(data_ + got, 0, n - got);
        return false;
    }
    SetMode(kRead);
    return true;
}

bool GMemStream::OpenOnBuffer(void* data, uint32_t size, bool owns, uint32_t mode) {
    // Reopening on the block already owned must not free it; from then on the owns argument
    // decides who frees it.
    ReleaseData(data);
    GStream::Close();
    if (!data) {
        data = TrackedNew(size);
        owns = true;
    }
    data_ = static_cast<uint8_t*>(data);
    size_ = size;
    ownsData_ = owns;
    SetMode(mode);
    return true;
}

bool GMemStream::ReadLine(char* buffer, uint32_t n) {
    if (!buffer) return false;
    // A closed stream, missing data, n of 0 and the end of the data all give 0 here and so the
    // same false result.
    uint32_t k = Mode() != kClosed && data_ ? std::min(n, size_ - position_) : 0;
    if (k == 0) {
        buffer[0] = '\0';
        return false;
    }
    const uint8_t* from = data_ + position_;
    // The end is found first and the line copied as one block.
    uint32_t copied = 0;
    while (copied < k && from[copied] != '\r' && from[copied] != '\n')
        ++copied;
    std::memcpy(buffer, from, copied);
    // False when the piece filled n or the data ran out before a line end. With n of 2, "ab" and
    // its LF come back as "ab" and then as a lone LF.
    const bool ended = copied < k;
    if (ended) buffer[copied++] = '\n';
    position_ += copied;
    // CR LF is one line end.
    if (ended && from[copied - 1] == '\r' && position_ < size_ && data_[position_] == '\n') ++position_;
    buffer[copied] = '\0';
    return true;
}

bool GMemStream::Close() {
    ReleaseData(nullptr);
    return GStream::Close();
}

uint32_t GMemStream::Tell() {
    return data_ ? position_ : 0;
}

bool GMemStream::Seek(uint32_t position) {
    if (!data_ || position > size_) return false;
    position_ = position;
    return true;
}

uint32_t GMemStream::Read(void* buffer, uint32_t n) {
    if (!data_) return 0;
    uint32_t count = std::min(n, size_ - position_);
    if (count == 0) return 0;
    std::memcpy(buffer, data_ + position_, count);
    position_ += count;
    return count;
}

uint32_t GMemStream::Write(const void* buffer, uint32_t n) {
    if (!data_) return 0;
    uint32_t count = std::min(n, size_ - position_);
    if (count == 0) return 0;
    std::memcpy(data_ + position_, buffer, count);
    position_ += count;
    return count;
}

uint32_t GMemStream::Size() {
    return size_;
}
