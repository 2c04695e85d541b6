/*
 * Copies, trims, splits and compares C strings without allocating. The trimming and token
 * functions build on SafeStrCopy for the bounded copy and on IsWhiteSpace for what counts as
 * blank, so a change to either reaches them all.
 */
#include "engine/EngineUtils.h"

#include <cstring>

bool IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

char* SafeStrCopy(char* destination, const char* source, size_t size) {
    if (size == 0) return destination;
    if (!source) source = "";
    std::strncpy(destination, source, size - 1);
    destination[size - 1] = '\0';
    return destination;
}

void CopyTrimRight(char* destination, const char* source, size_t size) {
    if (size == 0) return;
    SafeStrCopy(destination, source, size);
    size_t length = std::strlen(destination);
    while (length > 0 && IsWhiteSpace(destination[length - 1]))
        destination[--length] = '\0';
}

const char* SkipSpaces(const char* text) {
    if (!text) return text;
    while (IsWhiteSpace(*text))
        ++text;
    return text;
}

char* SkipSpaces(char* text) {
    return const_cast<char*>(SkipSpaces(static_cast<const char*>(text)));
}

// With " a ,b" the token is "a " and the result points at "b". An empty field as in ",b" gives an
// empty token and a non-null result. A token too long for destination is cut, yet the result still
// lies behind the whole token.
char* NextCommaToken(char* destination, size_t destinationSize, char* text) {
    if (destinationSize > 0) destination[0] = '\0';
    if (!text) return nullptr;
    text = SkipSpaces(text);
    if (*text == '\0') return nullptr;
    char* end = std::strchr(text, ',');
    char* rest;
    if (end) {
        *end = '\0';
        rest = end + 1;
    } else {
        rest = text + std::strlen(text);
    }
    SafeStrCopy(destination, text, destinationSize);
    return rest;
}

bool StrEqualNoCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    for (;; ++a, ++b) {
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
        // Both characters are equal here, so one terminator means that both strings have ended.
        if (*a == '\0') return true;
    }
}
