#pragma once
// The program's allocation pair: every block records its size and a running
// byte count of live blocks is kept for the memory statistics.
#include <cstddef>
#include <cstdint>
#include <new>

// Never returns null: when memory runs out the game's OutOfMemory slot reports
// it (a fatal error), and the process ends with exit code 1 should that return.
void* TrackedNew(size_t size);
// Null is ignored.
void TrackedDelete(void* block);
// Sum of the requested sizes of all live blocks.
size_t GetAllocatedBytes();

// Base for classes whose objects come from TrackedNew.
struct TrackedObject {
    static void* operator new(size_t size) { return TrackedNew(size); }
    static void operator delete(void* p) { TrackedDelete(p); }
    static void* operator new[](size_t size) { return TrackedNew(size); }
    static void operator delete[](void* p) { TrackedDelete(p); }
};

// Containers of the standard library whose storage counts with the rest.
template <class T> struct TrackedAllocator {
    using value_type = T;
    TrackedAllocator() = default;
    template <class U> TrackedAllocator(const TrackedAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(TrackedNew(n * sizeof(T))); }
    void deallocate(T* p, size_t) { TrackedDelete(p); }
    template <class U> bool operator==(const TrackedAllocator<U>&) const { return true; }
};
