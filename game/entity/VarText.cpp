/*
 * Reads numbers from the start of a text, integers by hand and floats through sscanf, and treats a
 * null text as having none.
 */
#include "game/entity/VarText.h"

#include <cstdint>
#include <cstdio>

namespace {

bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool ScanInt(const char* text, int& out) {
    if (!text) return false;
    const char* p = text;
    while (IsScanSpace(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // out stays untouched when no digit follows the sign.
    if (*p < '0' || *p > '9') return false;
    // Digits past the range wrap, as the 32-bit conversion of the game's C library does.
    uint32_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    // Negated while unsigned, so "-2147483648" needs no signed overflow.
    out = static_cast<int>(negative ? 0u - value : value);
    return true;
}

bool ScanFloat(const char* text, float& out) {
    return text && std::sscanf(text, "%f", &out) == 1;
}

int ScanFloats(const char* text, float* out, int n) {
    if (!text) return 0;
    int read = 0;
    const char* p = text;
    while (read < n) {
        int used = 0;
        // %n gives the characters used, which is where the next read starts; "1 2 x" yields 2.
        if (std::sscanf(p, "%f%n", &out[read], &used) != 1) break;
        ++read;
        p += used;
    }
    return read;
}
