#pragma once
// A stream over a memory block, with line reading. Data files are read whole
// into one of these and then line by line.
#include "engine/GStream.h"

class GMemStream : public GStream {
public:
    GMemStream() = default;
    ~GMemStream() override;

    // Allocates an owned block of n bytes and fills it from the source. When
    // fewer bytes arrive returns false: the block stays attached (its unread
    // tail zeroed) but the mode stays 0, so ReadLine yields nothing.
    virtual bool OpenFrom(GStream& source, uint32_t n);
    // Works on the caller's block; an owned block must come from TrackedNew and
    // is freed with TrackedDelete. Null data allocates an owned block of size
    // bytes (contents undefined) whatever the flag says. A block this stream
    // already owns is released first.
    virtual bool OpenOnBuffer(void* data, uint32_t size, bool owns, uint32_t mode);
    // Copies the next line into buffer, which must hold n + 1 bytes. CR, LF and
    // CR LF each end a line, which keeps one trailing LF; a line longer than n
    // comes back in pieces of n. Returns false with an empty buffer at the end
    // of the data or when the stream is not open (mode 0).
    virtual bool ReadLine(char* buffer, uint32_t n);

    bool Close() override;
    uint32_t Tell() override;
    // A position equal to the size is allowed; beyond it fails and the position stays.
    bool Seek(uint32_t position) override;
    uint32_t Read(void* buffer, uint32_t n) override;
    // Writes only up to the end of the block, which never grows.
    uint32_t Write(const void* buffer, uint32_t n) override;
    uint32_t Size() override;

    const uint8_t* Data() const { return data_; }
    bool OwnsData() const { return ownsData_; }

private:
    // Frees an owned block unless it is the one about to be attached.
    void ReleaseData(const void* keep);

    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    bool ownsData_ = false;
};
