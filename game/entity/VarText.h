#pragma once
// Text helpers shared by the variable types.
#include <cstddef>
#include <cstdio>

// snprintf that answers the length actually written (cut at the buffer).
template <class... Args> int FormatVarText(char* buffer, size_t size, const char* format, Args... args) {
    if (!buffer || size == 0) return 0;
    const int n = std::snprintf(buffer, size, format, args...);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(n) < size ? n : static_cast<int>(size - 1);
}

// One decimal integer as "%d" reads it; false when none.
bool ScanInt(const char* text, int& out);
// One number as "%f" reads it; false when none.
bool ScanFloat(const char* text, float& out);
// Up to n numbers as "%f %f ..." reads them; the count read.
int ScanFloats(const char* text, float* out, int n);
