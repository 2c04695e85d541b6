// Sound files from outside: the header reader over the input as a whole file
// and as a member inside a larger archive region, then the samples it finds:
// decoded when compressed, and the echoed copy a short sound gets. The first
// 8 bytes are the echo record, the 9th picks the member's offset.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/GMemStream.h"
#include "engine/Memory.h"
#include "engine/sound/DeltaLevelTable.h"
#include "engine/sound/GSoundDecoder.h"
#include "engine/sound/SoundEcho.h"
#include "engine/sound/SoundFileReader.h"

namespace {

// A short sound's echo is built from at most 2 s of samples.
constexpr uint32_t kEchoSourceBytes = 88200;
// Decoding is checked on a bounded prefix so each input stays quick.
constexpr uint32_t kDecodeBytes = 1 << 16;

std::unique_ptr<GMemStream> Over(const std::vector<uint8_t>& bytes) {
    auto* block = static_cast<uint8_t*>(TrackedNew(bytes.size() ? bytes.size() : 1));
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    auto stream = std::make_unique<GMemStream>();
    stream->OpenOnBuffer(block, static_cast<uint32_t>(bytes.size()), true, GStream::kRead);
    return stream;
}

void CheckFile(const DeltaLevelTable& table, const std::vector<uint8_t>& blob, uint32_t offset, uint32_t size,
               const SoundEnvironment& echo) {
    std::unique_ptr<GMemStream> stream = Over(blob);
    stream->Seek(offset);
    SoundFileInfo info;
    if (!ReadSoundFileHeader(*stream, offset, size, info)) return;
    const uint64_t end = static_cast<uint64_t>(offset) + size;
    const uint64_t stored = info.compressed ? info.storedLength : info.dataLength;
    if (info.dataOffset < offset || info.dataOffset + stored > end) __builtin_trap();

    std::unique_ptr<GStream> samples;
    if (info.compressed) {
        auto decoder = std::make_unique<GSoundDecoder>(table);
        decoder->Attach(Over(blob), info.dataOffset);
        samples = std::move(decoder);
    } else {
        samples = Over(blob);
        samples->Seek(info.dataOffset);
    }
    const uint32_t want = std::min(info.dataLength, kDecodeBytes) & ~1u;
    std::vector<int16_t> decoded(want / 2 + 1);
    const uint32_t got = samples->Read(decoded.data(), want);
    if (got > want) __builtin_trap();
    decoded.resize(got / 2);
    if (info.dataLength <= kEchoSourceBytes) {
        std::unique_ptr<GMemStream> echoed = BuildEchoStream(decoded, echo);
        if (echoed && echoed->Size() < 2 * decoded.size()) __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 9 || size > (1u << 20)) return 0;
    SoundEnvironment echo;
    echo.echoCount = data[0] & 3;
    echo.echoBoost = data[1] & 7;
    echo.echoStep = static_cast<uint16_t>(data[2] & 7);
    echo.echoDelay = static_cast<uint32_t>(data[3]) | static_cast<uint32_t>(data[4]) << 8;
    const uint32_t memberOffset = data[8];
    data += 9;
    size -= 9;
    static const DeltaLevelTable table;

    const std::vector<uint8_t> file(data, data + size);
    CheckFile(table, file, 0, static_cast<uint32_t>(size), echo);
    // The same file as a stored archive member, with other members' bytes around it.
    std::vector<uint8_t> archive(memberOffset, 0x50);
    archive.insert(archive.end(), file.begin(), file.end());
    archive.insert(archive.end(), 64, 0x4B);
    CheckFile(table, archive, memberOffset, static_cast<uint32_t>(size), echo);
    return 0;
}
