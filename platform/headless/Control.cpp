// plat::headless: control of the headless backend. Nothing under SDL.
#include "platform/detail/DisplayState.h"
#include "platform/detail/SystemOverrides.h"
#include "platform/headless/HeadlessService.h"
#include "platform/window.h"

namespace plat::headless {

// Does nothing under another backend. The window system is reset before the service, so the
// 1024x768 desktop that ResetState writes into the shared core comes after whatever the window
// reset did there.
void Reset() {
    HeadlessService* h = Current();
    if (!h) return;
    detail::ResetWindowSystem();
    h->ResetState();
    detail::ResetDisplayConfig();
    detail::ResetSystemOverrides();
}

void FreezeClock(uint32_t ms) {
    if (HeadlessService* h = Current()) h->Freeze(ms);
}

void SetTime(uint32_t ms) {
    if (HeadlessService* h = Current()) h->SetTime(ms);
}

void AdvanceTime(uint32_t ms) {
    if (HeadlessService* h = Current()) h->Advance(ms);
}

void SetClockReadStep(uint32_t ms) {
    if (HeadlessService* h = Current()) h->SetReadStep(ms);
}

void SetScreenSize(int width, int height) {
    // A zero or negative side leaves the old size in place. The size lives in the shared core, not
    // in the service, so it is written under the core's mutex.
    if (!Current() || width <= 0 || height <= 0) return;
    auto& c = detail::core();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    c.desktopW = width;
    c.desktopH = height;
}

void SetKeyboardLayout(uint16_t languageId) {
    if (HeadlessService* h = Current()) h->SetLayout(languageId);
}

void SetCursorScreenPos(int x, int y) {
    if (HeadlessService* h = Current()) h->SetCursor(x, y);
}

std::vector<Point> CursorMoves() {
    HeadlessService* h = Current();
    return h ? h->Moves() : std::vector<Point>{};
}

void PushMessage(const Msg& msg) {
    if (!Current()) return;
    auto& c = detail::core();
    {
        // The message joins the back of the queue exactly as given. The lock ends before the
        // notify, so a thread woken in WaitForInput can take the mutex at once.
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        c.queue.push_back(msg);
    }
    c.posted.notify_all();
}

void KeyDown(uint32_t vk, bool repeat) {
    if (Current()) detail::QueueKey(detail::KeyFromVk(vk), true, repeat);
}

void KeyUp(uint32_t vk) {
    if (Current()) detail::QueueKey(detail::KeyFromVk(vk), false, false);
}

void Char(unsigned char cp1252) {
    if (Current()) detail::QueueChar(cp1252, 0, false);
}

namespace {
// Input happens where the cursor is: a click moves it there first.
void MoveCursorTo(HeadlessService* h, int clientX, int clientY) {
    // The cursor is kept in screen coordinates: with the client area at (100, 50), a click at (10,
    // 20) puts it at (110, 70). With no input window the numbers are used unchanged. SetCursor,
    // unlike SetCursorPos, keeps scripted moves out of CursorMoves.
    Point p{clientX, clientY};
    if (HWND w = detail::InputWindow()) ClientToScreen(w, &p);
    h->SetCursor(p.x, p.y);
}
} // namespace

void MouseButton(uint32_t message, int clientX, int clientY) {
    if (HeadlessService* h = Current()) {
        // The cursor moves before the message is queued, so code that handles the click and asks
        // for the cursor finds it there.
        MoveCursorTo(h, clientX, clientY);
        detail::QueueMouseButton(message, clientX, clientY, XBUTTON1);
    }
}

void XButton(uint32_t xbutton, bool down, int clientX, int clientY) {
    if (HeadlessService* h = Current()) {
        MoveCursorTo(h, clientX, clientY);
        detail::QueueMouseButton(down ? WM_XBUTTONDOWN : WM_XBUTTONUP, clientX, clientY, xbutton);
    }
}

void MouseMove(int clientX, int clientY) {
    if (HeadlessService* h = Current()) {
        MoveCursorTo(h, clientX, clientY);
        detail::QueueMouseMove(clientX, clientY);
    }
}

void Wheel(int delta, int clientX, int clientY) {
    if (HeadlessService* h = Current()) {
        MoveCursorTo(h, clientX, clientY);
        detail::QueueWheel(delta, clientX, clientY);
    }
}

void Activate(bool active) {
    if (!Current()) return;
    {
        auto& c = detail::core();
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        // Losing activation clears the focus. Gaining it picks the first window only when none has
        // the focus, so activating twice keeps the current choice.
        if (!active)
            c.focus = nullptr;
        else if (!c.focus && !c.windows.empty())
            c.focus = c.windows.front();
    }
    detail::BreakPointerTravel();
    detail::QueueToAll(WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void CloseWindow() {
    if (!Current()) return;
    HWND first = nullptr;
    {
        auto& c = detail::core();
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        if (!c.windows.empty()) first = c.windows.front();
    }
    if (first) detail::Queue(first, WM_CLOSE, 0, 0);
}

void SetIdleSource(std::function<void()> source) {
    if (HeadlessService* h = Current()) h->SetIdle(std::move(source));
}

std::vector<BoxRecord> MessageBoxes() {
    HeadlessService* h = Current();
    return h ? h->Boxes() : std::vector<BoxRecord>{};
}

void ClearMessageBoxes() {
    if (HeadlessService* h = Current()) h->ClearBoxes();
}

void SetMessageBoxHandler(std::function<int(const BoxRecord&)> handler) {
    if (HeadlessService* h = Current()) h->SetBoxHandler(std::move(handler));
}

std::vector<HWND> Windows() {
    if (!Current()) return {};
    auto& c = detail::core();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    return c.windows;
}

bool IsShown(HWND hwnd) {
    // IsAlive must come before the member access, as the handle may belong to a window already
    // destroyed; such a handle counts as not shown.
    return Current() && detail::IsAlive(hwnd) && hwnd->shown;
}

int ShowCommand(HWND hwnd) {
    return Current() && detail::IsAlive(hwnd) ? hwnd->showCmd : SW_HIDE;
}

const Frame& LastFrame() {
    // Gives the reference something lasting to point to under another backend. Otherwise it refers
    // to the service's own frame, which the next present overwrites, so comparing two frames needs
    // a copy of the first.
    static const Frame empty;
    HeadlessService* h = Current();
    return h ? h->Last() : empty;
}

int PresentCount() {
    HeadlessService* h = Current();
    return h ? h->Presents() : 0;
}

} // namespace plat::headless

namespace plat::headless {
namespace {
template <typename F>
void EditDisplay(F edit) {
    if (!Current()) return;
    // The setters below all edit the shared configuration under the surface registry's mutex. It
    // is not recursive, so an edit must not call anything that takes it.
    std::lock_guard<std::mutex> lock(detail::SurfaceRegistry::Mutex());
    edit(detail::Config());
}
} // namespace

void SetSecondaryAdapter(bool present) {
    EditDisplay([&](detail::DisplayConfig& c) { c.secondary = present; });
}

void SetPrimaryAdapter3D(bool capable) {
    EditDisplay([&](detail::DisplayConfig& c) { c.primary3D = capable; });
}

void SetPrimaryDriverFails(bool fails) {
    EditDisplay([&](detail::DisplayConfig& c) { c.failPrimary = fails; });
}

void SetDesktopBitDepth(int bits) {
    EditDisplay([&](detail::DisplayConfig& c) { c.desktopBits = static_cast<uint32_t>(bits); });
}

void SetVideoMemory(uint32_t total, uint32_t free) {
    EditDisplay([&](detail::DisplayConfig& c) {
        c.videoMemoryTotal = total;
        c.videoMemoryFree = free;
    });
}

void SetDisplayModes(const std::vector<DisplayModeSpec>& modes) {
    // The new list replaces the old one whole, so an empty argument leaves no modes. Entries
    // without a positive width and height are dropped: of 640x480 and 0x480 only the first stays.
    EditDisplay([&](detail::DisplayConfig& c) {
        c.modes.clear();
        for (const DisplayModeSpec& m : modes)
            if (m.width > 0 && m.height > 0)
                c.modes.push_back({static_cast<uint32_t>(m.width), static_cast<uint32_t>(m.height),
                                   static_cast<uint32_t>(m.bitsPerPixel)});
    });
}

void LoseSurfaces() {
    if (Current()) detail::SurfaceRegistry::LoseAll();
}

int LostSurfaceCount() {
    return detail::SurfaceRegistry::LostCount();
}

} // namespace plat::headless
