#include "engine/sound/SoundFileReader.h"

#include <cstring>

#include "engine/GStream.h"
#include "engine/sound/CompressedSoundEncoder.h"

namespace {

constexpr uint32_t kMinFormatBytes = 14;
// The PCM format record; the rest of a longer chunk is skipped.
constexpr uint32_t kFormatRecordBytes = 16;
// One code can be a single bit, and each yields at most one 2-byte sample.
constexpr uint64_t kMaxDecodedBytesPerStoredByte = 16;

uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Reads within the file's region only: inside an archive the stream goes on into other members.
class RegionReader {
public:
    RegionReader(GStream& stream, uint32_t offset, uint32_t size)
        : stream_(stream), end_(static_cast<uint64_t>(offset) + size), position_(offset) {}

    uint64_t Remaining() const { return end_ > position_ ? end_ - position_ : 0; }
    uint64_t Position() const { return position_; }
    bool Read(void* buffer, uint32_t n) {
        if (n > Remaining() || stream_.Read(buffer, n) != n) return false;
        position_ += n;
        return true;
    }
    bool SeekTo(uint64_t position) {
        if (position > end_ || !stream_.Seek(static_cast<uint32_t>(position))) return false;
        position_ = position;
        return true;
    }

private:
    GStream& stream_;
    uint64_t end_;
    uint64_t position_;
};

bool ReadCompressed(RegionReader& in, SoundFileInfo& out) {
    uint8_t header[CompressedSoundHeader::kSize];
    if (!in.Read(header, sizeof header)) return false;
    if (U32(header) != CompressedSoundHeader::kMagic || U32(header + 4) != CompressedSoundHeader::kVersion)
        return false;
    out.compressed = true;
    out.storedLength = U32(header + 8);
    out.dataLength = U32(header + 12);
    out.dataOffset = static_cast<uint32_t>(in.Position());
    return true;
}

// The chunk scan: the data chunk ends it once the format chunk has been seen.
bool ReadWave(RegionReader& in, SoundFileInfo& out) {
    uint8_t riff[12];
    if (!in.Read(riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    bool formatSeen = false;
    bool dataSeen = false;
    for (;;) {
        uint8_t id[4];
        if (!in.Read(id, sizeof id)) break; // no further chunk
        uint8_t sizeField[4];
        if (!in.Read(sizeField, sizeof sizeField)) return false;
        const uint32_t size = U32(sizeField);
        const bool isData = std::memcmp(id, "data", 4) == 0;
        const bool isFormat = std::memcmp(id, "fmt ", 4) == 0;
        if ((isData || isFormat) && size > in.Remaining()) return false;
        if (isData) {
            out.dataOffset = static_cast<uint32_t>(in.Position());
            out.dataLength = size;
            dataSeen = true;
            if (formatSeen) break;
        } else if (isFormat) {
            if (size < kMinFormatBytes) return false;
            uint8_t record[kFormatRecordBytes];
            const uint32_t kept = size < sizeof record ? size : sizeof record;
            if (!in.Read(record, kept)) return false;
            formatSeen = true;
            // A longer record's further bytes are not used; a chunk is padded to an even size.
            if (!in.SeekTo(in.Position() + (size - kept) + (size & 1))) return false;
            continue;
        }
        // A skip past the end leaves no further chunk to read.
        const uint64_t next = in.Position() + size + (size & 1);
        if (next >= in.Position() + in.Remaining()) break;
        if (!in.SeekTo(next)) return false;
    }
    return dataSeen;
}

} // namespace

bool ReadSoundFileHeader(GStream& stream, uint32_t regionOffset, uint32_t regionSize, SoundFileInfo& out) {
    out = SoundFileInfo{};
    RegionReader in(stream, regionOffset, regionSize);
    if (ReadCompressed(in, out)) {
        const uint64_t stored = out.storedLength;
        return stored <= in.Remaining() && out.dataLength <= stored * kMaxDecodedBytesPerStoredByte;
    }
    out = SoundFileInfo{};
    if (!in.SeekTo(regionOffset)) return false;
    if (!ReadWave(in, out)) return false;
    // The data offset is where the stream stands at the data's first byte.
    return in.SeekTo(out.dataOffset);
}
