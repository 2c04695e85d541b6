#pragma once
// Texture size tests. Zero and negative sizes are not powers of two.

inline bool IsPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// Exponent of a power of two (0 for 1); -1 for any other value.
inline int Log2PowerOfTwo(int n) {
    if (!IsPowerOfTwo(n)) return -1;
    int exponent = 0;
    while (n > 1) {
        n >>= 1;
        ++exponent;
    }
    return exponent;
}
