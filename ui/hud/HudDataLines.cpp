/*
 * Cuts lines of HUD data into fields and turns fields into numbers, with one strict and one
 * lenient reader, and reports files that fail to open or read through the engine's error calls.
 */
#include "ui/hud/HudDataLines.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/GEngine.h"
#include "engine/SortedIndex.h"
#include "ui/hud/HudGame.h"

int32_t SplitTabFields(char* line, char** fields, int32_t max) {
    if (!line || max <= 0) return 0;
    int32_t count = 0;
    fields[count++] = line;
    for (char* p = line; *p; ++p) {
        if (*p != '\t') continue;
        *p = '\0';
        // The tab after the last allowed field is cut before the loop stops: with max 2, a line of
        // a, b and c gives a and b, and c is dropped instead of staying glued to b.
        if (count == max) break;
        fields[count++] = p + 1;
    }
    return count;
}

bool IsNoneWord(const char* word) {
    return word && CompareNoCase(word, "NONE") == 0;
}

bool ParseHudInt(const char* text, int32_t& value) {
    if (!text) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // ERANGE catches overflow where long has 32 bits, the two bounds where it is wider.
    if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n')
        ++end;
    if (*end) return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t LeadingInt(const char* text) {
    if (!text) return 0;
    const long long v = std::strtoll(text, nullptr, 10);
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

void HudReadingError(const char* fileName, int32_t line, const char* error) {
    GEngine::Error(nullptr, "Error reading '%s', line %d  %s", fileName ? fileName : "", line, error ? error : "");
}

GMemStream* OpenHudFile(const char* fileName) {
    GMemStream* stream = TheHudGame().OpenFile(fileName);
    if (!stream) GEngine::ErrorOpening(nullptr, fileName);
    return stream;
}
