#pragma once
// A directory (optionally its whole tree) as a file manager: walked once,
// every file remembered by its bare lower-cased name, opened later by name
// without listing the directory again.
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "engine/FileManager.h"
#include "engine/SortedIndex.h"
#include "engine/resources/NameSet.h"

struct FileRecord : public TrackedObject {
    // The directory as given, a backslash unless it ends in a separator, the lower-cased file name.
    FileRecord(const std::string& directory, const std::string& lowerName);
    const char* FileName() const { return path.c_str() + nameOffset; }

    std::string path;
    size_t nameOffset = 0;
};

inline IndexKey FileRecordKey(const FileRecord& record) {
    return IndexKey{record.FileName(), nullptr, 0};
}

class GFileSystem : public FileManager {
public:
    // Directories nested deeper than this below an entry are not walked.
    static constexpr int kMaxDepth = 32;
    // The invalid-directories text, terminator excluded, and where appending stops.
    static constexpr size_t kReportChars = 5999;
    static constexpr size_t kReportStop = 5740;

    GFileSystem();
    ~GFileSystem() override;

    // Clears the index, then indexes each directory of the ';'-separated list:
    // a trailing '#' walks the whole tree, a trailing '*' is dropped. Names
    // already in the set (null: only this manager's own) are not indexed; the
    // new ones join it. Directories that cannot be read are shown in one
    // "Invalid directories" box at the end.
    void AddPaths(const char* pathList, NameSet* names, uint32_t* dataChecksum, int checksumAll);
    // Indexes one directory, listed by its path (the current directory is never changed).
    void IndexDirectory(const char* directory, int recurse, uint32_t* dataChecksum, int checksumAll);

    // A copy of the whole file, or null when not indexed or unreadable.
    GMemStream* Open(const char* name) override;
    // The file mapped whole: *offset 0, *size its size. The seek flag is not used.
    GStream* OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int seek) override;
    // The buffer gets the file's path, or an empty string when it is not indexed.
    bool Find(const char* name, char* buffer, uint32_t size) override;

    int32_t FileCount() const { return files_.Count(); }
    const FileRecord* FileAt(int32_t i) const { return files_.EntryAt(i); }
    const NameSet& InvalidDirectories() const { return invalid_; }

private:
    struct WalkState {
        uint32_t* dataChecksum = nullptr;
        bool checksumAll = false;
        bool recurse = false;
        // Device and inode of every directory entered, so that links cannot make the walk loop.
        std::set<std::pair<uint64_t, uint64_t>> entered;
    };

    void WalkDirectory(const std::string& directory, int depth, WalkState& walk);
    void IndexFile(const std::string& directory, const std::string& diskName, WalkState& walk);
    const FileRecord* Lookup(const char* name) const;
    void ReportInvalidDirectories() const;

    EntryIndex<FileRecord, &FileRecordKey> files_{20};
    NameSet invalid_;
    NameSet* names_ = nullptr; // lent while AddPaths runs
};
