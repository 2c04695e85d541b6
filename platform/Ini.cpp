// Profile strings (INI files) with the Win32 semantics.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/files.h"
#include "platform/ini.h"

namespace plat {
namespace {

// Guards file access between threads of this process. It is never destroyed, so code that runs
// during exit can still lock it.
std::mutex& IniMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

// Carriage return and line feed are missing on purpose, as Load has already split the lines at
// them.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Returns a view into the same characters, so the string behind s has to outlive the result.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Ignores case. The sizes are compared first, which also keeps strncasecmp within both views.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The file as lines without their ends. Comments and unknown lines are kept as they are, so a
// rewrite preserves them.
struct IniFile {
    std::vector<std::string> lines;
    std::string eol = "\r\n"; // the file's own line end; CR LF for a new file
};

// Splits at CR, LF or CR LF, and takes the first line end found as the file's own. Returns false,
// with ini untouched, when the file cannot be opened.
bool Load(const char* fileName, IniFile* ini) {
    FILE* f = OpenFile(fileName, "rb");
    if (!f) return false;
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    bool eolSeen = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        // CR LF counts as one line end; otherwise each pair would add an empty line.
        size_t len = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        if (!eolSeen) {
            ini->eol = text.substr(i, len);
            eolSeen = true;
        }
        ini->lines.push_back(text.substr(start, i - start));
        i += len - 1;
        start = i + 1;
    }
    // A last line without a line end still counts, but a file that ends with one gets no extra
    // empty line.
    if (start < text.size()) ini->lines.push_back(text.substr(start));
    return true;
}

// Every line gets the same end, so mixed line ends become uniform and an unfinished last line is
// completed.
bool Save(const char* fileName, const IniFile& ini) {
    std::string text;
    for (const std::string& line : ini.lines) {
        text += line;
        text += ini.eol;
    }
    return WriteFileAtomic(fileName, text.data(), text.size());
}

// A section header's name, or false.
bool SectionName(std::string_view line, std::string_view* name) {
    line = Trim(line);
    if (line.empty() || line[0] != '[') return false;
    line.remove_prefix(1);
    // A header without its closing bracket takes the rest of the line as its name. Text after the
    // bracket is ignored, so "[ A ] x" is section A.
    size_t close = line.find(']');
    *name = Trim(close == std::string_view::npos ? line : line.substr(0, close));
    return true;
}

// A key line's key and value (trimmed; matching quotes around the value removed).
bool KeyLine(std::string_view line, std::string_view* key, std::string_view* value) {
    line = Trim(line);
    // Only a semicolon starts a comment, and only at the front of the line.
    if (line.empty() || line[0] == '[' || line[0] == ';') return false;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    *key = Trim(line.substr(0, eq));
    std::string_view v = Trim(line.substr(eq + 1));
    // One pair is removed, and blanks inside it stay because nothing is trimmed afterwards. The
    // size check keeps a lone quote from matching itself.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    *value = v;
    return !key->empty();
}

// Lines [begin, end) of the first section of the name (begin is the header); false when absent.
bool FindSection(const IniFile& ini, std::string_view section, size_t* begin, size_t* end) {
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        std::string_view name;
        if (!SectionName(ini.lines[i], &name) || !SameName(name, section)) continue;
        size_t j = i + 1;
        std::string_view other;
        // The section runs to the next header of any name or to the end of the file. A second
        // section of the same name is not looked at.
        while (j < ini.lines.size() && !SectionName(ini.lines[j], &other))
            ++j;
        *begin = i;
        *end = j;
        return true;
    }
    return false;
}

// Searches below the header at begin. The first of several equal keys wins.
bool FindKey(const IniFile& ini, size_t begin, size_t end, std::string_view key, size_t* line) {
    for (size_t i = begin + 1; i < end; ++i) {
        std::string_view k, v;
        if (KeyLine(ini.lines[i], &k, &v) && SameName(k, key)) {
            *line = i;
            return true;
        }
    }
    return false;
}

// A list of names, each terminated, then one more terminator; cut to fit as the system does.
uint32_t CopyList(const std::vector<std::string>& names, char* buffer, uint32_t size) {
    if (size == 0) return 0;
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    // pos is where the next name goes and, at the end, the length without the final terminator.
    // The names ab and cd in a buffer of 8 fill 3 bytes each, then buffer[6] gets the last zero
    // and the result is 6.
    uint32_t pos = 0;
    for (const std::string& n : names) {
        if (pos + n.size() + 1 > size - 1) {
            // Does not fit: as much as fits, then the two terminators; the result is size - 2.
            uint32_t room = size - 2 - pos;
            std::memcpy(buffer + pos, n.data(), std::min<size_t>(room, n.size()));
            buffer[size - 2] = 0;
            buffer[size - 1] = 0;
            return size - 2;
        }
        std::memcpy(buffer + pos, n.data(), n.size());
        pos += static_cast<uint32_t>(n.size());
        buffer[pos++] = 0;
    }
    buffer[pos] = 0;
    return pos;
}

