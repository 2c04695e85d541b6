#pragma once
// Base of every object the library shares between threads. The count starts
// at 0: the first holder takes it to 1 and the last release deletes it.
#include <atomic>
#include <cstdint>

#include "engine/Memory.h"

namespace QenAPI {

class RefCount : public TrackedObject {
public:
    RefCount() = default;
    // A copy is a new object: nobody holds it yet.
    RefCount(const RefCount&) : count_(0) {}
    RefCount& operator=(const RefCount&) { return *this; }
    virtual ~RefCount() = default;

    void AddRef() { count_.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        // acq_rel: the deleting thread sees every write made by earlier holders.
        if (count_.fetch_sub(1, std::memory_order_acq_rel) - 1 < 1) delete this;
    }

private:
    std::atomic<int32_t> count_{0};
};

} // namespace QenAPI
