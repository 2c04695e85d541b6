#include "game/entity/SweepGrid.h"

#include <cmath>

namespace {

// Cells beyond this index are not held: their floats no longer tell neighbours apart.
constexpr float kCellLimit = 1e6f;
// A search wider than this many cells a side reads everything instead.
constexpr int32_t kMaxSearchSide = 4;

} // namespace

void SweepGrid::Reset(float cellSize, uint32_t count) {
    inverseSize_ = 1.0f / cellSize;
    const uint32_t words = (count + 63) / 64;
    if (words == words_ && !bits_.empty()) {
        // Each body's bit is in its own bucket only, so clearing those words
        // clears the grid: a pass resets it every tick for a few dozen bodies.
        for (uint32_t body = 0; body < bucketOf_.size(); ++body)
            BucketBits(bucketOf_[body])[body / 64] = 0;
    } else {
        words_ = words;
        bits_.assign(size_t{kBuckets + 1} * words_, 0);
    }
    bucketOf_.assign(count, kEverywhere);
    uint64_t* everywhere = BucketBits(kEverywhere);
    for (uint32_t body = 0; body < count; ++body)
        everywhere[body / 64] |= uint64_t{1} << body % 64;
}

bool SweepGrid::CellOf(float v, int32_t& cell) const {
    const float c = v * inverseSize_;
    if (!(std::fabs(c) < kCellLimit)) return false;
    // Truncation, not the floor: cell 0 is twice as wide, but both are monotonic, which is all a search needs.
    cell = static_cast<int32_t>(c);
    return true;
}

uint32_t SweepGrid::BucketOf(int32_t x, int32_t z) {
    const uint64_t key = uint64_t{static_cast<uint32_t>(x)} << 32 | static_cast<uint32_t>(z);
    return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 56);
}

void SweepGrid::Place(uint32_t body, const GVector& pos) {
    int32_t x = 0, z = 0;
    const uint32_t bucket = CellOf(pos.x, x) && CellOf(pos.z, z) ? BucketOf(x, z) : kEverywhere;
    const uint32_t old = bucketOf_[body];
    if (old == bucket) return;
    const uint64_t bit = uint64_t{1} << body % 64;
    BucketBits(old)[body / 64] &= ~bit;
    BucketBits(bucket)[body / 64] |= bit;
    bucketOf_[body] = bucket;
}

bool SweepGrid::Near(const GVector& pos, float reach, uint64_t* bits) const {
    int32_t x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    if (!(reach >= 0.0f) || !CellOf(pos.x - reach, x0) || !CellOf(pos.x + reach, x1) || !CellOf(pos.z - reach, z0) ||
        !CellOf(pos.z + reach, z1))
        return false;
    if (x1 - x0 >= kMaxSearchSide || z1 - z0 >= kMaxSearchSide) return false;
    const uint64_t* everywhere = BucketBits(kEverywhere);
    if (words_ == 1) {
        // Up to 64 bodies, the usual pass: one word per bucket.
        uint64_t word = everywhere[0];
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t z = z0; z <= z1; ++z)
                word |= bits_[BucketOf(x, z)];
        bits[0] = word;
        return true;
    }
    for (uint32_t w = 0; w < words_; ++w)
        bits[w] = everywhere[w];
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t z = z0; z <= z1; ++z) {
            const uint64_t* cell = BucketBits(BucketOf(x, z));
            for (uint32_t w = 0; w < words_; ++w)
                bits[w] |= cell[w];
        }
    return true;
}
