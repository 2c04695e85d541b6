#include "engine/GMappedFileStream.h"

#include <algorithm>
#include <zlib.h>

#include "platform/files.h"
#include "platform/machine.h"

GMappedFileStream::~GMappedFileStream() {
    GMappedFileStream::Close();
}

bool GMappedFileStream::Open(const char* name) {
    Close();
    if (!name) return false;
    auto mapping = std::make_shared<plat::FileMapping>();
    // The memory stream counts in 32 bits; a larger file cannot be viewed whole.
    if (!mapping->Open(name) || mapping->Size() > UINT32_MAX) return false;
    mapping_ = std::move(mapping);
    ownsHandles_ = true;
    return MapRegion(0, static_cast<uint32_t>(mapping_->Size()));
}

bool GMappedFileStream::OpenShared(const GMappedFileStream& other, uint32_t offset, uint32_t size) {
    // Taken before closing: other may be this stream.
    std::shared_ptr<plat::FileMapping> mapping = other.mapping_;
    Close();
    if (!mapping || !mapping->IsOpen()) return false;
    if (uint64_t{offset} + size > mapping->Size()) return false;
    mapping_ = std::move(mapping);
    ownsHandles_ = false;
    return MapRegion(offset, size);
}

bool GMappedFileStream::MapRegion(uint64_t offset, uint32_t size) {
    uint64_t granularity = plat::AllocationGranularity();
    if (granularity == 0) granularity = 1;
    uint64_t aligned = offset - offset % granularity;
    size_t lead = static_cast<size_t>(offset - aligned);
    const uint8_t* view = mapping_->MapView(aligned, size + lead);
    if (!view) {
        Close();
        return false;
    }
    viewBase_ = view;
    viewLength_ = size + lead;
    regionOffset_ = offset;
    OpenOnBuffer(const_cast<uint8_t*>(view + lead), size, false, kRead);
    return true;
}

uint32_t GMappedFileStream::CRC32() {
    if (!Data() || !mapping_) return 0;
    // Read from the file, not the view: another program may cut the file short
    // while it is indexed, and a view past its end ends the process.
    uLong crc = crc32(0L, nullptr, 0);
    uint8_t block[65536];
    for (uint32_t done = 0; done < Size();) {
        const size_t want = std::min<size_t>(sizeof block, Size() - done);
        const size_t got = mapping_->Read(regionOffset_ + done, block, want);
        crc = crc32(crc, block, static_cast<uInt>(got));
        if (got < want) break;
        done += static_cast<uint32_t>(got);
    }
    return static_cast<uint32_t>(crc);
}

bool GMappedFileStream::Close() {
    if (viewBase_) plat::FileMapping::UnmapView(viewBase_, viewLength_);
    viewBase_ = nullptr;
    viewLength_ = 0;
    mapping_.reset();
    ownsHandles_ = false;
    return GMemStream::Close();
}

uint32_t GMappedFileStream::Write(const void*, uint32_t) {
    return 0;
}
