/*
 * Converts between BigInteger and GMP integers, so that a test can compute a value with GMP and
 * compare the results as numbers or as hexadecimal text.
 */
#pragma once
// GMP as the second big-number implementation the tests compare with.
#include <gmp.h>

#include <string>

#include "online/services/BigInteger.h"

namespace QenAPI::testing {

class Mpz {
public:
    Mpz() { mpz_init(v); }
    explicit Mpz(const BigInteger& b) : Mpz() { Set(b); }
    ~Mpz() { mpz_clear(v); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;

    void Set(const BigInteger& b) {
        // Order -1 takes the least significant word first; the import reads only the magnitude, so
        // the sign follows separately.
        mpz_import(v, b.Used(), -1, sizeof(uint32_t), 0, 0, b.Words());
        if (b.IsNegative()) mpz_neg(v, v);
    }
    BigInteger ToBig() const {
        size_t count = 0;
        // Room for the whole magnitude: 9 bits give (9 + 7) / 8 + 1 = 3 bytes. Zero exports no
        // bytes, so the resize empties the buffer.
        ByteString bytes((mpz_sizeinbase(v, 2) + 7) / 8 + 1);
        mpz_export(bytes.data(), &count, 1, 1, 1, 0, v);
        bytes.resize(count);
        BigInteger b(bytes);
        if (mpz_sgn(v) < 0) b.SetNegative(true);
        return b;
    }
    std::string Hex() const {
        char* s = mpz_get_str(nullptr, 16, v);
        std::string out(s);
        void (*freeFn)(void*, size_t);
        mp_get_memory_functions(nullptr, nullptr, &freeFn);
        // GMP allocated the text, so its own free function must release it, with the size
        // including the final null.
        freeFn(s, out.size() + 1);
        return out;
    }

    mpz_t v;
};

inline std::string Hex(const BigInteger& b) {
    return Mpz(b).Hex();
}

} // namespace QenAPI::testing
