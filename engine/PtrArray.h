#pragma once
// The growable array of pointers behind nearly every list of the program.
// Subclasses decide how an element is deleted.
#include <cstdint>

#include "engine/Memory.h"

class PtrArray : public TrackedObject {
public:
    // A grow step below 1 becomes 1.
    explicit PtrArray(int32_t growStep);
    // Frees the storage only; owning subclasses delete their elements first.
    virtual ~PtrArray();
    PtrArray(const PtrArray&) = delete;
    PtrArray& operator=(const PtrArray&) = delete;

    virtual void DeleteElement(void* element) = 0;

    // DeleteElement for every entry (null ones included), then count 0.
    void Clear(bool freeStorage);
    // Count 0 without touching the elements.
    void Reset(bool freeStorage);
    // Returns the new entry's index. Inline: lists are filled in the tick's hot loops.
    int32_t Add(void* pointer) {
        if (count_ >= capacity_) Grow();
        data_[count_] = pointer;
        return count_++;
    }
    // Always reallocates to capacity + n; meant for one-shot appends.
    void AddArray(void* const* pointers, int32_t n);
    // An index at or past the count appends.
    void InsertAt(void* pointer, int32_t index);
    // The first equal entry only; the element is not deleted.
    void Remove(void* pointer);
    // The element is not deleted; an index outside 0..count-1 is ignored.
    void RemoveAt(int32_t index);
    // Larger sizes add null entries; smaller ones keep the storage.
    void SetSize(int32_t n);
    int32_t IndexOf(const void* pointer) const;
    // Grows to grow step + index entries when the index is past the capacity;
    // entries between the old count and the index become null. A negative index is ignored.
    void SetAt(int32_t index, void* pointer);

    void* At(int32_t index) const { return data_[index]; }
    void* const* Data() const { return data_; }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    int32_t GrowStep() const { return growStep_; }
    bool OwnsElements() const { return ownsElements_ != 0; }
    void SetOwnsElements(bool owns) { ownsElements_ = owns ? 1 : 0; }

private:
    // Growth of Add and InsertAt when full: the step roughly doubles each time.
    void Grow();
    // New storage of exactly newCapacity entries, the old ones copied, the rest null.
    void Reallocate(int32_t newCapacity);

    void** data_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t growStep_ = 1;
    int32_t ownsElements_ = 0;
};

// Elements are objects of T (which has a virtual destructor), deleted through it.
template <typename T> class ObjectPtrArray : public PtrArray {
public:
    explicit ObjectPtrArray(int32_t growStep) : PtrArray(growStep) {}
    ~ObjectPtrArray() override {
        if (OwnsElements()) Clear(true);
    }
    void DeleteElement(void* element) override { delete static_cast<T*>(element); }
    T* At(int32_t index) const { return static_cast<T*>(PtrArray::At(index)); }
};

// Elements are blocks from TrackedNew.
class BlockPtrArray : public PtrArray {
public:
    explicit BlockPtrArray(int32_t growStep) : PtrArray(growStep) {}
    ~BlockPtrArray() override;
    void DeleteElement(void* element) override;
};

// Holds pointers it does not own (handles, borrowed objects): clearing deletes nothing.
class WeakPtrArray : public PtrArray {
public:
    explicit WeakPtrArray(int32_t growStep) : PtrArray(growStep) {}
    void DeleteElement(void*) override {}
};
