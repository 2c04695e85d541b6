/*
 * Builds an index of files by bare lower-cased name and opens them from it later. AddPaths splits
 * the list, IndexDirectory starts a walk, WalkDirectory descends, and IndexFile stores a record
 * for the first file found under a name; Open, OpenRegion and Find then share Lookup. The name set
 * is held only while AddPaths runs, so a direct IndexDirectory call checks names against this
 * manager's own index alone.
 */
#include "engine/resources/GFileSystem.h"

#include <memory>

#include "engine/EngineUtils.h"
#include "engine/GMappedFileStream.h"
#include "engine/resources/DataChecksum.h"
#include "engine/resources/PathText.h"
#include "platform/constants.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/text.h"

namespace {

// What AddPaths looks at of its text.
constexpr size_t kPathListChars = 5999;

// Names on disk are UTF-8; the game's are code page 1252. A name 1252 cannot
// hold stays as it is on disk, so that its path still resolves.
std::string GameName(const std::string& diskName) {
    std::string name = plat::Utf8ToCp1252(diskName);
    return plat::Cp1252ToUtf8(name) == diskName ? name : diskName;
}

} // namespace

// The offset is worked out from the finished path, so path must stay declared before nameOffset.
// For "data\" and "a.bmp" the path has 10 characters and the name starts at 10 - 5 = 5.
FileRecord::FileRecord(const std::string& directory, const std::string& lowerName)
    : path(JoinDirectory(directory, lowerName)), nameOffset(path.size() - lowerName.size()) {}

GFileSystem::GFileSystem() = default;

GFileSystem::~GFileSystem() = default;

void GFileSystem::AddPaths(const char* pathList, NameSet* names, uint32_t* dataChecksum, int checksumAll) {
    files_.Clear();
    names_ = names;
    std::string text(pathList ? pathList : "");
    if (text.size() > kPathListChars) text.resize(kPathListChars);
    for (std::string& entry : SplitPathList(text, SIZE_MAX)) {
        // Reading the last character needs a non-empty entry. An entry that was only a mark
        // becomes empty here and is skipped below.
        const char mark = entry.back();
        if (mark == '#' || mark == '*') entry.pop_back();
        if (entry.empty()) continue;
        IndexDirectory(entry.c_str(), mark == '#', dataChecksum, checksumAll);
    }
    ReportInvalidDirectories();
    names_ = nullptr;
}

void GFileSystem::IndexDirectory(const char* directory, int recurse, uint32_t* dataChecksum, int checksumAll) {
    if (!directory) return;
    // The set of entered directories is new for each listed entry, so a tree listed twice is
    // walked twice; IndexFile then drops the names it already knows.
    WalkState walk;
    walk.dataChecksum = dataChecksum;
    walk.checksumAll = checksumAll != 0;
    walk.recurse = recurse != 0;
    if (!plat::DirectoryExists(directory)) {
        invalid_.Add(directory);
        return;
    }
    WalkDirectory(directory, 0, walk);
}

void GFileSystem::WalkDirectory(const std::string& directory, int depth, WalkState& walk) {
    uint64_t device = 0, inode = 0;
    if (!plat::DirectoryIdentity(directory, &device, &inode) || !walk.entered.emplace(device, inode).second) return;
    for (const plat::DirEntry& entry : plat::ListDirectory(directory)) {
        bool isDirectory = entry.isDirectory;
        bool isFile = !entry.isDirectory && !entry.isSymlink;
        // A link counts as whatever it points to. One whose target is missing is neither directory
        // nor file and is passed over.
        if (entry.isSymlink) {
            const std::string target = JoinDirectory(directory, entry.name);
            isDirectory = plat::DirectoryExists(target);
            isFile = !isDirectory && plat::FileExists(target);
        }
        if (isDirectory) {
            // The test on the last character keeps "." and ".." from being walked. The listed
            // directory has depth 0, so its descendants are entered down to depth 32.
            if (walk.recurse && entry.name.back() != '.' && depth < kMaxDepth)
                WalkDirectory(JoinDirectory(directory, entry.name) + "\\", depth + 1, walk);
        } else if (isFile) {
            IndexFile(directory, entry.name, walk);
        }
    }
}

void GFileSystem::IndexFile(const std::string& directory, const std::string& diskName, WalkState& walk) {
    const std::string name = LowerCaseAscii(GameName(diskName));
    if ((names_ && names_->Contains(name.c_str())) || files_.Find(name.c_str()) >= 0) return;
    auto record = std::make_unique<FileRecord>(directory, name);
    // Copied now because record is null after release() below. Until the index has accepted the
    // record, the unique_ptr still frees it on the early return.
    const std::string path = record->path;
    // A full index leaves the file out.
    if (files_.Add(record.get()) < 0) return;
    record.release();
    if (names_) names_->Add(name.c_str());
    if (walk.dataChecksum && CountsForDataChecksum(name.c_str(), walk.checksumAll, true)) {
        GMappedFileStream file;
        // The unsigned sum wraps modulo 2^32 and does not depend on the order of the files. A file
        // that cannot be opened stays indexed but adds nothing.
        if (file.Open(path.c_str())) *walk.dataChecksum += file.CRC32();
    }
}

void GFileSystem::ReportInvalidDirectories() const {
    if (invalid_.Count() == 0) return;
    std::string text = "The following directories are invalid:\n\n";
    for (int32_t i = 0; i < invalid_.Count(); ++i) {
        const std::string_view directory = invalid_.At(i);
        // The 1 is for the newline. With 5700 characters so far, a 200-character directory still
        // fits at 5901 and is added, and the list then ends because it has passed 5740.
        if (text.size() + directory.size() + 1 > kReportChars) break;
        text.append(directory).append("\n");
        if (text.size() > kReportStop) break;
    }
    plat::MessageBox(nullptr, text.c_str(), "Invalid directories", plat::MB_OK | plat::MB_ICONINFORMATION);
}

const FileRecord* GFileSystem::Lookup(const char* name) const {
    return name ? files_.EntryAt(files_.Find(name)) : nullptr;
}

// The mapping closes on return, so the bytes are copied into a stream of their own, which the
// caller must delete.
GMemStream* GFileSystem::Open(const char* name) {
    const FileRecord* record = Lookup(name);
    if (!record) return nullptr;
    GMappedFileStream file;
    if (!file.Open(record->path.c_str())) return nullptr;
    auto stream = std::make_unique<GMemStream>();
    if (!stream->OpenFrom(file, file.Size())) return nullptr;
    return stream.release();
}

GStream* GFileSystem::OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int) {
    const FileRecord* record = Lookup(name);
    if (!record) return nullptr;
    auto file = std::make_unique<GMappedFileStream>();
    if (!file->Open(record->path.c_str())) return nullptr;
    // The outputs are written only after the file has opened; on failure they keep their old
    // values.
    if (offset) *offset = 0;
    if (size) *size = file->Size();
    return file.release();
}

bool GFileSystem::Find(const char* name, char* buffer, uint32_t size) {
    const FileRecord* record = Lookup(name);
    if (buffer && size > 0) SafeStrCopy(buffer, record ? record->path.c_str() : "", size);
    return record != nullptr;
}
