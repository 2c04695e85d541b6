// Game names to native paths: drive prefix, both separators, case-insensitive components.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files.h"
#include "platform/text.h"

namespace plat {
namespace {

// getcwd reports ERANGE when the buffer is too short, so the buffer doubles until the path fits.
// On another failure, such as a deleted directory, the root stands in and callers still get an
// absolute path.
std::string RealCwd() {
    std::vector<char> buf(PATH_MAX);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return "/";
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

// Makes a path absolute against the process's real directory, not the game folder, and strips
// trailing slashes but keeps a lone "/". An empty path gives the directory itself; "." and ".."
// inside are left alone.
std::string Normalise(std::string path) {
    if (path.empty() || path[0] != '/') path = RealCwd() + "/" + path;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The mutex guards path, the base for relative and drive names.
struct Folder {
    std::mutex mutex;
    std::string path = Normalise(RealCwd());
};
// Made at start-up, so that it is the directory the process started in.
Folder& folder() {
    static Folder* f = new Folder;
    return *f;
}
[[maybe_unused]] const bool kFolderAtStart = (folder(), true);

// One code point of UTF-8 (invalid bytes stand for themselves), folded to lower case
// for ASCII, Latin-1 and the letters of 1252's upper half.
char32_t NextFolded(std::string_view s, size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t cp = b;
    size_t len = 1;
    // A lead byte counts only if its whole sequence fits in what is left. Four-byte sequences are
    // not decoded: their bytes go through the last branch one at a time.
    if ((b & 0xE0) == 0xC0 && i + 1 < s.size())
        len = 2, cp = b & 0x1F;
    else if ((b & 0xF0) == 0xE0 && i + 2 < s.size())
        len = 3, cp = b & 0x0F;
    if (len > 1) {
        for (size_t k = 1; k < len; ++k) {
            unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) {
                len = 1;
                cp = b | 0x100000; // not UTF-8: compare the byte itself
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
    } else if (b >= 0x80) {
        // The added bit lies above 0xFFFF, the most that three bytes can decode to, so a raw byte
        // cannot equal a real character.
        cp = b | 0x100000;
    }
    i += len;
    if (cp >= 'A' && cp <= 'Z') return cp + 32;
    // Latin-1 capitals sit 32 below their small letters: É is C3 89, decodes to 0xC9 and folds to
    // 0xE9. 0xD7 is the multiplication sign and has no case.
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
    if (cp == 0x160 || cp == 0x152 || cp == 0x17D) return cp + 1;
    if (cp == 0x178) return 0xFF;
    return cp;
}

// Both must run out together, so a name does not match a longer one that begins with it.
bool FoldEqual(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
        if (NextFolded(a, i) != NextFolded(b, j)) return false;
    return i == a.size() && j == b.size();
}

// Checks lead and continuation bytes only. In 1252 text "é.txt" starts with E9, which announces
// three bytes, but "." is no continuation byte, so the name does not count as UTF-8.
bool ValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (!len || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

std::string Join(const std::string& dir, std::string_view name) {
    std::string out = dir;
    if (out.empty() || out.back() != '/') out += '/';
    out += name;
    return out;
}

// lstat, so a link whose target is gone still counts as present.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of dir whose name matches without regard to case; the first in byte order wins.
bool FindFolded(const std::string& dir, std::string_view name, std::string* found) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        // A smaller match replaces an earlier one, because readdir promises no order.
        if (FoldEqual(n, name) && (!any || n < *found)) {
            *found = std::string(n);
            any = true;
        }
    }
    ::closedir(d);
    return any;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool HasDrive(std::string_view s) {
    return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

} // namespace

std::string GameFolder() {
    std::lock_guard<std::mutex> lock(folder().mutex);
    return folder().path;
}

void SetGameFolder(const std::string& nativePath) {
    std::string p = Normalise(nativePath);
    std::lock_guard<std::mutex> lock(folder().mutex);
    folder().path = p;
}

// Walks the name component by component from a base: the game folder for drive and relative names,
// the native root after a leading separator. With game folder /g, "C:\Data\A.txt" becomes
// /g/data/a.txt if the disk holds data/a.txt. The drive letter itself is dropped.
std::string ResolvePath(std::string_view name) {
    // Game names are 1252 bytes; names that already are UTF-8 (native paths) stay as they are.
    std::string text = ValidUtf8(name) ? std::string(name) : Cp1252ToUtf8(name);
    std::string path;
    size_t pos = 0;
    if (HasDrive(text)) {
        path = GameFolder();
        pos = 2;
    } else if (!text.empty() && IsSeparator(text[0])) {
        path.assign(1, '/'); // (assign: GCC 12 warns falsely on = "/")
    } else {
        path = GameFolder();
    }
    // Turns false at the first component that is not found; after that no folder is searched, as
    // nothing can lie below a missing one.
    bool exists = true;
    const bool trailing = pos < text.size() && IsSeparator(text.back());
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        std::string_view comp(text.data() + pos, end - pos);
        pos = end < text.size() ? end + 1 : end;
        if (comp.empty() || comp == ".") continue;
        // Kept in the path for the system to resolve, so links are followed before going up.
        if (comp == "..") {
            path = Join(path, comp);
            continue;
        }
        std::string candidate = Join(path, comp);
        if (exists && !Exists(candidate)) {
            std::string found;
            if (FindFolded(path, comp, &found))
                candidate = Join(path, found);
            else
                exists = false; // the rest keeps its spelling, so that it can be created
        }
        path = std::move(candidate);
    }
    // The test avoids "//" when the path is only the root.
    if (trailing && path.back() != '/') path += '/';
    return path;
}

// Judges the text alone, without touching the disk: "a\..\b" is refused for its ".." component,
// "a..b" passes. An empty name passes too, so StartProgram tests for that itself.
bool IsContainedPath(std::string_view name) {
    // c_str() would end the path at a NUL, so the file opened would differ from the name checked.
    if (name.find('\0') != std::string_view::npos) return false;
    if (!name.empty() && IsSeparator(name[0])) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t end = pos;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (name.substr(pos, end - pos) == "..") return false;
        pos = end + 1;
    }
    return true;
}

std::string GetCurrentDirectory() {
    return GameFolder();
}

// The game folder changes only after chdir worked, and is then read back with getcwd, so it has
// links resolved and agrees with the process's directory.
bool SetCurrentDirectory(std::string_view name) {
    std::string path = ResolvePath(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (::chdir(path.c_str()) != 0) return false;
    SetGameFolder(RealCwd());
    return true;
}

std::string GetModuleFileName() {
    std::vector<char> buf(PATH_MAX);
    // readlink adds no terminator, so the returned length bounds the string.
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<size_t>(n));
}

} // namespace plat
