#pragma once
// Word-array helpers under the big integers: magnitudes as 32-bit words,
// least significant first. Internal to online/services.
#include <cstddef>
#include <cstdint>

namespace QenAPI::bigint {

// -1, 0 or 1; both arrays already trimmed of zero top words.
int CompareWords(const uint32_t* a, size_t na, const uint32_t* b, size_t nb);
// r = a + b, na >= nb; r holds na + 1 words and may be a. Returns the carry.
uint32_t AddWords(uint32_t* r, const uint32_t* a, size_t na, const uint32_t* b, size_t nb);
// r = a - b, a >= b as numbers, na >= nb; r may be a. Returns the borrow.
uint32_t SubWords(uint32_t* r, const uint32_t* a, size_t na, const uint32_t* b, size_t nb);
// r[0 .. na + nb) = a * b, the schoolbook way; r is neither a nor b.
void MulWords(uint32_t* r, const uint32_t* a, size_t na, const uint32_t* b, size_t nb);
// The same product with 64-bit limbs, for operands below the Karatsuba size.
void MulWordsFast(uint32_t* r, const uint32_t* a, size_t na, const uint32_t* b, size_t nb);
// r[0 .. 2n) = a * b for n-word operands, Karatsuba's way from 17 words;
// work holds WorkWords(n) words.
void KaratsubaWords(uint32_t* r, const uint32_t* a, const uint32_t* b, size_t n, uint32_t* work);
size_t WorkWords(size_t n);
// The count without zero top words.
inline size_t Trim(const uint32_t* a, size_t n) {
    while (n > 0 && a[n - 1] == 0)
        --n;
    return n;
}

} // namespace QenAPI::bigint
