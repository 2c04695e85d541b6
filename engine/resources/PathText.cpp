/*
 * Plain text functions without shared state: three return new strings, while BaseFileName returns
 * a view into the caller's text, which must outlive the result.
 */
#include "engine/resources/PathText.h"

#include "engine/EngineUtils.h"

std::vector<std::string> SplitPathList(std::string_view text, size_t maxPieces) {
    std::vector<std::string> pieces;
    size_t start = 0;
    // A start equal to the size is still let in: find then gives npos, the empty last piece is
    // dropped, and end + 1 passes the size and ends the loop.
    while (start <= text.size() && pieces.size() < maxPieces) {
        size_t end = text.find(';', start);
        if (end == std::string_view::npos) end = text.size();
        size_t first = start, last = end;
        while (first < last && IsWhiteSpace(text[first]))
            ++first;
        while (last > first && IsWhiteSpace(text[last - 1]))
            --last;
        if (last > first) pieces.emplace_back(text.substr(first, last - first));
        start = end + 1;
    }
    return pieces;
}

std::string LowerCaseAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string_view BaseFileName(std::string_view path) {
    // The drive is cut first because "c:wall.bmp" has no separator to cut at.
    if (path.size() >= 2 && path[1] == ':') path.remove_prefix(2);
    size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::string JoinDirectory(std::string_view directory, std::string_view name) {
    std::string joined(directory);
    if (!joined.empty() && joined.back() != '\\' && joined.back() != '/') joined += '\\';
    joined += name;
    return joined;
}
