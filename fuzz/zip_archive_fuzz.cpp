// ZIP archives: opening (end record, central directory, local headers) and reading every member.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/GMemStream.h"
#include "engine/resources/GZipArchive.h"
#include "engine/resources/NameSet.h"
#include "fuzz/FuzzScratch.h"
#include "platform/platform.h"

namespace {

// Takes ownership of the stream and deletes it once it is read; null is accepted, so callers can
// pass the result of an open unchecked.
void Drain(GStream* stream, uint32_t size) {
    if (!stream) return;
    // The size derives from the fuzzed archive, so the buffer is capped at 1 MiB and a larger
    // member is read in repeated full blocks.
    std::vector<uint8_t> bytes(size < 1 << 20 ? size : 1 << 20);
    // The first short read ends the loop. A size of zero must skip it, because a read of zero
    // bytes would equal the buffer size for ever.
    while (!bytes.empty() && stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size()) {
    }
    delete stream;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteFuzzFile("input.zip", data, size);
    NameSet names;
    names.Add("taken.dat");
    uint32_t checksum = 0;
    GZipArchive archive;
    archive.Open(path.c_str(), &names, &checksum, 0);
    for (int32_t i = 0; i < archive.MemberCount(); ++i) {
        const ZipMember* member = archive.MemberAt(i);
        if (!member) continue;
        const char* name = member->name.c_str();
        char found[16];
        archive.Find(name, found, sizeof found);
        if (GMemStream* stream = archive.Open(name)) Drain(stream, stream->Size());
        uint32_t offset = 0, length = 0;
        GStream* region = archive.OpenRegion(name, &offset, &length, 1);
        Drain(region, length);
    }
    return 0;
}
