#pragma once
// The headless backend: a virtual clock, recorded message boxes and frames,
// input fed by tests and scripts.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/detail/Core.h"
#include "platform/headless.h"
#include "platform/program.h"

namespace plat::headless {

class HeadlessService final : public detail::Service {
public:
    Backend Kind() const override { return Backend::Headless; }
    bool Start() override;
    void Stop() override;

    void Idle() override;
    void WaitForInput() override;

    uint32_t Time() override;
    void Sleep(uint32_t ms) override;
    int MessageBox(HWND owner, const char* text, const char* caption, uint32_t style) override;
    bool OpenTarget(const char* target) override {
        opened_.emplace_back(target);
        return true;
    }
    const std::vector<std::string>& Opened() const { return opened_; }
    bool StartProgram(const std::string& path, const std::vector<std::string>& arguments) override {
        std::lock_guard<std::mutex> lock(mutex_);
        started_.push_back({path, arguments});
        return true;
    }
    std::vector<ProgramStart> Started() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return started_;
    }

    bool GetCursorPos(Point* pt) override;
    bool SetCursorPos(int x, int y) override;
    int FrameMetric(int index) override;
    uint16_t KeyboardLayout() override;
    bool Present(HWND hwnd, const uint16_t* pixels, int width, int height, int pitchBytes) override;

    // Control (headless.h).
    void ResetState();
    void Freeze(uint32_t ms);
    void SetTime(uint32_t ms);
    void Advance(uint32_t ms);
    void SetReadStep(uint32_t ms);
    void SetLayout(uint16_t id);
    void SetCursor(int x, int y);
    std::vector<Point> Moves();
    void SetIdle(std::function<void()> source);
    std::vector<BoxRecord> Boxes();
    void ClearBoxes();
    void SetBoxHandler(std::function<int(const BoxRecord&)> handler);
    const Frame& Last();
    int Presents();

    // The environment's scripted run (RunSettings.cpp): applied when the backend starts, its shot
    // written when it stops.
    static constexpr uint32_t kRunFrameMs = 40;
    void ApplyRunSettings();
    void FinishRunSettings();

private:
    using Clock = std::chrono::steady_clock;
    uint32_t TimeLocked() const;

    mutable std::mutex mutex_;
    // A frozen clock is read without the lock: the AI reads it at every step of
    // its passes. Writers still take the lock; tests move it from other threads.
    std::atomic<bool> frozen_{false};
    std::atomic<uint32_t> frozenAt_{0};
    std::atomic<uint32_t> readStep_{0};
    Clock::time_point origin_ = Clock::now(); // real time that reads as offset_
    uint32_t offset_ = 0;
    uint16_t layout_ = 0x0409;
    Point cursor_;
    std::vector<Point> moves_;
    std::function<void()> idle_;
    std::vector<BoxRecord> boxes_;
    std::vector<std::string> opened_;
    std::vector<ProgramStart> started_;
    std::function<int(const BoxRecord&)> boxHandler_;
    Frame frame_;
    int presents_ = 0;
    std::string shotPath_;
};

// The running headless backend, or null under SDL.
HeadlessService* Current();

} // namespace plat::headless
