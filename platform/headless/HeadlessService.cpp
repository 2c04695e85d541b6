/*
 * Simulates the clock, cursor, message boxes and screen in memory, so that a program can run
 * without a desktop or a user. Control calls reach the service through Current and set the same
 * fields that the program's calls read and write. Those fields are guarded by mutex_, while the
 * frozen clock is atomic and can be read without it. The message queue, desktop size and last
 * cursor belong to the shared core, whose own mutex is taken here only after mutex_ is released.
 */
#include "platform/headless/HeadlessService.h"

#include <cstring>
#include <thread>

namespace plat::headless {

bool HeadlessService::Start() {
    // The reset comes first because it unfreezes the clock and removes the idle source, which
    // would undo settings applied before it.
    ResetState();
    ApplyRunSettings();
    return true;
}

void HeadlessService::Stop() {
    // Runs while the last frame still exists, since anything saved from it after the clearing
    // below would be empty.
    FinishRunSettings();
    std::lock_guard<std::mutex> lock(mutex_);
    idle_ = nullptr;
    boxHandler_ = nullptr;
    frame_ = Frame{};
}

void HeadlessService::ResetState() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        frozen_.store(false, std::memory_order_release);
        frozenAt_.store(0, std::memory_order_release);
        readStep_.store(0, std::memory_order_release);
        origin_ = Clock::now();
        offset_ = 0;
        layout_ = 0x0409;
        cursor_ = {};
        moves_.clear();
        idle_ = nullptr;
        boxes_.clear();
        opened_.clear();
        started_.clear();
        boxHandler_ = nullptr;
        frame_ = Frame{};
        presents_ = 0;
    }
    auto& c = detail::core();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    c.desktopW = 1024;
    c.desktopH = 768;
}

void HeadlessService::Idle() {
    std::function<void()> source;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The source is copied and then called without the lock: it may queue mouse input or
        // replace itself, and both lock mutex_ again, which would deadlock.
        source = idle_;
    }
    if (source) source();
}

void HeadlessService::WaitForInput() {
    Idle();
    auto& c = detail::core();
    std::unique_lock<std::recursive_mutex> lock(c.mutex);
    // Input queued by the idle source ends the wait at once. The timed wait below can end with the
    // queue still empty, so callers must look again.
    if (!c.queue.empty()) return;
    // Never hang: another thread's post wakes us, otherwise give up after a short while.
    c.posted.wait_for(lock, std::chrono::milliseconds(10), [&] { return !c.queue.empty(); });
}

uint32_t HeadlessService::TimeLocked() const {
    if (frozen_.load(std::memory_order_acquire)) return frozenAt_.load(std::memory_order_acquire);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin_).count();
    // The sum wraps at 32 bits. After SetTime(5000), a read 250 ms later gives 5250; an offset of
    // 0xFFFFFFF0 plus 32 ms gives 16.
    return offset_ + static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

uint32_t HeadlessService::Time() {
    if (frozen_.load(std::memory_order_acquire)) {
        // One atomic step: the value read, and the advance after it, as under the lock.
        const uint32_t step = readStep_.load(std::memory_order_acquire);
        if (step == 0) return frozenAt_.load(std::memory_order_acquire);
        // Returns the value before the step: frozen at 100 with a step of 5, reads give 100, then
        // 105.
        return frozenAt_.fetch_add(step, std::memory_order_acq_rel);
    }
    // The running clock needs the lock because origin_ and offset_ must be read as a pair.
    // TimeLocked checks frozen_ again, in case Freeze came in between.
    std::lock_guard<std::mutex> lock(mutex_);
    return TimeLocked();
}

void HeadlessService::SetReadStep(uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    readStep_.store(ms, std::memory_order_release);
}

