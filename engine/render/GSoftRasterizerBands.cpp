#include "engine/render/GSoftRasterizerBands.h"

#include <chrono>
#include <thread>

namespace {

// How long a thread keeps looking for more before it sleeps. Frames come a band of
// rows' drawing time apart or less while they are drawn back to back, and a
// sleeping thread takes longer than that to wake.
constexpr auto kLinger = std::chrono::microseconds(100);

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// Waits until done() holds or the moment has passed; true when it holds.
template <class Done> bool Linger(Done done) {
    const auto until = std::chrono::steady_clock::now() + kLinger;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            Pause();
        }
        if (std::chrono::steady_clock::now() >= until) return done();
    }
}

} // namespace

SoftBandWorkers::SoftBandWorkers(int threads) {
    for (int i = 0; i < threads; ++i) {
        threads_.push_back(std::make_unique<plat::Thread>());
        threads_.back()->Start([this] { Serve(); });
    }
}

SoftBandWorkers::~SoftBandWorkers() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        t->Join();
}

void SoftBandWorkers::Drain(const std::function<void(int)>& work, int chunks) {
    for (int chunk = next_.fetch_add(1); chunk < chunks; chunk = next_.fetch_add(1))
        work(chunk);
}

void SoftBandWorkers::Serve() {
    uint64_t seen = 0;
    for (;;) {
        Linger([&] { return stop_.load(std::memory_order_relaxed) || generation_.load() != seen; });
        const std::function<void(int)>* work;
        int chunks;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || (work_ && generation_ != seen); });
            if (stop_) return;
            seen = generation_;
            work = work_;
            chunks = chunks_;
            ++busy_;
        }
        Drain(*work, chunks);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --busy_;
        }
        done_.notify_all();
    }
}

void SoftBandWorkers::Run(int chunks, const std::function<void(int)>& work) {
    if (threads_.empty() || chunks <= 1) {
        for (int chunk = 0; chunk < chunks; ++chunk)
            work(chunk);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_ = &work;
        chunks_ = chunks;
        next_ = 0;
        ++generation_;
    }
    wake_.notify_all();
    Drain(work, chunks);
    // Every chunk has been taken; wait for those still drawing one. A worker
    // that wakes only now finds no work and never sees this one, so the count
    // of busy workers can only fall from here.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_ = nullptr;
    }
    if (Linger([&] { return busy_.load() == 0; })) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
}
