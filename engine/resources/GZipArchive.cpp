/*
 * Reads a zip archive's central directory once and then serves its members by bare lower-cased
 * name. Opening finds the end record, loads the directory into a Scan and lets ReadMember take one
 * header at a time, with LocateData finding where the member's bytes start. Later calls go through
 * Lookup and either copy stored bytes or inflate them. These reads move the position of the one
 * archiveStream_, so each seeks first. A failure while scanning resets the object, and the
 * caller's name set and checksum change only on success.
 */
#include "engine/resources/GZipArchive.h"

#include <zlib.h>

#include "engine/EngineUtils.h"
#include "engine/GMemStream.h"
#include "engine/resources/DataChecksum.h"
#include "engine/resources/LittleEndian.h"
#include "engine/resources/NameSet.h"
#include "engine/resources/PathText.h"

namespace {

constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kEndRecordSize = 22;
constexpr uint32_t kCentralHeaderSize = 46;
constexpr uint32_t kLocalHeaderSize = 30;

// Deflate cannot expand its input more than 1032 times, so a member claiming
// more is broken and its output is never allocated.
bool InflatableTo(uint32_t compressedSize, uint32_t uncompressedSize) {
    // The arithmetic is 64-bit because a compressed size above about 4.16 million bytes would
    // overflow 32 bits when multiplied. For 10 compressed bytes the limit is 10 * 1032 + 4096 =
    // 14416.
    return uint64_t{uncompressedSize} <= uint64_t{compressedSize} * 1032 + 4096;
}

bool Skip(GStream& stream, uint32_t n) {
    return stream.Seek(stream.Tell() + n);
}

} // namespace

// State of one opening. The checksum gathers here, apart from the caller's total, so that a
// refused archive leaves that total alone.
struct GZipArchive::Scan {
    GMemStream directory;
    NameSet* names = nullptr;
    bool gatherChecksum = false;
    bool checksumAll = false;
    uint32_t checksum = 0;
    uint32_t archiveSize = 0;
};

GZipArchive::GZipArchive() = default;

GZipArchive::~GZipArchive() = default;

void GZipArchive::Reset() {
    archiveStream_.reset();
    archivePath_.clear();
    members_.Clear();
}

int GZipArchive::Open(const char* path, NameSet* names, uint32_t* dataChecksum, int checksumAll) {
    Reset();
    if (!path) return 0;
    auto stream = std::make_unique<GFileStream>();
    if (!stream->Open(path, GStream::kRead)) return 0;
    archivePath_ = path;

    // The end record must be the last 22 bytes: archive comments are not supported.
    const uint32_t archiveSize = stream->Size();
    uint8_t end[kEndRecordSize];
    if (archiveSize < kEndRecordSize || !stream->Seek(archiveSize - kEndRecordSize) ||
        stream->Read(end, kEndRecordSize) != kEndRecordSize || LoadU32LE(end) != kEndRecordSignature)
        return 0;
    const uint16_t recordCount = LoadU16LE(end + 8);
    const uint32_t directoryOffset = LoadU32LE(end + 16);
    // Keeps the subtraction below from wrapping and makes the block at least 22 bytes long.
    if (directoryOffset > archiveSize - kEndRecordSize) return 0;

    Scan scan;
    scan.names = names;
    scan.gatherChecksum = dataChecksum != nullptr;
    scan.checksumAll = checksumAll != 0;
    scan.archiveSize = archiveSize;
    // The block runs on through the end record. When the headers end right before it, a record
    // count that is too high finds only 22 bytes where a 46-byte header is due, and the archive is
    // refused.
    const uint32_t directorySize = archiveSize - directoryOffset;
    auto* block = static_cast<uint8_t*>(TrackedNew(directorySize));
    if (!stream->Seek(directoryOffset) || stream->Read(block, directorySize) != directorySize) {
        TrackedDelete(block);
        return 0;
    }
    // The stream takes ownership of the block here, so the later returns do not free it.
    scan.directory.OpenOnBuffer(block, directorySize, true, GStream::kRead);
    // Must be set before the loop, because LocateData reads the local headers through it.
    archiveStream_ = std::move(stream);

    for (uint32_t i = 0; i < recordCount; ++i)
        if (!ReadMember(scan)) {
            // Nothing of a refused archive stays readable.
            Reset();
            return 0;
        }

    // Names and checksum are given only by an archive that opened, so that a
    // discarded one hides nothing from the managers after it.
    if (names) {
        for (int32_t i = 0; i < members_.Count(); ++i)
            if (const ZipMember* member = members_.EntryAt(i)) names->Add(member->name.c_str());
    }
    if (dataChecksum) *dataChecksum += scan.checksum;
    return 1;
}