void HeadlessService::Sleep(uint32_t ms) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (frozen_.load(std::memory_order_relaxed)) {
            // Under a frozen clock sleeping costs no real time. The real sleep below is outside
            // the lock, so other threads can still read the clock.
            frozenAt_.fetch_add(ms, std::memory_order_acq_rel);
            return;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void HeadlessService::Freeze(uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The value is stored before the flag, so a lock-free Time that sees the clock frozen also
    // sees this value, not an older one.
    frozenAt_.store(ms, std::memory_order_release);
    frozen_.store(true, std::memory_order_release);
}

void HeadlessService::SetTime(uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frozen_.load(std::memory_order_relaxed)) {
        frozenAt_.store(ms, std::memory_order_release);
    } else {
        // A running clock goes on from ms, so the origin has to move to now together with the
        // offset.
        origin_ = Clock::now();
        offset_ = ms;
    }
}

void HeadlessService::Advance(uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frozen_.load(std::memory_order_relaxed))
        frozenAt_.fetch_add(ms, std::memory_order_acq_rel);
    else
        offset_ += ms;
}

int HeadlessService::MessageBox(HWND, const char* text, const char* caption, uint32_t style) {
    BoxRecord record{text, caption, style};
    std::function<int(const BoxRecord&)> handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recorded before the handler runs, so a box raised inside it is listed after this one.
        // The handler is called without the lock for the same nesting.
        boxes_.push_back(record);
        handler = boxHandler_;
    }
    if (handler) return handler(record); // may raise more boxes, as a modal loop would
    // The low four bits choose the buttons and the icon flags lie above them: 0x24, a yes/no box
    // with a question icon, gives 4 and so IDYES.
    return (style & 0xF) == MB_YESNO ? IDYES : IDOK;
}

bool HeadlessService::GetCursorPos(Point* pt) {
    std::lock_guard<std::mutex> lock(mutex_);
    *pt = cursor_;
    return true;
}

bool HeadlessService::SetCursorPos(int x, int y) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cursor_ = {x, y};
        moves_.push_back(cursor_);
    }
    auto& c = detail::core();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    c.lastCursor = {x, y};
    return true;
}

int HeadlessService::FrameMetric(int index) {
    // The classic Win32 desktop's, so that the window arithmetic of the runner is exercised.
    switch (index) {
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 19;
    default:
        return 0;
    }
}

uint16_t HeadlessService::KeyboardLayout() {
    std::lock_guard<std::mutex> lock(mutex_);
    return layout_;
}

bool HeadlessService::Present(HWND, const uint16_t* pixels, int width, int height, int pitchBytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_.width = width;
    frame_.height = height;
    frame_.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Source rows are pitchBytes apart and may have padding, so the step is in bytes. With 3
    // pixels and a pitch of 8, rows start at 0, 8 and 16 and 6 bytes of each are copied.
    const auto* src = reinterpret_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y)
        std::memcpy(&frame_.pixels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                    src + static_cast<size_t>(y) * static_cast<size_t>(pitchBytes), static_cast<size_t>(width) * 2);
    ++presents_;
    return true;
}

void HeadlessService::SetLayout(uint16_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    layout_ = id;
}

void HeadlessService::SetCursor(int x, int y) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cursor_ = {x, y};
    }
    auto& c = detail::core();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    c.lastCursor = {x, y};
}

std::vector<Point> HeadlessService::Moves() {
    std::lock_guard<std::mutex> lock(mutex_);
    return moves_;
}

void HeadlessService::SetIdle(std::function<void()> source) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_ = std::move(source);
}

std::vector<BoxRecord> HeadlessService::Boxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
}

void HeadlessService::ClearBoxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    boxes_.clear();
}

void HeadlessService::SetBoxHandler(std::function<int(const BoxRecord&)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    boxHandler_ = std::move(handler);
}

const Frame& HeadlessService::Last() {
    std::lock_guard<std::mutex> lock(mutex_);
    return frame_;
}

int HeadlessService::Presents() {
    std::lock_guard<std::mutex> lock(mutex_);
    return presents_;
}

HeadlessService* Current() {
    detail::Service& s = detail::Svc();
    // The kind check is what makes the static_cast valid. The null under another backend turns the
    // control calls into no-ops.
    return s.Kind() == Backend::Headless ? static_cast<HeadlessService*>(&s) : nullptr;
}

} // namespace plat::headless

namespace plat::detail {
std::unique_ptr<Service> MakeHeadlessService() {
    return std::make_unique<headless::HeadlessService>();
}
} // namespace plat::detail
