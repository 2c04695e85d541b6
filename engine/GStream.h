#pragma once
// The byte-stream base every file and memory read and write of the program goes through.
// Every failure is a return value; streams report nothing themselves.
#include <cstdint>

#include "engine/Memory.h"

class GStream : public TrackedObject {
public:
    // Open modes.
    static constexpr uint32_t kClosed = 0;
    static constexpr uint32_t kRead = 1;
    static constexpr uint32_t kWrite = 2;
    static constexpr uint32_t kReadWrite = 3;

    GStream() = default;
    virtual ~GStream() = default;
    GStream(const GStream&) = delete;
    GStream& operator=(const GStream&) = delete;

    virtual bool SetMode(uint32_t mode);
    // False when the stream could not finish (a file whose last bytes did not reach the disk).
    virtual bool Close();
    virtual uint32_t Tell() = 0;
    // Position from the start.
    virtual bool Seek(uint32_t position) = 0;
    virtual uint32_t Read(void* buffer, uint32_t n) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t n) = 0;
    virtual uint32_t Size() = 0;

    uint32_t Mode() const { return mode_; }

    // Copies n bytes to the destination in blocks of 4096; stops after a short
    // block or when the destination takes less than it was given (that block is
    // not counted). Returns the bytes copied.
    uint32_t CopyTo(GStream& destination, uint32_t n);

private:
    uint32_t mode_ = kClosed;
};
