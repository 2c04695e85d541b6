/*
 * Finds the entry index for a key by hashing it into a table of slots and walking on from there
 * until a match or an empty slot. Add and Find must use the same hash and the same walk, or stored
 * entries would not be found. Single entries cannot be taken out; Clear empties the whole table.
 */
#include "game/data/KeyAccelerator.h"

namespace {

constexpr uint32_t kFnvBasis = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

uint32_t HashText(uint32_t hash, const char* text) {
    if (text) {
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            const unsigned char c = (*p >= 'A' && *p <= 'Z') ? static_cast<unsigned char>(*p + ('a' - 'A')) : *p;
            hash = (hash ^ c) * kFnvPrime;
        }
    }
    // The terminator keeps ("ab", "c") apart from ("a", "bc").
    return hash * kFnvPrime;
}

} // namespace

uint32_t HashIndexKey(const IndexKey& key) {
    uint32_t hash = HashText(kFnvBasis, key.name);
    hash = HashText(hash, key.name2);
    hash = (hash ^ static_cast<uint32_t>(key.number)) * kFnvPrime;
    // Spread the low bits, which pick the slot.
    hash ^= hash >> 15;
    hash *= 0x2C1B3C6Du;
    hash ^= hash >> 12;
    return hash;
}

void KeyAccelerator::Add(int32_t i) {
    const void* entry = index_.EntryAt(i);
    if (!entry || !keyOf_) return;
    Add(i, HashIndexKey(keyOf_(entry)));
}

void KeyAccelerator::Add(int32_t i, uint32_t hash) {
    if (!index_.EntryAt(i) || !keyOf_) return;
    // Growing comes before placing, so an empty slot is left to end each walk. With 64 slots the
    // 33rd entry gives 66 > 64 and doubles the table to 128.
    if (static_cast<size_t>(used_ + 1) * 2 > slots_.size()) Grow();
    Place(hash, i);
    ++used_;
}

void KeyAccelerator::Place(uint32_t hash, int32_t index) {
    // Works as a remainder only because the size is a power of two: with 64 slots, hash 70 starts
    // at slot 6.
    const size_t mask = slots_.size() - 1;
    size_t s = hash & mask;
    while (slots_[s].index >= 0)
        s = (s + 1) & mask;
    slots_[s] = Slot{hash, index};
}

void KeyAccelerator::Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    // The stored hashes are reused, so no key is read again, and used_ stays as it is because the
    // number of entries does not change.
    for (const Slot& slot : old) {
        if (slot.index >= 0) Place(slot.hash, slot.index);
    }
}

int32_t KeyAccelerator::Find(const IndexKey& key) const {
    if (slots_.empty() || !keyOf_) return -1;
    return Find(key, HashIndexKey(key));
}

int32_t KeyAccelerator::Find(const IndexKey& key, uint32_t hash) const {
    if (slots_.empty() || !keyOf_) return -1;
    const size_t mask = slots_.size() - 1;
    for (size_t s = hash & mask; slots_[s].index >= 0; s = (s + 1) & mask) {
        // Comparing hashes first avoids reading most entries; equal hashes can still belong to
        // different keys, so the keys decide.
        if (slots_[s].hash != hash) continue;
        const void* entry = index_.EntryAt(slots_[s].index);
        if (entry && CompareIndexKeys(keyOf_(entry), key) == 0) return slots_[s].index;
    }
    return -1;
}

void KeyAccelerator::Clear() {
    slots_.clear();
    used_ = 0;
}
