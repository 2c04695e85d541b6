#pragma once
// Random bytes for session keys and ElGamal exponents: MD5 over a 16-byte
// seed pool and a 64-bit block counter.
//
// The pool is seeded from the clock, the disk figures and a call counter
// (GatherEntropy), and then from 16 bytes of the operating system's entropy
// source, so that keys cannot be guessed from the clock. A generator whose
// entropy source failed says so (HasEntropy) and its owners refuse to make
// keys with it.
#include <atomic>
#include <cstdint>

#include "online/services/ByteString.h"
#include "online/services/CryptMD5.h"

namespace QenAPI {

class RandomGenerator {
public:
    RandomGenerator();
    // Tests: seeded with these bytes only, so the stream is reproducible.
    struct FixedSeed {};
    RandomGenerator(FixedSeed, const ByteString& seed);
    RandomGenerator(const RandomGenerator&) = delete;
    RandomGenerator& operator=(const RandomGenerator&) = delete;

    // Seed pool = MD5(seed pool, bytes); with an empty pool only the bytes.
    void Seed(const ByteString& bytes);
    // Fills every byte of out as the caller sized it.
    void GetBytes(ByteString& out);
    // False when the operating system gave no entropy at construction.
    bool HasEntropy() const { return hasEntropy_; }

    // 8 bytes of clock, disk figures and a process-wide call number; the
    // length asked for is not used.
    static ByteString GatherEntropy(int length);
    static ByteString CounterBytes(uint64_t value);

    // Tests: GatherEntropy returns these 8 bytes while set; null clears.
    static void FixGatheredEntropy(const ByteString* bytes);

private:
    ByteString seedPool_;
    CryptMD5 digest_;
    ByteString outputPool_;
    size_t position_ = 0;
    uint64_t blockCounter_ = 0;
    bool hasEntropy_ = true;
};

// (bits + 7) / 8 bytes whose first byte keeps only the bits that fit.
ByteString MakeRandomBytes(int bits, RandomGenerator& generator);

} // namespace QenAPI
