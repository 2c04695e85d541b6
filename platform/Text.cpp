// Code page 1252 and Unicode. The five holes of 1252 (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 controls of the same value, as the system's converter does.
#include "platform/text.h"

namespace plat {
namespace {

// Converts between code page 1252, UTF-8 and UTF-16, one character at a time by way of its code
// point. This table covers bytes 0x80 to 0x9F in order; other bytes equal their code points.
// Malformed input and characters that 1252 lacks become a question mark, so the conversions report
// no errors.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Lead byte first, then six bits per following byte: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
// 0xA9. The value is not checked for surrogates or range.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

char32_t Cp1252ToCodePoint(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kHigh[c - 0x80];
    return c;
}

unsigned char CodePointToCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<unsigned char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
    // Zero means no match, but it is also the answer for code point 0, so callers must look at cp
    // to tell the two apart.
    return 0;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(ch)));
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        // Stays zero for a stray continuation byte or a lead byte of 0xF8 and above, which marks
        // the input as malformed below.
        size_t len = 0;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        }
        // A sequence cut off by the end of the text fails here, before any byte past the end is
        // read.
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (c & 0x3F);
        }
        // Over-long forms, surrogates and values beyond Unicode are malformed too.
        static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out += '?';
            // Only one byte is skipped, so a cut-off E2 82 gives two question marks, and a valid
            // character right after a bad byte is not lost.
            ++i; // resynchronise on the next byte
            continue;
        }
        unsigned char c = CodePointToCp1252(cp);
        out += (c || cp == 0) ? static_cast<char>(c) : '?';
        i += len;
    }
    return out;
}

// Every 1252 character fits one UTF-16 unit, so the result has as many units as the input has
// bytes.
std::u16string Cp1252ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char ch : text)
        out += static_cast<char16_t>(Cp1252ToCodePoint(static_cast<unsigned char>(ch)));
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += '?'; // a pair: beyond the basic plane, so not in 1252
            ++i;
            continue;
        }
        // A surrogate without its partner is replaced on its own; the unit after it is still
        // converted.
        if (u >= 0xD800 && u <= 0xDFFF) {
            out += '?';
            continue;
        }
        unsigned char c = CodePointToCp1252(u);
        out += (c || u == 0) ? static_cast<char>(c) : '?';
    }
    return out;
}

} // namespace plat
