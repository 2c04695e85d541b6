/*
 * Stores index nodes in one tracked block that grows through GrowBy; SetAt and Append only choose
 * how much to ask for. Growing moves the nodes, so a pointer taken from At is invalid afterwards.
 */
#include "engine/IndexNodeArray.h"

#include "engine/Memory.h"

#include <algorithm>

IndexNodeArray::IndexNodeArray(int32_t growStep) : growStep_(growStep < 1 ? 1 : growStep) {}

IndexNodeArray::~IndexNodeArray() {
    TrackedDelete(data_);
}

void IndexNodeArray::GrowBy(int32_t n) {
    if (n <= 0) return;
    const int32_t newCapacity = capacity_ + n;
    auto* block = static_cast<IndexNode*>(TrackedNew(static_cast<size_t>(newCapacity) * sizeof(IndexNode)));
    std::copy(data_, data_ + count_, block);
    std::fill(block + count_, block + newCapacity, IndexNode());
    TrackedDelete(data_);
    data_ = block;
    capacity_ = newCapacity;
}

void IndexNodeArray::SetAt(int32_t i, const IndexNode& node) {
    if (i < 0) return;
    // The new capacity is growStep_ + i: with step 20, capacity 20 and i 25, GrowBy adds 25 and
    // gives 45.
    if (i >= capacity_) GrowBy(growStep_ - capacity_ + i);
    data_[i] = node;
    if (i >= count_) count_ = i + 1;
}

void IndexNodeArray::Append(const IndexNode& node) {
    if (count_ >= capacity_) {
        growStep_ += count_;
        // The limit also cuts a large first step: 200 on an empty array becomes 4.
        if (growStep_ > 128 && growStep_ > count_ * 4 + 4) growStep_ = count_ * 4 + 4;
        GrowBy(growStep_);
    }
    data_[count_++] = node;
}

void IndexNodeArray::Clear(bool freeStorage) {
    if (data_) std::fill(data_, data_ + count_, IndexNode());
    count_ = 0;
    if (freeStorage) {
        TrackedDelete(data_);
        data_ = nullptr;
        capacity_ = 0;
    }
}
