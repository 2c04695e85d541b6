// File operations on game names.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace plat {
namespace {

// The creation mask, read once at start-up (reading it means setting it).
const mode_t kUmask = [] {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}();

// Follows symbolic links, so the callers judge a link by its target, and a dangling link counts as
// missing.
bool StatOf(std::string_view name, struct stat* st) {
    return ::stat(ResolvePath(name).c_str(), st) == 0;
}

// "a.dat" gives ".", "/a.dat" gives "/" and "/save/a.dat" gives "/save".
std::string ParentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Past this many bytes of one file a write fails, as on a full disk; negative: never.
std::atomic<int64_t> gWriteFailsAfter{-1};

bool WriteAll(int fd, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    // The limit is compared with the size of this one call. With a limit of 10, a write of 25
    // bytes puts down at most 10 and then fails with ENOSPC, while a write of exactly 10 goes
    // through.
    if (const int64_t limit = gWriteFailsAfter.load(); limit >= 0 && size > static_cast<uint64_t>(limit)) {
        if (limit > 0 && ::write(fd, p, static_cast<size_t>(limit)) < 0) return false;
        errno = ENOSPC;
        return false;
    }
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was taken; a call
        // interrupted by a signal is simply repeated.
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

namespace headless {
void FailFileWritesAfter(int64_t bytes) {
    gWriteFailsAfter = bytes;
}
} // namespace headless

FILE* OpenFile(std::string_view name, const char* mode) {
    if (!mode) return nullptr;
    return std::fopen(ResolvePath(name).c_str(), mode);
}

bool SyncFile(FILE* file) {
    // The stdio buffer must be flushed first, because fsync only covers what has already reached
    // the kernel.
    if (!file || std::fflush(file) != 0) return false;
    int result;
    do {
        result = ::fsync(::fileno(file));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool FileExists(std::string_view name) {
    struct stat st;
    return StatOf(name, &st) && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view name) {
    struct stat st;
    return StatOf(name, &st) && S_ISDIR(st.st_mode);
}

// Gives -1 for a missing name and also for directories and other non-regular files, so 0 means an
// existing empty file.
int64_t FileSize(std::string_view name) {
    struct stat st;
    if (!StatOf(name, &st) || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool GetFileTime(std::string_view name, int64_t* secondsSince1970) {
    struct stat st;
    if (!StatOf(name, &st) || !S_ISREG(st.st_mode)) return false;
    *secondsSince1970 = static_cast<int64_t>(st.st_mtim.tv_sec);
    return true;
}

// Sets both the access and the modification time, with the nanoseconds left at zero.
bool SetFileTime(std::string_view name, int64_t secondsSince1970) {
    struct timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(secondsSince1970);
    return ::utimensat(AT_FDCWD, ResolvePath(name).c_str(), times, 0) == 0;
}

bool DeleteFile(std::string_view name) {
    std::string path = ResolvePath(name);
    struct stat st;
    // lstat looks at the name itself, so a symbolic link to a directory can be deleted and its
    // target stays. Real directories are refused.
    if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(std::string_view from, std::string_view to) {
    return std::rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0;
}

bool CreateDirectory(std::string_view name) {
    return ::mkdir(ResolvePath(name).c_str(), 0777) == 0;
}

// Writes a temporary file beside the target, syncs it and renames it over the target, so readers
// see either the old content or the new. It must be in the same folder because rename cannot cross
// file systems.
bool WriteFileAtomic(std::string_view name, const void* data, size_t size) {
    if (!data && size > 0) return false;
    std::string path = ResolvePath(name);
    // Trailing slashes would leave the base name empty. For "/save/a.dat" the temporary name is
    // "/save/.a.dat.tmp" plus six characters chosen by mkstemp.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::string base = path.substr(path.find_last_of('/') + 1);
    std::string temp = ParentOf(path) + "/." + base + ".tmpXXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // The new file keeps the old one's permissions, or gets the usual ones.
    struct stat st;
    // mkstemp creates the file readable by its owner only, so the mode has to be set explicitly.
    // With a mask of 022 a new file gets 0644.
    mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~kUmask);
    ::fchmod(fd, mode);
    bool ok = WriteAll(fd, data, size) && ::fsync(fd) == 0;
    // close stands on the left of && so that it runs even after a failed write; its own failure
    // also counts, and prevents the rename.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

// Finds a free name but does not create the file. With prefix "sav", process id 812 and extension
// "tmp", the first try is "sav812_0.tmp" in the folder.
std::string UniqueFileName(std::string_view folderName, std::string_view prefix, std::string_view extension) {
    // Names handed out stay taken for the process, so two callers never share one;
    // the process id keeps programs running side by side in one folder apart.
    static std::mutex mutex;
    static std::set<std::string>* given = new std::set<std::string>;
    std::string dir(folderName);
    // A bare drive such as "C:" gets no separator, as adding one would turn it into the drive's
    // root. Otherwise the separator follows the style already in the name, with '/' as the
    // default.
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\' && !(dir.size() == 2 && dir[1] == ':'))
        dir += dir.find('\\') != std::string::npos ? '\\' : '/';
    std::string ext(extension);
    if (!ext.empty() && ext[0] != '.') ext.insert(ext.begin(), '.');
    std::lock_guard<std::mutex> lock(mutex);
    for (uint64_t n = 0;; ++n) {
        std::string candidate = dir + std::string(prefix) + std::to_string(::getpid()) + "_" + std::to_string(n) + ext;
        std::string resolved = ResolvePath(candidate);
        struct stat st;
        // The resolved path is what gets compared and remembered, so different spellings that
        // resolve alike count as one name. lstat makes a dangling link count as taken.
        if (::lstat(resolved.c_str(), &st) == 0 || given->count(resolved)) continue;
        given->insert(resolved);
        return candidate;
    }
}

// A folder that cannot be opened gives an empty list, just as an empty folder does.
std::vector<DirEntry> ListDirectory(std::string_view name) {
    std::vector<DirEntry> out;
    std::string dir = ResolvePath(name);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return out;
    if (dir.empty() || dir.back() != '/') dir += '/';
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        DirEntry entry;
        entry.name = std::string(n);
        struct stat st;
        // Links are described as links and not followed, so a link to a directory has isDirectory
        // false. An entry that cannot be examined is still listed, by name only.
        if (::lstat((dir + entry.name).c_str(), &st) == 0) {
            entry.isSymlink = S_ISLNK(st.st_mode);
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
        }
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    // readdir promises no order, so sorting by name makes the result repeatable.
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

// Device and inode together identify a directory, which lets two different names be compared for
// the same place.
bool DirectoryIdentity(std::string_view name, uint64_t* device, uint64_t* inode) {
    struct stat st;
    if (!StatOf(name, &st) || !S_ISDIR(st.st_mode)) return false;
    if (device) *device = static_cast<uint64_t>(st.st_dev);
    if (inode) *inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

// FileMapping ---------------------------------------------------------------

namespace {
// What a view of no bytes points at.
const uint8_t kEmptyView[1] = {0};
} // namespace

FileMapping::~FileMapping() {
    Close();
}

bool FileMapping::Open(std::string_view name) {
    Close();
    // Not blocking: a FIFO or a device among the files is refused below instead of waited on.
    int fd = ::open(ResolvePath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // The members are set only after all checks passed, so a failed Open leaves the mapping
    // closed, including when another file was open before.
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

// Can be called repeatedly. Views already mapped stay valid after the descriptor is closed and
// still need UnmapView.
void FileMapping::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

const uint8_t* FileMapping::MapView(uint64_t offset, size_t length) {
    // The offset must be a multiple of 65536. Testing it against size_ first keeps the subtraction
    // from wrapping, and offset + length is never formed, so it cannot overflow. In a file of
    // 100000 bytes, a view at 65536 may be at most 34464 long.
    if (fd_ < 0 || offset % 65536 != 0 || offset > size_ || length > size_ - offset) return nullptr;
    // mmap rejects a length of zero, so an empty view points at a static byte, which UnmapView
    // recognises and leaves alone.
    if (length == 0) return kEmptyView;
    void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd_, static_cast<off_t>(offset));
    return p == MAP_FAILED ? nullptr : static_cast<const uint8_t*>(p);
}

// Returns the number of bytes read, which is short at the end of the file, on an error, or when
// nothing is open. pread leaves the file position alone, so reads do not affect each other.
size_t FileMapping::Read(uint64_t offset, void* buffer, size_t length) const {
    size_t done = 0;
    while (fd_ >= 0 && done < length) {
        const ssize_t n = ::pread(fd_, static_cast<uint8_t*>(buffer) + done, length - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// The length must be the one passed to MapView, since the mapping does not record it.
void FileMapping::UnmapView(const uint8_t* view, size_t length) {
    if (!view || length == 0 || view == kEmptyView) return;
    ::munmap(const_cast<uint8_t*>(view), length);
}

} // namespace plat
