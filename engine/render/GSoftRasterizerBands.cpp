#include "engine/render/GSoftRasterizerBands.h"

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
    // that wakes only now finds no work and never sees this one.
    std::unique_lock<std::mutex> lock(mutex_);
    work_ = nullptr;
    done_.wait(lock, [&] { return busy_ == 0; });
}
