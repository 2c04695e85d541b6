// Calendar clock, system time, disk figures and entropy, with the headless
// backend's fixed values.
#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <sys/random.h>
#include <sys/statvfs.h>

#include "platform/detail/SystemOverrides.h"
#include "platform/headless/HeadlessService.h"
#include "platform/system.h"

namespace plat {

namespace {

// Answers questions about time, disk space and random bytes, from a preset value if there is one
// and otherwise from the operating system. The setters in the headless namespace store presets in
// this one shared struct, through IfHeadless, and have no effect unless a headless backend is
// current. Setters, queries and the reset all take its mutex.
struct Overrides {
    std::mutex mutex;
    std::optional<int64_t> wallClock;
    std::optional<uint64_t> systemTime;
    bool diskSet = false;
    std::optional<DiskSpace> disk; // with diskSet: nullopt means the call fails
    std::function<bool(void*, size_t)> entropy;
};

Overrides& State() {
    static Overrides state;
    return state;
}

// Between 1601-01-01 and 1970-01-01.
constexpr uint64_t kEpochDifference100ns = 116444736000000000ull;

// Saturates instead of wrapping: 0x100000000 would otherwise be reported as 0.
uint32_t Clamp32(unsigned long long v) {
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

} // namespace

int64_t WallClockSeconds() {
    {
        Overrides& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.wallClock) return *s.wallClock;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

uint64_t SystemTime100ns() {
    {
        Overrides& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.systemTime) return *s.systemTime;
    }
    const auto since1970 =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
    // One second after the start of 1970 is 1000000000 ns, or 10000000 units of 100 ns, giving
    // 116444736010000000.
    return kEpochDifference100ns + static_cast<uint64_t>(since1970.count()) / 100;
}

bool GetCurrentDiskSpace(DiskSpace* out) {
    if (!out) return false;
    {
        Overrides& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.diskSet) {
            if (!s.disk) return false;
            *out = *s.disk;
            return true;
        }
    }
    struct statvfs fs;
    if (::statvfs(".", &fs) != 0) return false;
    // One sector per cluster: a block of the file system is the cluster.
    out->sectorsPerCluster = 1;
    // The block counts below are in units of f_frsize, so that is the size to report; f_bsize
    // stands in when it is zero.
    out->bytesPerSector = Clamp32(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    // f_bavail counts the blocks open to ordinary users, without those reserved for the superuser.
    out->freeClusters = Clamp32(fs.f_bavail);
    out->totalClusters = Clamp32(fs.f_blocks);
    return true;
}

bool GetEntropyBytes(void* out, size_t n) {
    std::function<bool(void*, size_t)> source;
    {
        Overrides& s = State();
        std::lock_guard<std::mutex> lock(s.mutex);
        // Copied under the lock and called after it is released, so a source may itself use the
        // setters without deadlock.
        source = s.entropy;
    }
    if (source) return source(out, n);
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        // May deliver fewer bytes than asked, so the loop moves on by what arrived. An interrupted
        // call is retried; another error fails with the buffer possibly part filled.
        const ssize_t got = ::getrandom(p, n, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

namespace detail {
void ResetSystemOverrides() {
    Overrides& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.wallClock.reset();
    s.systemTime.reset();
    s.diskSet = false;
    s.disk.reset();
    s.entropy = nullptr;
}
} // namespace detail

bool OpenTarget(const char* target) {
    if (!target || !*target) return false;
    return detail::Svc().OpenTarget(target);
}

namespace headless {

namespace {
// Without a headless backend the change is silently dropped. It runs with the mutex held, which is
// not recursive, so it must not call anything that locks State() again.
template <class F> void IfHeadless(F&& change) {
    if (!Current()) return;
    Overrides& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    change(s);
}
} // namespace

void SetWallClock(int64_t seconds) {
    IfHeadless([&](Overrides& s) { s.wallClock = seconds; });
}
void ClearWallClock() {
    IfHeadless([](Overrides& s) { s.wallClock.reset(); });
}
void SetSystemTime100ns(uint64_t value) {
    IfHeadless([&](Overrides& s) { s.systemTime = value; });
}
void ClearSystemTime() {
    IfHeadless([](Overrides& s) { s.systemTime.reset(); });
}
// Null makes the query fail, whereas ClearDiskSpace brings the real figures back.
void SetDiskSpace(const DiskSpace* space) {
    IfHeadless([&](Overrides& s) {
        s.diskSet = true;
        if (space)
            s.disk = *space;
        else
            s.disk.reset();
    });
}
void ClearDiskSpace() {
    IfHeadless([](Overrides& s) {
        s.diskSet = false;
        s.disk.reset();
    });
}
void SetEntropySource(std::function<bool(void*, size_t)> source) {
    IfHeadless([&](Overrides& s) { s.entropy = std::move(source); });
}

const std::vector<std::string>& OpenedTargets() {
    static const std::vector<std::string> none;
    // With another backend the cast gives null and the caller gets the shared empty list.
    auto* service = dynamic_cast<HeadlessService*>(&detail::Svc());
    return service ? service->Opened() : none;
}

} // namespace headless
} // namespace plat