// False refuses the whole archive, while true also covers entries that are passed over. Each path
// that returns true has moved the directory stream past the name, extra field and comment, so the
// next call starts at a header.
bool GZipArchive::ReadMember(Scan& scan) {
    uint8_t header[kCentralHeaderSize];
    if (scan.directory.Read(header, kCentralHeaderSize) != kCentralHeaderSize ||
        LoadU32LE(header) != kCentralHeaderSignature)
        return false;
    const uint16_t method = LoadU16LE(header + 10);
    const uint32_t crc = LoadU32LE(header + 16);
    const uint32_t compressedSize = LoadU32LE(header + 20);
    const uint32_t uncompressedSize = LoadU32LE(header + 24);
    const uint16_t nameLength = LoadU16LE(header + 28);
    const uint32_t trailerLength = uint32_t{LoadU16LE(header + 30)} + LoadU16LE(header + 32);
    const uint32_t localHeaderOffset = LoadU32LE(header + 42);

    // Folders and empty files.
    if (compressedSize == 0 && uncompressedSize == 0) return Skip(scan.directory, nameLength + trailerLength);

    // Also protects rawName, which has room for kMaxMemberName characters and the terminator.
    if (nameLength > kMaxMemberName) return false;
    char rawName[kMaxMemberName + 1];
    if (scan.directory.Read(rawName, nameLength) != nameLength) return false;
    rawName[nameLength] = '\0';
    if (!Skip(scan.directory, trailerLength)) return false;

    auto member = std::make_unique<ZipMember>();
    // The folder part is dropped, so members in different folders can share a name; the first one
    // in the directory is kept.
    member->name = LowerCaseAscii(BaseFileName(rawName));
    member->compressedSize = compressedSize;
    member->uncompressedSize = uncompressedSize;
    // Method 0 means stored; any other number is handled as deflate.
    member->deflated = method != 0;

    const char* name = member->name.c_str();
    // A known name returns before its local header is looked at, so it adds nothing to the
    // checksum and damage there does not refuse the archive.
    if (members_.Find(name) >= 0 || (scan.names && scan.names->Contains(name))) return true;
    if (!LocateData(localHeaderOffset, *member, scan.archiveSize)) return false;
    // The CRC is the one written in the directory; nothing is inflated to obtain it.
    if (scan.gatherChecksum && CountsForDataChecksum(name, scan.checksumAll, false)) scan.checksum += crc;
    // A full index leaves the member out; the archive still opens.
    if (members_.Add(member.get()) >= 0) member.release();
    return true;
}

bool GZipArchive::LocateData(uint32_t localHeaderOffset, ZipMember& member, uint32_t archiveSize) {
    // The data follows the local header's own name and extra field, which need
    // not match the central directory's (the ordinary zip tool writes extra fields).
    uint8_t local[kLocalHeaderSize];
    if (uint64_t{localHeaderOffset} + kLocalHeaderSize > archiveSize || !archiveStream_->Seek(localHeaderOffset) ||
        archiveStream_->Read(local, kLocalHeaderSize) != kLocalHeaderSize || LoadU32LE(local) != kLocalHeaderSignature)
        return false;
    // Summed in 64 bits so that a large offset cannot wrap past the check below. A header at 100
    // with a 5-byte name and a 28-byte extra field puts the data at 100 + 30 + 5 + 28 = 163.
    const uint64_t dataOffset =
        uint64_t{localHeaderOffset} + kLocalHeaderSize + LoadU16LE(local + 26) + LoadU16LE(local + 28);
    const uint32_t stored = member.deflated ? member.compressedSize : member.uncompressedSize;
    if (dataOffset + stored > archiveSize) return false;
    // The cast loses nothing, since the offset was just shown to lie within the 32-bit archive
    // size.
    member.dataOffset = static_cast<uint32_t>(dataOffset);
    return true;
}

const ZipMember* GZipArchive::Lookup(const char* name) const {
    if (!archiveStream_ || !name) return nullptr;
    return members_.EntryAt(members_.Find(name));
}

