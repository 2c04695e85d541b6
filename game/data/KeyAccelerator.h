#pragma once
// A hash of a sorted index's keys to entry indexes, so that lookups stay fast
// however the index's tree is shaped. It holds only indexes and reads every
// key from the entry itself, so an entry replaced under its own key needs no
// update. It answers exactly as the tree does for an index whose keys are
// unique, which the tables make sure of.
#include <cstdint>
#include <vector>

#include "engine/SortedIndex.h"

// Hash of a key with A-Z folded, as CompareIndexKeys sees it (null is "").
uint32_t HashIndexKey(const IndexKey& key);

class KeyAccelerator {
public:
    KeyAccelerator(const SortedIndex& index, SortedIndex::KeyOf keyOf) : index_(index), keyOf_(keyOf) {}

    // Entry i is stored and its key is not yet known here.
    void Add(int32_t i);
    // The same with the key's HashIndexKey already at hand.
    void Add(int32_t i, uint32_t hash);
    // -1 when no entry has the key.
    int32_t Find(const IndexKey& key) const;
    int32_t Find(const IndexKey& key, uint32_t hash) const;
    void Clear();

private:
    struct Slot {
        uint32_t hash = 0;
        int32_t index = -1; // -1: empty
    };

    void Grow();
    void Place(uint32_t hash, int32_t index);

    const SortedIndex& index_;
    SortedIndex::KeyOf keyOf_;
    std::vector<Slot> slots_; // a power of two in size, at most half full
    int32_t used_ = 0;
};
