#pragma once
// Files by the game's own names: '\' and '/' both separate, names match on
// disk without regard to case (an exact match first), and a drive prefix such
// as "c:\" means the game's own folder.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The folder that "c:\" and relative names start from: the current directory
// when the process started, unless set.
std::string GameFolder();
void SetGameFolder(const std::string& nativePath);

// Turns a game name into a native path: separators become '/', a drive prefix
// becomes the game folder, each component is matched case-insensitively
// against what exists (components that do not exist keep their spelling).
// A name that is not valid UTF-8 is taken as 1252 and converted; a leading
// separator is the root of the native file system (native absolute paths).
std::string ResolvePath(std::string_view name);

// True when a name from data, console or network text stays inside the game
// folder: not absolute (a drive prefix counts as absolute), no ".." component.
bool IsContainedPath(std::string_view name);

// fopen of the resolved name; mode as the C library's ("rb", "wb", "w+b", ...).
FILE* OpenFile(std::string_view name, const char* mode);
// Writes the stream's buffered bytes and waits until the disk holds the file.
bool SyncFile(FILE* file);
bool FileExists(std::string_view name);      // a regular file
bool DirectoryExists(std::string_view name); // a directory
// Size of a regular file; -1 when it cannot be read.
int64_t FileSize(std::string_view name);
// Modification time of a regular file in whole seconds since 1970-01-01 UTC; false when absent.
bool GetFileTime(std::string_view name, int64_t* secondsSince1970);
// Sets a file's modification (and access) time; false when the file cannot be changed.
bool SetFileTime(std::string_view name, int64_t secondsSince1970);
bool DeleteFile(std::string_view name);
// Replaces an existing destination, as one atomic step where the system allows.
bool RenameFile(std::string_view from, std::string_view to);
bool CreateDirectory(std::string_view name);
// Writes the bytes to a temporary file in the same folder and renames it over the name.
bool WriteFileAtomic(std::string_view name, const void* data, size_t size);
// A name in the folder that no file has yet: prefix, the process id, a number, the extension
// (a '.' is put before an extension without one). The result is the folder's
// own form joined with the name; a name given out is not given out again.
std::string UniqueFileName(std::string_view folder, std::string_view prefix, std::string_view extension);

struct DirEntry {
    std::string name; // the entry's own name, as on disk
    bool isDirectory = false;
    bool isSymlink = false; // the entry itself is a symbolic link
    uint64_t size = 0;
};
// Entries of one directory, without "." and "..", sorted by name (byte order).
// Empty when the directory cannot be read.
std::vector<DirEntry> ListDirectory(std::string_view name);
// Device and inode of a directory, so that a walk can notice loops; false when absent.
bool DirectoryIdentity(std::string_view name, uint64_t* device, uint64_t* inode);

// The game's current directory as a native path (no trailing separator except
// for "/"). It is the game folder: relative names, "c:\" and this all agree.
// SetCurrentDirectory resolves the name, changes the process's directory and
// makes it the game folder.
std::string GetCurrentDirectory();
bool SetCurrentDirectory(std::string_view name);
// Native path of the running program.
std::string GetModuleFileName();

// A read-only mapping of a whole file; views are read-only.
class FileMapping {
public:
    FileMapping() = default;
    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    bool Open(std::string_view name);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    uint64_t Size() const { return size_; }
    // offset must be a multiple of AllocationGranularity(); null on failure.
    // A view of 0 bytes (or of an empty file) is a valid non-null pointer.
    const uint8_t* MapView(uint64_t offset, size_t length);
    static void UnmapView(const uint8_t* view, size_t length);
    // Reads from the file itself, not a view: a file cut short since it was
    // opened gives fewer bytes here, where touching a view would end the process.
    size_t Read(uint64_t offset, void* buffer, size_t length) const;

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

} // namespace plat
