#include "engine/DataLine.h"

#include <algorithm>
#include <cstring>

#include "engine/EngineUtils.h"
#include "engine/GMemStream.h"

namespace {

constexpr uint32_t kLineChars = 5999;

// Reads one physical line, dropping whatever of it lies beyond the first kLineChars
// characters, so that the tail of an over-long line never reads as a line of its own.
bool ReadPhysicalLine(GMemStream& stream, char (&line)[kLineChars + 1]) {
    if (!stream.ReadLine(line, kLineChars)) return false;
    size_t length = std::strlen(line);
    bool ended = length > 0 && line[length - 1] == '\n';
    if (!ended && length == kLineChars) {
        char rest[kLineChars + 1];
        while (stream.ReadLine(rest, kLineChars)) {
            size_t restLength = std::strlen(rest);
            if (restLength < kLineChars || rest[restLength - 1] == '\n') break;
        }
    }
    return true;
}

// The end of the text from start with the white space before it left off.
char* TrimmedEnd(char* start, char* end) {
    while (end > start && IsWhiteSpace(end[-1]))
        --end;
    *end = '\0';
    return end;
}

} // namespace

bool ReadDataLine(GMemStream& stream, char* destination, size_t size, int* lineCounter) {
    return ReadDataLineEx(stream, destination, size, lineCounter, true);
}

bool ReadDataLineEx(GMemStream& stream, char* destination, size_t size, int* lineCounter, bool stripComments) {
    if (size > 0) destination[0] = '\0';
    char line[kLineChars + 1];
    char* start = line;
    char* end = line;
    for (;;) {
        if (!ReadPhysicalLine(stream, line)) return false;
        if (lineCounter) ++*lineCounter;
        // Trimmed by moving the ends, not the text: the text is copied once, below.
        start = SkipSpaces(line);
        end = TrimmedEnd(start, start + std::strlen(start));
        if (!stripComments) break;
        if (char* comment = std::strstr(start, "//")) end = TrimmedEnd(start, comment);
        if (start != end) break;
    }
    // Only the text and its end are written: a line buffer is thousands of bytes, most lines a few dozen.
    if (size > 0) {
        const size_t n = std::min(static_cast<size_t>(end - start), size - 1);
        std::memcpy(destination, start, n);
        destination[n] = '\0';
    }
    return true;
}
