/*
 * Keeps untyped pointers in one tracked block, with Reallocate as the place where storage is made.
 * Add and InsertAt reach it through Grow, while AddArray, SetSize and SetAt work out their own
 * capacity. Removing or overwriting an entry leaves the element alive; Clear is what deletes,
 * through the subclass's DeleteElement.
 */
#include "engine/PtrArray.h"

#include <cstring>

PtrArray::PtrArray(int32_t growStep) : growStep_(growStep < 1 ? 1 : growStep) {}

PtrArray::~PtrArray() {
    TrackedDelete(data_);
}

void PtrArray::Reallocate(int32_t newCapacity) {
    void** fresh = static_cast<void**>(TrackedNew(static_cast<size_t>(newCapacity) * sizeof(void*)));
    int32_t kept = count_ < newCapacity ? count_ : newCapacity;
    if (kept > 0) std::memcpy(fresh, data_, static_cast<size_t>(kept) * sizeof(void*));
    for (int32_t i = kept; i < newCapacity; ++i)
        fresh[i] = nullptr;
    TrackedDelete(data_);
    data_ = fresh;
    capacity_ = newCapacity;
}

void PtrArray::Grow() {
    // Starting empty with step 20, the counts 0, 20 and 60 make the step 20, 40 and 100, so the
    // capacity goes 20, 60, 160.
    growStep_ += count_;
    int32_t cap = 4 * count_ + 4;
    if (growStep_ > 128 && growStep_ > cap) growStep_ = cap;
    Reallocate(capacity_ + growStep_);
}

void PtrArray::Clear(bool freeStorage) {
    for (int32_t i = 0; i < count_; ++i)
        DeleteElement(data_[i]);
    Reset(freeStorage);
}

void PtrArray::Reset(bool freeStorage) {
    count_ = 0;
    if (freeStorage) {
        TrackedDelete(data_);
        data_ = nullptr;
        capacity_ = 0;
    }
}

void PtrArray::AddArray(void* const* pointers, int32_t n) {
    if (n <= 0) return;
    // The source must not lie in this array's own storage, because Reallocate frees the old block
    // before the copy below.
    Reallocate(capacity_ + n);
    std::memcpy(data_ + count_, pointers, static_cast<size_t>(n) * sizeof(void*));
    count_ += n;
}

void PtrArray::InsertAt(void* pointer, int32_t index) {
    if (index < 0) return;
    if (count_ >= capacity_) Grow();
    if (index < count_) {
        std::memmove(data_ + index + 1, data_ + index, static_cast<size_t>(count_ - index) * sizeof(void*));
        data_[index] = pointer;
    } else {
        data_[count_] = pointer;
    }
    ++count_;
}

void PtrArray::Remove(void* pointer) {
    int32_t index = IndexOf(pointer);
    if (index >= 0) RemoveAt(index);
}

void PtrArray::RemoveAt(int32_t index) {
    if (index < 0 || index >= count_) return;
    std::memmove(data_ + index, data_ + index + 1, static_cast<size_t>(count_ - index - 1) * sizeof(void*));
    --count_;
}

void PtrArray::SetSize(int32_t n) {
    if (n < 0) n = 0;
    if (n > capacity_) {
        Reallocate(n);
    } else {
        // Slots past the count may still hold pointers left by RemoveAt or Reset, so they are
        // nulled before they become entries.
        for (int32_t i = count_; i < n; ++i)
            data_[i] = nullptr;
    }
    count_ = n;
}

int32_t PtrArray::IndexOf(const void* pointer) const {
    for (int32_t i = 0; i < count_; ++i) {
        if (data_[i] == pointer) return i;
    }
    return -1;
}

void PtrArray::SetAt(int32_t index, void* pointer) {
    if (index < 0) return;
    if (index >= capacity_) Reallocate(growStep_ + index);
    if (index >= count_) {
        for (int32_t i = count_; i < index; ++i)
            data_[i] = nullptr;
        count_ = index + 1;
    }
    data_[index] = pointer;
}

BlockPtrArray::~BlockPtrArray() {
    // This has to happen here: once ~PtrArray runs, calls no longer reach this class's
    // DeleteElement, and the base frees only the storage.
    if (OwnsElements()) Clear(true);
}

void BlockPtrArray::DeleteElement(void* element) {
    TrackedDelete(element);
}
