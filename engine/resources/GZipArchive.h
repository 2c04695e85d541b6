#pragma once
// A ZIP archive as a file manager: the central directory is read once, members
// are indexed by bare name (folders flattened, first name wins) and handed out
// as memory streams (stored members copied, deflated ones inflated) or as
// regions of the archive file. The archive stays open while the manager lives.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/FileManager.h"
#include "engine/GFileStream.h"
#include "engine/SortedIndex.h"

class NameSet;

struct ZipMember : public TrackedObject {
    std::string name; // bare file name, lower-cased
    uint32_t dataOffset = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint8_t deflated = 0; // any method but 0 goes to the inflater
};

inline IndexKey ZipMemberKey(const ZipMember& member) {
    return IndexKey{member.name.c_str(), nullptr, 0};
}

class GZipArchive : public FileManager {
public:
    // Longest member name the central directory may give, terminator excluded.
    static constexpr uint32_t kMaxMemberName = 259;

    GZipArchive();
    ~GZipArchive() override;

    // Opens the archive and indexes its members; 1 on success, 0 on failure (the
    // caller then deletes the manager). Names already in the set, or earlier in
    // this archive, are not indexed; on success the indexed names join the set
    // and the CRC-32 of those that count is added to *dataChecksum (null: none
    // gathered). A failed archive adds neither names nor checksum.
    int Open(const char* path, NameSet* names, uint32_t* dataChecksum, int checksumAll);

    GMemStream* Open(const char* name) override;
    // A stored member: a new file stream on the archive (at the data when seek
    // is 1), *offset the data's offset. A deflated one: the inflated member, *offset 0.
    GStream* OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int seek) override;
    // The buffer (when given with a size) is emptied, then gets the asked name for an indexed member.
    bool Find(const char* name, char* buffer, uint32_t size) override;

    // Inflates the member into output (uncompressedSize bytes); returns
    // uncompressedSize, or 0 when it does not inflate to exactly that size.
    uint32_t Inflate(const ZipMember& member, uint8_t* output);

    bool IsOpen() const { return archiveStream_ != nullptr; }
    int32_t MemberCount() const { return members_.Count(); }
    const ZipMember* MemberAt(int32_t i) const { return members_.EntryAt(i); }
    const std::string& ArchivePath() const { return archivePath_; }

private:
    struct Scan;

    bool ReadMember(Scan& scan);
    // The data offset from the member's local header, checked against the archive.
    bool LocateData(uint32_t localHeaderOffset, ZipMember& member, uint32_t archiveSize);
    const ZipMember* Lookup(const char* name) const;
    // Null when the member does not inflate to its stated size.
    GMemStream* Inflated(const ZipMember& member);
    // The CRC-32 is not checked: the stated size is what must match.
    bool InflateInto(const ZipMember& member, uint8_t* output);
    void Reset();

    std::unique_ptr<GFileStream> archiveStream_;
    EntryIndex<ZipMember, &ZipMemberKey> members_{20};
    std::string archivePath_;
};
