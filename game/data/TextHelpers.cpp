/*
 * Cuts, copies, trims and searches plain character buffers. The Split functions write terminators
 * into the caller's text and hand back pointers into it, so the results live as long as that
 * buffer and the original text is gone. NextWord and ReadField instead leave the source alone,
 * copy into a bounded buffer and move a position forward, which lets a caller loop over a line.
 * ParseVector3 builds on SplitAt, working on a private copy.
 */
#include "game/data/TextHelpers.h"

#include "engine/SortedIndex.h"
#include "engine/math/GVector.h"

#include <cstdlib>
#include <cstring>

namespace {

const char kDefaultTrimSet[] = " \t\r\n";

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

bool InSet(char c, const char* set) {
    // strchr also finds the terminator of the set, so without the first test a '\0' would count as
    // a member and the skipping loops would run past the end of the text.
    return c != '\0' && std::strchr(set, c) != nullptr;
}

const char* SkipBlanksAndTabs(const char* p) {
    while (IsBlankOrTab(*p))
        ++p;
    return p;
}

} // namespace

void SplitAt(char* text, char delimiter, char*& after) {
    // A '\0' delimiter would match the terminator and put after behind the end of the buffer.
    char* found = delimiter ? std::strchr(text, delimiter) : nullptr;
    if (!found) {
        after = nullptr;
        return;
    }
    *found = '\0';
    after = found + 1;
}

void SplitEnclosed(char* text, char open, char close, char*& inner, char*& after) {
    inner = nullptr;
    after = nullptr;
    char* start = open ? std::strchr(text, open) : nullptr;
    if (!start) return;
    *start = '\0';
    inner = start + 1;
    // Equal characters cannot nest, since an opening one looks like a closing one; the next
    // occurrence ends the group.
    if (open == close) {
        char* end = std::strchr(inner, close);
        if (end) {
            *end = '\0';
            after = end + 1;
        }
        return;
    }
    // Starts at 1 for the bracket already passed. "a(b(c)d)e" leaves text "a", inner "b(c)d" and
    // after "e": depth goes 1, 2, 1, 0.
    int depth = 1;
    for (char* p = inner; *p; ++p) {
        if (*p == open) {
            ++depth;
        } else if (*p == close && --depth == 0) {
            *p = '\0';
            after = p + 1;
            return;
        }
    }
}

void SplitAtAny(char* text, const char* set, char*& rest) {
    rest = nullptr;
    if (!set) return;
    char* found = std::strpbrk(text, set);
    if (!found) return;
    char* p = found;
    // The run is skipped before the terminator is written, because a '\0' at found would stop this
    // loop at once. With the set ", " the text "a, b" becomes "a" and rest "b". A run that reaches
    // the end gives an empty rest, not null.
    while (InSet(*p, set))
        ++p;
    *found = '\0';
    rest = p;
}

WordResult NextWord(const char* text, const char*& rest, char* word, size_t wordSize) {
    if (word && wordSize > 0) word[0] = '\0';
    // The text pointer was passed by value, so the caller may give the same variable as text and
    // rest.
    const char* p = SkipBlanksAndTabs(text ? text : "");
    if (*p == '\0') {
        rest = p;
        return WordResult::None;
    }
    const char* end = p;
    while (*end && !IsBlankOrTab(*end))
        ++end;
    const size_t length = static_cast<size_t>(end - p);
    rest = SkipBlanksAndTabs(end);
    // The terminator needs a byte too: a buffer of 300 takes words of up to 299 characters.
    if (!word || length >= wordSize) return WordResult::TooLong;
    std::memcpy(word, p, length);
    word[length] = '\0';
    return WordResult::Found;
}

bool ReadField(char* field, size_t fieldSize, const char*& cursor, char delimiter) {
    size_t kept = 0;
    bool fitted = true;
    const char* p = cursor;
    while (*p && *p != delimiter && *p != '\r' && *p != '\n') {
        // Characters beyond the buffer are dropped, but the scan goes on to the end of the field
        // so that the next call starts at the right place.
        if (kept + 1 < fieldSize) {
            field[kept++] = *p;
        } else {
            fitted = false;
        }
        ++p;
    }
    if (fieldSize > 0) field[kept] = '\0';
    // Steps over one character: after a field ended by CR LF the cursor stands on the LF, and the
    // next call reads an empty field.
    if (*p) ++p;
    cursor = p;
    return fitted && fieldSize > 0;
}

void TrimInPlace(char* text, const char* set) {
    if (!text) return;
    if (!set) set = kDefaultTrimSet;
    const char* start = text;
    while (InSet(*start, set))
        ++start;
    size_t length = std::strlen(start);
    // A text made up wholly of set characters has start at its terminator, so length is 0 and the
    // result is empty.
    while (length > 0 && InSet(start[length - 1], set))
        --length;
    // Source and target overlap in the same buffer, which memcpy does not allow.
    std::memmove(text, start, length);
    text[length] = '\0';
}

int ParseVector3(const char* text, float out[3]) {
    if (!text || text[0] != '(') return 0;
    const char* body = text + 1;
    size_t length = 0;
    // Counting stops at kVectorTextMax + 1, enough to tell that the text is too long without
    // measuring all of it.
    while (body[length] && length <= kVectorTextMax)
        ++length;
    if (length > kVectorTextMax) return 0;
    char work[kVectorTextMax + 1];
    std::memcpy(work, body, length);
    work[length] = '\0';

    char* y = nullptr;
    // Each split ends the part before it: "1,2,3)" becomes "1", "2" and "3". Text behind the
    // closing bracket is ignored.
    SplitAt(work, ',', y);
    if (!y) return 0;
    char* z = nullptr;
    SplitAt(y, ',', z);
    if (!z) return 0;
    char* behind = nullptr;
    SplitAt(z, ')', behind);
    if (!behind) return 0;
    out[0] = static_cast<float>(std::atof(work));
    out[1] = static_cast<float>(std::atof(y));
    out[2] = static_cast<float>(std::atof(z));
    return 1;
}

int ParseVector3(const char* text, GVector& out) {
    // Parsed into a local array first, so this overload leaves out untouched on failure.
    float v[3];
    if (!ParseVector3(text, v)) return 0;
    out.x = v[0];
    out.y = v[1];
    out.z = v[2];
    return 1;
}

int ReplaceNoCase(const char* source, const char* find, const char* replacement, char* buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    if (!source) source = "";
    if (!replacement) replacement = "";
    const size_t findLength = find ? std::strlen(find) : 0;
    const size_t replacementLength = std::strlen(replacement);
    const size_t room = size - 1;
    size_t written = 0;
    int replaced = 0;

    auto put = [&](const char* from, size_t n) {
        // Takes what still fits; once the buffer is full this copies nothing. A cut result is not
        // reported through the return value.
        const size_t take = n < room - written ? n : room - written;
        std::memcpy(buffer + written, from, take);
        written += take;
    };

    const char* p = source;
    while (*p) {
        if (findLength > 0 && CompareNoCaseN(p, find, findLength) == 0) {
            put(replacement, replacementLength);
            // The search goes on behind the match in the source, so a replacement that contains
            // the searched text is not replaced again.
            p += findLength;
            replaced = 1;
        } else {
            put(p, 1);
            ++p;
        }
    }
    buffer[written] = '\0';
    return replaced;
}

bool ContainsAny(const char* text, const char* const* list) {
    if (!text || !list) return false;
    for (; *list; ++list) {
        // An empty string in the list matches every text.
        if (std::strstr(text, *list)) return true;
    }
    return false;
}
