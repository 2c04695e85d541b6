#include "engine/DataLine.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/GMemStream.h"

namespace {

constexpr uint32_t kLineChars = 5999;

// The offset of the first CR or LF among the n bytes, or n. Most of a line is text that holds neither.
uint32_t LineEnd(const uint8_t* from, uint32_t n) {
    uint32_t i = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (hits) return i + static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(hits)));
    }
#endif
    while (i < n && from[i] != '\r' && from[i] != '\n')
        ++i;
    return i;
}

// The line GMemStream::ReadLine would copy, left in the stream's block: its first
// characters, at most n and without the line end, and whether a line end followed.
// False at the end of the data or when the stream is not open.
bool TakeLine(GMemStream& stream, const char*& text, uint32_t& length, bool& ended, uint32_t n) {
    const uint8_t* data = stream.Data();
    if (stream.Mode() == GStream::kClosed || !data) return false;
    const uint32_t size = stream.Size(), position = stream.Tell();
    const uint32_t k = std::min(n, size - position);
    if (k == 0) return false;
    const uint8_t* from = data + position;
    length = LineEnd(from, k);
    text = reinterpret_cast<const char*>(from);
    ended = length < k;
    uint32_t next = position + (ended ? length + 1 : length);
    // CR LF is one line end.
    if (ended && from[length] == '\r' && next < size && data[next] == '\n') ++next;
    stream.Seek(next);
    return true;
}

bool Blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// One physical line, read in place: only its first kLineChars characters count, and
// whatever lies beyond them is passed over, so that the tail of an over-long line never
// reads as a line of its own. A zero byte ends the text, as it would a copied line.
bool TakePhysicalLine(GMemStream& stream, const char*& text, size_t& length) {
    uint32_t n = 0;
    bool ended = false;
    if (!TakeLine(stream, text, n, ended, kLineChars)) return false;
    const void* zero = std::memchr(text, 0, n);
    length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : n;
    if (!zero && !ended && n == kLineChars) {
        const char* rest = nullptr;
        uint32_t restLength = 0;
        bool restEnded = false;
        while (TakeLine(stream, rest, restLength, restEnded, kLineChars)) {
            if (restEnded || restLength < kLineChars || std::memchr(rest, 0, restLength)) break;
        }
    }
    return true;
}

// The end of the text from start with the white space before end left off.
const char* TrimmedEnd(const char* start, const char* end) {
    while (end > start && Blank(end[-1]))
        --end;
    return end;
}

// The first "//" in [p, end), or null.
const char* FindComment(const char* p, const char* end) {
    while (end - p >= 2) {
        p = static_cast<const char*>(std::memchr(p, '/', static_cast<size_t>(end - p - 1)));
        if (!p) return nullptr;
        if (p[1] == '/') return p;
        ++p;
    }
    return nullptr;
}

} // namespace

bool ReadDataLine(GMemStream& stream, char* destination, size_t size, int* lineCounter) {
    return ReadDataLineEx(stream, destination, size, lineCounter, true);
}

bool ReadDataLineEx(GMemStream& stream, char* destination, size_t size, int* lineCounter, bool stripComments) {
    if (size > 0) destination[0] = '\0';
    const char* start = nullptr;
    const char* end = nullptr;
    for (;;) {
        const char* line = nullptr;
        size_t length = 0;
        if (!TakePhysicalLine(stream, line, length)) return false;
        if (lineCounter) ++*lineCounter;
        // Trimmed by moving the ends over the stream's own bytes: the text is copied once, below.
        start = line;
        end = line + length;
        while (start < end && Blank(*start))
            ++start;
        end = TrimmedEnd(start, end);
        if (!stripComments) break;
        if (const char* comment = FindComment(start, end)) end = TrimmedEnd(start, comment);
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
