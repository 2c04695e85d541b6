#pragma once
// A buffered file on disk, opened by the game's own names (platform file layer).
#include <cstdio>

#include "engine/GStream.h"

class GFileStream : public GStream {
public:
    GFileStream() = default;
    ~GFileStream() override;

    // Mode 1 "rb", 2 "wb", 3 "w+b", any other value "rb"; closes an open file
    // first. On success stores the mode as given.
    virtual bool Open(const char* name, uint32_t mode);

    // False when the file had a write error or its last buffered bytes could not be written.
    bool Close() override;
    uint32_t Tell() override;
    bool Seek(uint32_t position) override;
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void* buffer, uint32_t n) override;
    uint32_t Size() override;

    // Writes the buffered bytes and waits until the disk holds the file; false when it cannot.
    bool Flush();

    bool IsOpen() const { return file_ != nullptr; }

private:
    enum class LastOp { None, Read, Write };
    // The C library needs a positioning call between a write and a read (either way) on an update stream.
    void SwitchTo(LastOp op);

    FILE* file_ = nullptr;
    LastOp lastOp_ = LastOp::None;
};
