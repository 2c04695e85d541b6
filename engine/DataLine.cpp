#include "engine/DataLine.h"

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

// Trims both ends in place.
void Trim(char* line) {
    size_t length = std::strlen(line);
    while (length > 0 && IsWhiteSpace(line[length - 1]))
        line[--length] = '\0';
    const char* start = SkipSpaces(line);
    if (start != line) std::memmove(line, start, std::strlen(start) + 1);
}

} // namespace

bool ReadDataLine(GMemStream& stream, char* destination, size_t size, int* lineCounter) {
    return ReadDataLineEx(stream, destination, size, lineCounter, true);
}

bool ReadDataLineEx(GMemStream& stream, char* destination, size_t size, int* lineCounter, bool stripComments) {
    if (size > 0) destination[0] = '\0';
    char line[kLineChars + 1];
    for (;;) {
        if (!ReadPhysicalLine(stream, line)) return false;
        if (lineCounter) ++*lineCounter;
        Trim(line);
        if (!stripComments) break;
        if (char* comment = std::strstr(line, "//")) {
            *comment = '\0';
            Trim(line);
        }
        if (line[0] != '\0') break;
    }
    SafeStrCopy(destination, line, size);
    return true;
}
