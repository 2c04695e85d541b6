#pragma once
// Threads that share out the rows of the software rasteriser's frame. A row
// is drawn whole by one thread, with a depth row of its own and its spans in
// the order the walk recorded them, so the frame is the same however the
// rows are shared out.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/render/GSoftRasterizerPrimitives.h"
#include "platform/threads.h"

class SoftBandWorkers {
public:
    explicit SoftBandWorkers(int threads);
    ~SoftBandWorkers();
    SoftBandWorkers(const SoftBandWorkers&) = delete;
    SoftBandWorkers& operator=(const SoftBandWorkers&) = delete;

    // work(0) .. work(chunks - 1), on the workers and on the calling thread;
    // returns when every call has returned and no worker holds the work.
    void Run(int chunks, const std::function<void(int)>& work);
    int Threads() const { return static_cast<int>(threads_.size()); }

private:
    void Serve();
    void Drain(const std::function<void(int)>& work, int chunks);

    std::vector<std::unique_ptr<plat::Thread>> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* work_ = nullptr;
    int chunks_ = 0;
    // Changed under the mutex; read without it by threads waiting a moment before they sleep.
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> busy_{0}; // workers that took the current work and have not given it back
    std::atomic<bool> stop_{false};
    std::atomic<int> next_{0};
};

// What the row walk recorded: every row's spans, with both edges as they stood
// at the row, and the records whose last row has passed. Kept from frame to
// frame, so that it grows once and then allocates nothing.
struct SoftFrameRecord {
    struct Span {
        const GSoftPrimitive* primitive;
        SoftEdge edges[2];
    };
    std::vector<Span> spans;
    std::vector<uint32_t> rowSpans; // row i's spans are rowSpans[i] .. rowSpans[i + 1] - 1
    std::vector<GSoftPrimitive*> released;
};