// Cuts the value to leave room for the terminator and returns the length without it: hello in a
// buffer of 4 becomes hel, with result 3.
uint32_t CopyValue(std::string_view value, char* buffer, uint32_t size) {
    if (size == 0) return 0;
    uint32_t n = static_cast<uint32_t>(std::min<size_t>(value.size(), size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = 0;
    return n;
}

// Keeps file order and the first spelling seen. Each name is checked against all earlier ones.
void AddUnique(std::vector<std::string>& names, std::string_view name) {
    for (const std::string& n : names)
        if (SameName(n, name)) return;
    names.emplace_back(name);
}

} // namespace

// Does one of three things: without a section it lists the section names, without a key it lists
// that section's keys, and with both it copies one value. defaultValue matters only in the last
// case. A file that cannot be opened reads as an empty one.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                                 uint32_t size, const char* fileName) {
    if (!buffer || size == 0) return 0;
    if (!fileName) {
        buffer[0] = 0;
        return 0;
    }
    IniFile ini;
    bool loaded;
    {
        // The lock covers just the read, since everything after it works on this call's own copy.
        std::lock_guard<std::mutex> lock(IniMutex());
        loaded = Load(fileName, &ini);
    }
    if (!section) {
        std::vector<std::string> names;
        std::string_view name;
        for (const std::string& line : ini.lines)
            if (SectionName(line, &name)) AddUnique(names, name);
        return CopyList(names, buffer, size);
    }
    size_t begin = 0, end = 0;
    bool found = loaded && FindSection(ini, section, &begin, &end);
    if (!key) {
        std::vector<std::string> names;
        // found is tested in the loop because begin and end mean nothing without a section.
        for (size_t i = begin + 1; found && i < end; ++i) {
            std::string_view k, v;
            if (KeyLine(ini.lines[i], &k, &v)) AddUnique(names, k);
        }
        return CopyList(names, buffer, size);
    }
    size_t line;
    if (found && FindKey(ini, begin, end, key, &line)) {
        std::string_view k, v;
        KeyLine(ini.lines[line], &k, &v);
        return CopyValue(v, buffer, size);
    }
    std::string_view def = defaultValue ? std::string_view(defaultValue) : std::string_view();
    // Only spaces go here; a trailing tab stays, unlike in values read from the file.
    while (!def.empty() && def.back() == ' ')
        def.remove_suffix(1); // the system trims the default's trailing blanks
    return CopyValue(def, buffer, size);
}

// Reads decimal, or hexadecimal after 0x, up to the first character that is not a digit: 12abc
// gives 12 and 0x1F gives 31. A value with no leading digits gives 0, not the default, which is
// used when the string comes back with length 0.
uint32_t GetPrivateProfileInt(const char* section, const char* key, int defaultValue, const char* fileName) {
    char buf[64];
    if (!section || !key || GetPrivateProfileString(section, key, "", buf, sizeof buf, fileName) == 0)
        return static_cast<uint32_t>(defaultValue);
    const char* p = buf;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint32_t v = 0;
    for (;; ++p) {
        uint32_t d;
        if (*p >= '0' && *p <= '9')
            d = static_cast<uint32_t>(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            d = static_cast<uint32_t>(*p - 'a' + 10);
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            d = static_cast<uint32_t>(*p - 'A' + 10);
        else
            break;
        // Too large a number wraps modulo 2^32 and is not held at a limit.
        v = v * base + d;
    }
    // Negative numbers come back in two's complement, so -5 is 4294967291 until the caller casts
    // it to int.
    return negative ? 0u - v : v;
}

// Sets a value, or removes the key when value is null, or the whole section when key is null.
// Removing something that is not there succeeds without writing the file.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName) {
    if (!fileName) return false;
    if (!section) return !key && !value; // all null: "flush the cache", which there is none of
    // Held from load to save, so that two threads changing the same file cannot overwrite each
    // other's change.
    std::lock_guard<std::mutex> lock(IniMutex());
    IniFile ini;
    Load(fileName, &ini);
    size_t begin = 0, end = 0;
    bool found = FindSection(ini, section, &begin, &end);
    if (!key) {
        if (!found) return true;
        // Everything from the header up to the next one goes, including comments and blank lines.
        ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(begin),
                        ini.lines.begin() + static_cast<ptrdiff_t>(end));
        return Save(fileName, ini);
    }
    size_t line = 0;
    bool hasKey = found && FindKey(ini, begin, end, key, &line);
    if (!value) {
        if (!hasKey) return true;
        ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(line));
        return Save(fileName, ini);
    }
    if (hasKey) {
        std::string_view k, v;
        KeyLine(ini.lines[line], &k, &v);
        // k points into the line being replaced. That works because the new string is complete
        // before it is assigned.
        ini.lines[line] = std::string(k) + "=" + value; // the key keeps the spelling it has
    } else if (found) {
        size_t at = end;
        // For the lines [A], x=1, an empty one and [B], at moves from 3 to 2, so the new key
        // follows x=1. Stopping at begin + 1 keeps it below the header.
        while (at > begin + 1 && Trim(ini.lines[at - 1]).empty())
            --at; // after the section's last line, before the blank lines that part it from the next
        ini.lines.insert(ini.lines.begin() + static_cast<ptrdiff_t>(at), std::string(key) + "=" + value);
    } else {
        // A new section is set off by one blank line, unless the file is empty or already ends
        // with one.
        if (!ini.lines.empty() && !Trim(ini.lines.back()).empty()) ini.lines.emplace_back();
        ini.lines.push_back("[" + std::string(section) + "]");
        ini.lines.push_back(std::string(key) + "=" + value);
    }
    return Save(fileName, ini);
}

} // namespace plat
