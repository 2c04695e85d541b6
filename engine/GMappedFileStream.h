#pragma once
// A read-only memory stream over a mapped view of a file, or of a region of a
// file another mapped stream has open.
#include <cstddef>
#include <memory>

#include "engine/GMemStream.h"

namespace plat {
class FileMapping;
}

class GMappedFileStream : public GMemStream {
public:
    GMappedFileStream() = default;
    ~GMappedFileStream() override;

    // Views size bytes from the offset of the file other has open, sharing its
    // mapping (which lives on while either stream uses it). A region that does
    // not lie inside the file is refused.
    virtual bool OpenShared(const GMappedFileStream& other, uint32_t offset, uint32_t size);
    // Maps the whole file, read mode.
    virtual bool Open(const char* name);

    // zlib's CRC-32 (from 0) of the stream's data.
    uint32_t CRC32();

    bool Close() override;
    // Mapped views are read-only.
    uint32_t Write(const void* buffer, uint32_t n) override;

    bool OwnsHandles() const { return ownsHandles_; }

private:
    bool MapRegion(uint64_t offset, uint32_t size);

    std::shared_ptr<plat::FileMapping> mapping_;
    bool ownsHandles_ = false;
    const uint8_t* viewBase_ = nullptr;
    size_t viewLength_ = 0;
    uint64_t regionOffset_ = 0; // of the viewed bytes in the file

};
