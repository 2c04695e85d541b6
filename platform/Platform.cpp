// Backend selection: once per process, every plat:: call dispatches to it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/detail/Core.h"
#include "platform/platform.h"

namespace plat {
namespace {

struct Selection {
    std::mutex mutex;
    std::atomic<detail::Service*> current{nullptr};
    bool chosenExplicitly = false;
    bool everStarted = false;
    Backend lastKind = Backend::Headless;
    // Services stay allocated after Shutdown: other threads may still be reading the clock.
    std::vector<std::unique_ptr<detail::Service>> all;
};

Selection& sel() {
    static Selection* s = new Selection; // never destroyed: used until the very end
    return *s;
}

bool DisplayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// Starts a backend of the kind; false when it cannot start.
bool StartLocked(Selection& s, Backend kind) {
    std::unique_ptr<detail::Service> svc =
        kind == Backend::Sdl ? detail::MakeSdlService() : detail::MakeHeadlessService();
    if (!svc || !svc->Start()) return false;
    s.current.store(svc.get());
    s.all.push_back(std::move(svc));
    s.everStarted = true;
    s.lastKind = kind;
    return true;
}

void StartHeadlessLocked(Selection& s) {
    if (!StartLocked(s, Backend::Headless)) std::abort(); // the headless backend always starts
}

void StopLocked(Selection& s) {
    detail::Service* svc = s.current.load();
    if (!svc) return;
    detail::ResetWindowSystem();
    svc->Stop();
    s.current.store(nullptr);
}

// The default choice: the environment, else a display, else headless.
void StartDefaultLocked(Selection& s) {
    if (s.everStarted) { // after Shutdown: the same kind again
        if (!StartLocked(s, s.lastKind)) StartHeadlessLocked(s);
        return;
    }
    const char* env = std::getenv("VESK_PLATFORM");
    if (env && std::strcmp(env, "headless") == 0) {
        StartHeadlessLocked(s);
    } else if (env && std::strcmp(env, "sdl") == 0) {
        if (!StartLocked(s, Backend::Sdl)) {
            std::fprintf(stderr, "platform: SDL video could not start; using the headless backend\n");
            StartHeadlessLocked(s);
        }
    } else if (DisplayAvailable() && StartLocked(s, Backend::Sdl)) {
    } else {
        StartHeadlessLocked(s);
    }
}

} // namespace

namespace detail {

Service& Svc() {
    Selection& s = sel();
    if (Service* svc = s.current.load(std::memory_order_acquire)) return *svc;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.current.load()) StartDefaultLocked(s);
    return *s.current.load();
}

Service* SvcIfStarted() {
    return sel().current.load(std::memory_order_acquire);
}

} // namespace detail

bool Initialise() {
    Selection& s = sel();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.current.load()) StartDefaultLocked(s);
    s.chosenExplicitly = true;
    return s.current.load() != nullptr;
}

bool Initialise(Backend backend) {
    Selection& s = sel();
    std::lock_guard<std::mutex> lock(s.mutex);
    detail::Service* svc = s.current.load();
    if (svc && svc->Kind() != backend && !s.chosenExplicitly) {
        // Chosen by default on an early call; nothing depends on it while no window exists.
        bool noWindows;
        {
            std::lock_guard<std::recursive_mutex> l(detail::core().mutex);
            noWindows = detail::core().windows.empty();
        }
        if (noWindows) {
            StopLocked(s);
            svc = nullptr;
        }
    }
    if (!svc) {
        if (!StartLocked(s, backend)) {
            if (backend == Backend::Sdl)
                std::fprintf(stderr, "platform: SDL video could not start; using the headless backend\n");
            StartHeadlessLocked(s);
        }
    }
    s.chosenExplicitly = true;
    return s.current.load()->Kind() == backend;
}

Backend CurrentBackend() {
    return detail::Svc().Kind();
}

void Shutdown() {
    Selection& s = sel();
    std::lock_guard<std::mutex> lock(s.mutex);
    StopLocked(s);
}

} // namespace plat