GMemStream* GZipArchive::Open(const char* name) {
    const ZipMember* member = Lookup(name);
    if (!member) return nullptr;
    if (member->deflated) return Inflated(*member);
    if (!archiveStream_->Seek(member->dataOffset)) return nullptr;
    auto stream = std::make_unique<GMemStream>();
    if (!stream->OpenFrom(*archiveStream_, member->uncompressedSize)) return nullptr;
    return stream.release();
}

// A deflated member comes back as its own inflated memory stream with offset 0. A stored one comes
// back as a second handle on the whole archive, so its position is independent of archiveStream_;
// the caller reads *size bytes from *offset, and seek 1 places the handle there already. The
// caller owns the stream in both cases.
GStream* GZipArchive::OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int seek) {
    const ZipMember* member = Lookup(name);
    if (!member) return nullptr;
    GStream* stream = nullptr;
    if (member->deflated) {
        stream = Inflated(*member);
        if (stream && offset) *offset = 0;
    } else {
        auto file = std::make_unique<GFileStream>();
        if (!file->Open(archivePath_.c_str(), GStream::kRead)) return nullptr;
        if (seek == 1) file->Seek(member->dataOffset);
        if (offset) *offset = member->dataOffset;
        stream = file.release();
    }
    if (stream && size) *size = member->uncompressedSize;
    return stream;
}

bool GZipArchive::Find(const char* name, char* buffer, uint32_t size) {
    if (!archiveStream_) return false;
    if (buffer && size > 0) buffer[0] = '\0';
    if (!Lookup(name)) return false;
    // The buffer gets the name as asked for, since a member has no path on disk of its own.
    if (buffer && size > 0) SafeStrCopy(buffer, name, size);
    return true;
}

GMemStream* GZipArchive::Inflated(const ZipMember& member) {
    // Checked before the allocation, which would otherwise trust a claimed size of up to 4 GB.
    if (!InflatableTo(member.compressedSize, member.uncompressedSize)) return nullptr;
    auto* block = static_cast<uint8_t*>(TrackedNew(member.uncompressedSize));
    if (!InflateInto(member, block)) {
        TrackedDelete(block);
        return nullptr;
    }
    auto* stream = new GMemStream;
    stream->OpenOnBuffer(block, member.uncompressedSize, true, GStream::kRead);
    return stream;
}

// The output must have room for uncompressedSize bytes. After a failure it may hold part of the
// data although 0 is returned.
uint32_t GZipArchive::Inflate(const ZipMember& member, uint8_t* output) {
    return InflateInto(member, output) ? member.uncompressedSize : 0;
}

bool GZipArchive::InflateInto(const ZipMember& member, uint8_t* output) {
    if (!archiveStream_ || !output || !InflatableTo(member.compressedSize, member.uncompressedSize)) return false;
    auto* input = static_cast<uint8_t*>(TrackedNew(member.compressedSize));
    bool inflated = false;
    if (archiveStream_->Seek(member.dataOffset) &&
        archiveStream_->Read(input, member.compressedSize) == member.compressedSize) {
        z_stream z{};
        // Negative window bits select raw deflate data, which is how zip stores it, without a zlib
        // header or trailer.
        if (inflateInit2(&z, -MAX_WBITS) == Z_OK) {
            z.next_in = input;
            z.avail_in = member.compressedSize;
            z.next_out = output;
            z.avail_out = member.uncompressedSize;
            // One call is enough, because the whole input and the whole output buffer are supplied
            // at once.
            const int status = inflate(&z, Z_SYNC_FLUSH);
            inflated = (status == Z_OK || status == Z_STREAM_END) && z.total_out == member.uncompressedSize;
            // A full buffer before the end: data beyond the stated size would be cut off silently.
            if (inflated && status == Z_OK) {
                uint8_t probe;
                z.next_out = &probe;
                z.avail_out = 1;
                const int more = inflate(&z, Z_SYNC_FLUSH);
                // The spare byte must stay unused. If 100 bytes are stated but the data holds 101,
                // the first call fills the buffer with Z_OK, and this one writes the probe and
                // leaves avail_out at 0, so the member is refused. Z_BUF_ERROR only means that no
                // progress was possible.
                inflated = z.avail_out == 1 && (more == Z_OK || more == Z_STREAM_END || more == Z_BUF_ERROR);
            }
            inflateEnd(&z);
        }
    }
    // Reached after read, setup and inflate failures alike, so the input block is freed on each of
    // these paths.
    TrackedDelete(input);
    return inflated;
}
