/*
 * Turns the words of a table line into numbers and texts. WordCursor walks the line through
 * NextWord, moving rest_ forward on each call, and its number readers test a word with IsIntText
 * or IsFloatText before converting it. The converters cope with null and hold large values to the
 * target type's range, so a caller sees a failure only from the test, not from the conversion.
 */
#include "game/data/TableWords.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/EngineUtils.h"
#include "game/data/Str.h"
#include "game/data/StringLookup.h"

int32_t TextToInt(const char* text) {
    if (!text) return 0;
    // Read in a wider type so that the range can be checked before narrowing: "3000000000" gives
    // 2147483647.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

float TextToFloat(const char* text) {
    if (!text) return 0.0f;
    const double value = std::strtod(text, nullptr);
    // strtod accepts the word "nan", which would fail both range comparisons below and reach the
    // caller.
    if (std::isnan(value)) return 0.0f;
    if (value > 3.4e38) return 3.4e38f;
    if (value < -3.4e38) return -3.4e38f;
    return static_cast<float>(value);
}

bool IsIntText(const char* text) {
    if (!text) return false;
    char* end = nullptr;
    std::strtoll(text, &end, 10);
    // The end pointer stays at the start when nothing was converted; text behind a number, as in
    // "12abc", is accepted.
    return end != text;
}

bool IsFloatText(const char* text) {
    if (!text) return false;
    char* end = nullptr;
    std::strtod(text, &end);
    return end != text;
}

bool IsZeroWord(const char* word) {
    return word && word[0] == '0' && word[1] == '\0';
}

void AssignDisplayText(Str& out, const char* text) {
    if (text && text[0] == '$') {
        out.Assign(LookupString(text + 1));
    } else {
        out.Assign(text);
    }
}

bool WordCursor::Next(char (&word)[kWordBufferSize]) {
    // rest_ is both input and output, so a word that is too long, or that NextInt refuses, is
    // still consumed.
    const WordResult result = NextWord(rest_, rest_, word);
    if (result == WordResult::TooLong) tooLong_ = true;
    return result == WordResult::Found;
}

bool WordCursor::NextInt(int32_t& value) {
    char word[kWordBufferSize];
    if (!Next(word) || !IsIntText(word)) return false;
    value = TextToInt(word);
    return true;
}

bool WordCursor::NextFloat(float& value) {
    char word[kWordBufferSize];
    if (!Next(word) || !IsFloatText(word)) return false;
    value = TextToFloat(word);
    return true;
}

bool CopyUntil(const char* text, const char* set, char* out, size_t size, const char** after) {
    if (!text) text = "";
    const size_t length = std::strcspn(text, set ? set : "");
    // Set before the size checks, so a caller can go on behind a text that did not fit.
    if (after) *after = text + length;
    if (size == 0) return false;
    if (length >= size) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text, length);
    out[length] = '\0';
    return true;
}
