/*
 * Reads and writes a disk file through a C FILE. Open closes the previous file and clears the
 * record of the last operation; Read and Write go through SwitchTo, which uses that record to
 * reposition when the direction changes. With no file open, the transfers and queries return 0.
 */
#include "engine/GFileStream.h"

#include "platform/files.h"

GFileStream::~GFileStream() {
    GFileStream::Close();
}

bool GFileStream::Open(const char* name, uint32_t mode) {
    Close();
    if (!name) return false;
    // Both writing modes create the file or empty an existing one; neither keeps old contents.
    const char* how = mode == kWrite ? "wb" : mode == kReadWrite ? "w+b" : "rb";
    file_ = plat::OpenFile(name, how);
    if (!file_) return false;
    lastOp_ = LastOp::None;
    SetMode(mode);
    return true;
}

bool GFileStream::Close() {
    bool ok = true;
    if (file_) {
        // The error flag must be read before fclose, after which the FILE is gone. fclose runs
        // even after an error, so the handle is released either way.
        ok = !std::ferror(file_);
        ok = std::fclose(file_) == 0 && ok;
        file_ = nullptr;
    }
    return GStream::Close() && ok;
}

bool GFileStream::Flush() {
    return file_ && !std::ferror(file_) && plat::SyncFile(file_);
}

uint32_t GFileStream::Tell() {
    if (!file_) return 0;
    long position = std::ftell(file_);
    return position < 0 ? 0 : static_cast<uint32_t>(position);
}

bool GFileStream::Seek(uint32_t position) {
    if (!file_) return false;
    // The fseek below is itself a positioning call, so either direction may follow without
    // another.
    lastOp_ = LastOp::None;
    return std::fseek(file_, static_cast<long>(position), SEEK_SET) == 0;
}

void GFileStream::SwitchTo(LastOp op) {
    // Moving by 0 leaves the position alone and only meets the C library's rule.
    if (lastOp_ != LastOp::None && lastOp_ != op) std::fseek(file_, 0, SEEK_CUR);
    lastOp_ = op;
}

uint32_t GFileStream::Read(void* buffer, uint32_t n) {
    if (!file_ || n == 0) return 0;
    SwitchTo(LastOp::Read);
    return static_cast<uint32_t>(std::fread(buffer, 1, n, file_));
}

uint32_t GFileStream::Write(const void* buffer, uint32_t n) {
    if (!file_ || n == 0) return 0;
    SwitchTo(LastOp::Write);
    return static_cast<uint32_t>(std::fwrite(buffer, 1, n, file_));
}

// Finds the size by moving to the end and then back to where the caller was.
uint32_t GFileStream::Size() {
    if (!file_) return 0;
    long position = std::ftell(file_);
    if (position < 0 || std::fseek(file_, 0, SEEK_END) != 0) return 0;
    long end = std::ftell(file_);
    std::fseek(file_, position, SEEK_SET);
    lastOp_ = LastOp::None;
    return end < 0 ? 0 : static_cast<uint32_t>(end);
}
