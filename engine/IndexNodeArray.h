#pragma once
// Node storage of the sorted indexes and the engine's resource tables: one
// 8-byte node per entry slot, linked by 16-bit node indexes.
#include <cstdint>

// The only "none" link; a u16 link above 65534 can only be this value.
inline constexpr uint16_t kIndexNone = 0xFFFF;
// Slots 0..65534 can be linked; 65535 is taken by kIndexNone.
inline constexpr int32_t kIndexMaxEntries = 65535;

inline constexpr bool IsIndexNone(uint16_t link) {
    return link >= kIndexNone;
}

struct IndexNode {
    uint16_t entry = 0;
    uint16_t parent = 0;
    uint16_t greater = 0;
    uint16_t lesserOrEqual = 0;

    IndexNode() = default;
    IndexNode(uint16_t entry_, uint16_t parent_, uint16_t greater_, uint16_t lesserOrEqual_)
        : entry(entry_), parent(parent_), greater(greater_), lesserOrEqual(lesserOrEqual_) {}

    // A fresh, unlinked node for slot i.
    static IndexNode Unlinked(uint16_t i) { return IndexNode(i, kIndexNone, kIndexNone, kIndexNone); }
    // Four zeros mark a slot whose entry was released.
    bool IsFree() const { return entry == 0 && parent == 0 && greater == 0 && lesserOrEqual == 0; }
};
static_assert(sizeof(IndexNode) == 8);

class IndexNodeArray {
public:
    // A grow step below 1 becomes 1.
    explicit IndexNodeArray(int32_t growStep = 20);
    virtual ~IndexNodeArray();
    IndexNodeArray(const IndexNodeArray&) = delete;
    IndexNodeArray& operator=(const IndexNodeArray&) = delete;

    // Raises the capacity by n: new block, zeros past the count, old nodes copied.
    virtual void GrowBy(int32_t n);

    // No bounds check: callers pass positions below the count.
    IndexNode* At(int32_t i) { return &data_[i]; }
    const IndexNode* At(int32_t i) const { return &data_[i]; }

    // Grows to grow step + i when i is at or past the capacity; the count
    // becomes i + 1 when i was at or past it. A negative i does nothing.
    void SetAt(int32_t i, const IndexNode& node);
    // Grows by the PtrArray rule when full (step += count, capped at 4 * count + 4 above 128).
    void Append(const IndexNode& node);

    // Count 0; the nodes are zeroed so that later SetAt gaps read as free. With
    // the flag the storage is released too.
    void Clear(bool freeStorage);

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    int32_t GrowStep() const { return growStep_; }

private:
    IndexNode* data_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t growStep_ = 1;
};
