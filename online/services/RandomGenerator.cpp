/*
 * Produces a byte stream by hashing a seed pool with a rising block counter, and cuts random
 * numbers of a given bit length from it. Construction mixes the gathered figures and then the
 * operating system's bytes into the pool through Seed; GetBytes draws blocks from it and keeps the
 * unused rest for the next call. A generator's members have no lock, so threads sharing one have
 * to take turns.
 */
#include "online/services/RandomGenerator.h"

#include <mutex>
#include <optional>

#include "platform/system.h"

namespace QenAPI {

namespace {

std::atomic<int32_t> gatherCalls{0};

std::mutex& FixedMutex() {
    static std::mutex mutex;
    return mutex;
}
std::optional<ByteString>& Fixed() {
    static std::optional<ByteString> fixed;
    return fixed;
}

constexpr size_t kOsSeedBytes = 16;

} // namespace

RandomGenerator::RandomGenerator() {
    Seed(GatherEntropy(8));
    ByteString os(kOsSeedBytes);
    hasEntropy_ = plat::GetEntropyBytes(os.data(), os.size());
    if (hasEntropy_) Seed(os);
    std::fill(os.begin(), os.end(), 0);
}

RandomGenerator::RandomGenerator(FixedSeed, const ByteString& seed) {
    Seed(seed);
}

void RandomGenerator::Seed(const ByteString& bytes) {
    digest_.UpdateString(seedPool_);
    digest_.Digest(seedPool_, bytes);
}

void RandomGenerator::GetBytes(ByteString& out) {
    for (uint8_t& byte : out) {
        if (outputPool_.empty() || position_ >= outputPool_.size()) {
            // The seed pool is only read here; the counter, raised after each block, is what makes
            // successive hash inputs differ.
            digest_.UpdateString(seedPool_);
            digest_.Digest(outputPool_, CounterBytes(blockCounter_));
            ++blockCounter_;
            position_ = 0;
        }
        byte = outputPool_[position_++];
    }
}

ByteString RandomGenerator::CounterBytes(uint64_t value) {
    ByteString bytes(8);
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

ByteString RandomGenerator::GatherEntropy(int /*length*/) {
    const int32_t call = gatherCalls.fetch_add(1) + 1;
    {
        std::lock_guard<std::mutex> lock(FixedMutex());
        if (Fixed()) return *Fixed();
    }
    uint32_t diskFigure = 0;
    plat::DiskSpace disk;
    if (plat::GetCurrentDiskSpace(&disk)) {
        const uint32_t used = disk.totalClusters - disk.freeClusters;
        const uint32_t larger = used > disk.freeClusters ? used : disk.freeClusters;
        diskFigure = larger * disk.sectorsPerCluster * disk.bytesPerSector; // wraps, as it always has
    }
    // Adding the call number makes two calls differ even when the clock and disk figures read the
    // same.
    const uint64_t seed = (plat::SystemTime100ns() ^ uint64_t(diskFigure)) + uint64_t(uint32_t(call));
    return CounterBytes(seed);
}

void RandomGenerator::FixGatheredEntropy(const ByteString* bytes) {
    std::lock_guard<std::mutex> lock(FixedMutex());
    if (bytes)
        Fixed() = *bytes;
    else
        Fixed().reset();
}

ByteString MakeRandomBytes(int bits, RandomGenerator& generator) {
    if (bits <= 0) return {};
    const size_t count = (static_cast<size_t>(bits) + 7) / 8;
    ByteString bytes(count);
    generator.GetBytes(bytes);
    // Bits left for the first byte: 12 bits take 2 bytes and keep 4, so the mask is 0x0F; 16 bits
    // keep 8 and need no mask.
    const int keep = bits - 8 * static_cast<int>(count - 1);
    if (keep < 8) bytes[0] &= static_cast<uint8_t>((1u << keep) - 1);
    return bytes;
}

} // namespace QenAPI
