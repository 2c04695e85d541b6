/*
 * Reads a file in blocks, splits text into numbered lines for a callback, and lowers ASCII letters
 * without regard to locale.
 */
#include "online/testservice/TextFile.h"

#include <cstdio>

#include "platform/files.h"

namespace testservice {

bool ReadWholeFile(const std::string& path, std::string& out) {
    FILE* f = plat::OpenFile(path, "rb");
    if (!f) return false;
    out.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    // fread gives 0 both at the end and on an error, so ferror tells them apart; after an error
    // `out` keeps what was read.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool ForEachLine(const std::string& text, const std::function<bool(int number, const std::string& line)>& entry) {
    int number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        ++number;
        at = end + (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        if (!entry(number, line)) return false;
    }
    return true;
}

std::string LowerAscii(std::string text) {
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return text;
}

} // namespace testservice
