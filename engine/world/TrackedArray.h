#pragma once
// A fixed-size owned array from the tracked allocator, so that the memory
// statistics see it. Elements are value-initialised and destroyed with it.
#include <cstdint>
#include <new>

#include "engine/Memory.h"

template <typename T> class TrackedArray {
public:
    TrackedArray() = default;
    ~TrackedArray() { Free(); }
    TrackedArray(const TrackedArray&) = delete;
    TrackedArray& operator=(const TrackedArray&) = delete;

    // Replaces the contents with n new elements.
    void Allocate(uint32_t n) {
        Free();
        if (n == 0) return;
        data_ = static_cast<T*>(TrackedNew(sizeof(T) * n));
        for (uint32_t i = 0; i < n; ++i)
            new (data_ + i) T();
        size_ = n;
    }
    void Free() {
        for (uint32_t i = 0; i < size_; ++i)
            data_[i].~T();
        TrackedDelete(data_);
        data_ = nullptr;
        size_ = 0;
    }

    T& operator[](uint32_t i) { return data_[i]; }
    const T& operator[](uint32_t i) const { return data_[i]; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }
    uint32_t Size() const { return size_; }

private:
    T* data_ = nullptr;
    uint32_t size_ = 0;
};
