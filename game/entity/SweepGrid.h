#pragma once
// The plain bodies of one collision pass by the square cell of their place on
// the ground, so that a contact search tests closely only the bodies in the
// cells around the mover. Cells share a fixed set of buckets, each a set of
// body numbers as bits, so the bodies near a point come out in number order;
// a bucket may hold bodies of other cells too, which the search's own test
// then turns away. A body whose place the grid cannot hold (far out, or not a
// number), or that was never placed, is near every point.
#include <cstdint>
#include <vector>

#include "engine/math/GVector.h"

class SweepGrid {
public:
    // Bodies 0 .. count - 1, each near every point until placed.
    void Reset(float cellSize, uint32_t count);
    void Place(uint32_t body, const GVector& pos);
    // The words of body bits (bit b of word w is body 64 w + b).
    uint32_t Words() const { return words_; }
    // Fills Words() words with every body within reach of the point on x and z
    // and some beyond. False when the point or the reach is too far out for
    // the grid: then every body is near.
    bool Near(const GVector& pos, float reach, uint64_t* bits) const;

private:
    static constexpr uint32_t kBuckets = 256; // the top byte of a cell's hash
    static constexpr uint32_t kEverywhere = kBuckets;
    bool CellOf(float v, int32_t& cell) const;
    static uint32_t BucketOf(int32_t x, int32_t z);
    uint64_t* BucketBits(uint32_t bucket) { return bits_.data() + size_t{bucket} * words_; }
    const uint64_t* BucketBits(uint32_t bucket) const { return bits_.data() + size_t{bucket} * words_; }

    float inverseSize_ = 1.0f;
    uint32_t words_ = 0;
    std::vector<uint64_t> bits_; // kBuckets + 1 sets of words_, the last for everywhere
    std::vector<uint32_t> bucketOf_;
};
