// Window classes, windows and the message queue, common to both backends.
#include <algorithm>
#include <cstring>
#include <strings.h>

#include "platform/detail/Core.h"
#include "platform/detail/Instance.h"
#include "platform/window.h"

namespace plat {
namespace detail {

// Holds window classes, windows, focus, key states and the message queue in one shared Core, and
// leaves native work to the backend behind Svc(). Posted messages enter through Queue, PeekMessage
// pumps the backend and takes them out, and DispatchMessage hands them to the window procedure
// through SendMessage. The Core mutex is recursive because functions that hold it call others,
// such as IsAlive, that lock it again.
Core& core() {
    static Core* c = new Core; // never destroyed: other threads may post until the end
    return *c;
}

namespace {
using Lock = std::lock_guard<std::recursive_mutex>;

bool SameName(const std::string& a, const char* b) {
    // Class names are compared without regard to case, and a null name matches nothing.
    return b && strcasecmp(a.c_str(), b) == 0;
}

Core::Class* FindClass(Core& c, const char* name) {
    for (auto& cls : c.classes)
        if (SameName(cls.name, name)) return &cls;
    return nullptr;
}

bool Captioned(const WindowObject& w) {
    // WS_CAPTION is made of more than one bit, so a plain border alone must not count as a
    // caption.
    return (w.style & WS_CAPTION) == WS_CAPTION;
}
} // namespace

// Only compares the pointer with the list and never reads through it, so a stale handle can be
// passed in.
bool IsAlive(HWND hwnd) {
    if (!hwnd) return false;
    Core& c = core();
    Lock lock(c.mutex);
    return std::find(c.windows.begin(), c.windows.end(), hwnd) != c.windows.end();
}

int ScreenWidth() {
    Core& c = core();
    Lock lock(c.mutex);
    // A display mode size above zero overrides the desktop's; zero means no mode is set.
    return c.modeW > 0 ? c.modeW : c.desktopW;
}

int ScreenHeight() {
    Core& c = core();
    Lock lock(c.mutex);
    return c.modeH > 0 ? c.modeH : c.desktopH;
}

// Screen position of the client area's top left corner. A captioned window at (100, 50) with a
// frame of 4, a caption of 20 and no menu has its client area at (104, 74).
Point ClientOrigin(const WindowObject& w) {
    Point p{w.x, w.y};
    if (Captioned(w)) {
        Service& s = Svc();
        p.x += s.FrameMetric(SM_CXFRAME);
        p.y += s.FrameMetric(SM_CYFRAME) + s.FrameMetric(SM_CYCAPTION) + (w.menuId ? s.FrameMetric(SM_CYMENU) : 0);
    }
    return p;
}

// Takes the frame off both sides but caption and menu once: height 480 with a frame of 4 and a
// caption of 20 leaves 452. It must use the same metrics as ClientOrigin, or mouse and drawing
// positions drift apart. Needs rerunning when the outer size changes.
void ComputeClient(WindowObject& w) {
    int cw = w.width, ch = w.height;
    if (Captioned(w)) {
        Service& s = Svc();
        cw -= 2 * s.FrameMetric(SM_CXFRAME);
        ch -= 2 * s.FrameMetric(SM_CYFRAME) + s.FrameMetric(SM_CYCAPTION) + (w.menuId ? s.FrameMetric(SM_CYMENU) : 0);
    }
    w.clientW = std::max(cw, 0);
    w.clientH = std::max(ch, 0);
}

void WakeQueue() {
    // From another thread: a backend that has not started yet has no pump to wake.
    Service* svc = SvcIfStarted();
    if (!svc) return;
    // A pump that waits returns only for a message: a null one, which nobody handles.
    Queue(nullptr, WM_NULL, 0, 0);
    svc->Wake();
}

HWND InputWindow() {
    Core& c = core();
    Lock lock(c.mutex);
    if (c.focus && std::find(c.windows.begin(), c.windows.end(), c.focus) != c.windows.end()) return c.focus;
    // Without a live focus window, input goes to the oldest one, since new windows are added at
    // the end.
    return c.windows.empty() ? nullptr : c.windows.front();
}

void ResetWindowSystem() {
    Core& c = core();
    Lock lock(c.mutex);
    // Native windows go first, while their objects still exist; clearing owned frees those. No
    // WM_DESTROY is sent, and every handle is invalid afterwards.
    for (WindowObject* w : c.windows) {
        w->alive = false;
        if (Service* s = SvcIfStarted()) s->DestroyNative(*w);
    }
    c.windows.clear();
    c.owned.clear();
    c.classes.clear();
    c.queue.clear();
    c.focus = nullptr;
    c.cursorCount = 0;
    c.lastCursor = {};
    c.modeW = c.modeH = 0;
    for (auto& k : c.keys)
        k.store(0);
}

void Queue(HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Core& c = core();
    Msg m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    // The time is read before the lock is taken here; the cursor position is shared state and is
    // read inside it.
    m.time = Svc().Time();
    {
        Lock lock(c.mutex);
        m.pt = c.lastCursor;
        c.queue.push_back(m);
    }
    c.posted.notify_all();
}

void QueueToAll(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::vector<HWND> list;
    {
        Core& c = core();
        Lock lock(c.mutex);
        // Works on a copy, so the list may change while the messages are being queued.
        list = c.windows;
    }
    for (HWND w : list)
        Queue(w, message, wParam, lParam);
}

} // namespace detail

using detail::core;
using detail::Svc;
using Lock = std::lock_guard<std::recursive_mutex>;

bool RegisterClass(const WndClass& wc) {
    if (!wc.proc || !wc.className || !*wc.className) return false;
    auto& c = core();
    Lock lock(c.mutex);
    // The name must be new, ignoring case; a second registration fails and leaves the first as it
    // was.
    if (detail::FindClass(c, wc.className)) return false;
    detail::Core::Class cls;
    cls.wc = wc;
    cls.name = wc.className;
    cls.wc.className = nullptr; // the caller's string need not outlive the call
    c.classes.push_back(std::move(cls));
    return true;
}

bool UnregisterClass(const char* className) {
    auto& c = core();
    Lock lock(c.mutex);
    for (auto it = c.classes.begin(); it != c.classes.end(); ++it) {
        if (!detail::SameName(it->name, className)) continue;
        for (WindowObject* w : c.windows)
            if (detail::SameName(w->className, className)) return false; // windows of the class still exist
        c.classes.erase(it);
        return true;
    }
    return false;
}

HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style, int x, int y, int width,
                    int height, int menuId) {
    detail::Service& svc = Svc();
    auto& c = core();
    auto w = std::make_unique<WindowObject>();
    {
        Lock lock(c.mutex);
        detail::Core::Class* cls = detail::FindClass(c, className);
        if (!cls) return nullptr;
        // Name and procedure are copied, so the window does not depend on the class entry from
        // here on.
        w->className = cls->name;
        w->proc = cls->wc.proc;
    }
    w->title = title ? title : "";
    w->style = style;
    w->exStyle = exStyle;
    w->menuId = menuId;
    // A topmost popup is what counts as full screen.
    w->fullScreen = (style & WS_POPUP) && (exStyle & WS_EX_TOPMOST);
    // One default value is enough to replace both sizes; the position below works the same way.
    if (width == CW_USEDEFAULT || height == CW_USEDEFAULT) {
        width = 640;
        height = 480;
    }
    w->width = std::max(width, 0);
    w->height = std::max(height, 0);
    if (x == CW_USEDEFAULT || y == CW_USEDEFAULT) {
        Point p = svc.DefaultPosition();
        x = p.x;
        y = p.y;
    }
    w->x = x;
    w->y = y;
    // Needs style, menu and outer size, so it follows them, and the native window is then created
    // with the client size known.
    detail::ComputeClient(*w);
    if (!svc.CreateNative(*w)) return nullptr;
    // The handle is the object's address, taken before ownership moves into the list.
    HWND hwnd = w.get();
    {
        Lock lock(c.mutex);
        c.windows.push_back(hwnd);
        c.owned.push_back(std::move(w));
    }
    // The window must be listed by now, because SendMessage drops messages to unlisted windows. A
    // procedure that answers -1 cancels the creation.
    if (SendMessage(hwnd, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

bool DestroyWindow(HWND hwnd) {
    if (!detail::IsAlive(hwnd) || hwnd->destroying) return false;
    // Set before the message goes out, so a WM_DESTROY handler that calls DestroyWindow again gets
    // false and does not recurse.
    hwnd->destroying = true;
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    auto& c = core();
    {
        Lock lock(c.mutex);
        auto it = std::find(c.windows.begin(), c.windows.end(), hwnd);
        if (it == c.windows.end()) return true; // a reset during WM_DESTROY freed it already
        // From here the handle is dead to IsAlive, but the object stays in owned, so the lines
        // below may still use it.
        c.windows.erase(it);
        hwnd->alive = false;
        if (c.focus == hwnd) c.focus = nullptr;
        // Posted messages for the window go with it; thread messages (WM_QUIT) stay.
        c.queue.erase(std::remove_if(c.queue.begin(), c.queue.end(), [&](const Msg& m) { return m.hwnd == hwnd; }),
                      c.queue.end());
    }
    Svc().DestroyNative(*hwnd);
    return true;
}

bool IsWindow(HWND hwnd) {
    return detail::IsAlive(hwnd);
}

HWND FindWindow(const char* className, const char* title) {
    auto& c = core();
    Lock lock(c.mutex);
    // A null class or title matches anything. The class ignores case, the title must be exact, and
    // the earliest window that fits is returned.
    for (WindowObject* w : c.windows) {
        if (className && !detail::SameName(w->className, className)) continue;
        if (title && w->title != title) continue;
        return w;
    }
    return nullptr;
}

bool SetForegroundWindow(HWND hwnd) {
    if (!detail::IsAlive(hwnd)) return false;
    Svc().RaiseNative(*hwnd);
    return true;
}

bool SetWindowText(HWND hwnd, const char* text) {
    if (!detail::IsAlive(hwnd)) return false;
    hwnd->title = text ? text : "";
    Svc().TitleNative(*hwnd);
    return true;
}

bool ShowWindow(HWND hwnd, int cmd) {
    if (!detail::IsAlive(hwnd)) return false;
    bool wasShown = hwnd->shown;
    hwnd->shown = cmd != SW_HIDE;
    hwnd->showCmd = cmd;
    Svc().ShowNative(*hwnd, cmd);
    // Reports whether the window was visible before, not whether the call worked.
    return wasShown;
}

bool UpdateWindow(HWND hwnd) {
    return detail::IsAlive(hwnd);
}

HWND SetFocus(HWND hwnd) {
    auto& c = core();
    Lock lock(c.mutex);
    HWND previous = detail::IsAlive(c.focus) ? c.focus : nullptr;
    // Null comes back both for a dead handle and when nothing had the focus. A null hwnd is valid
    // and clears the focus.
    if (hwnd && !detail::IsAlive(hwnd)) return nullptr;
    c.focus = hwnd;
    return previous;
}

HWND GetFocus() {
    auto& c = core();
    Lock lock(c.mutex);
    return detail::IsAlive(c.focus) ? c.focus : nullptr;
}

namespace {
// Moves and sizes the outer rectangle; sends WM_MOVE and WM_SIZE for what changed.
bool Place(HWND hwnd, int x, int y, int cx, int cy, bool move, bool size) {
    if (!detail::IsAlive(hwnd)) return false;
    bool moved = move && (x != hwnd->x || y != hwnd->y);
    bool resized = size && (cx != hwnd->width || cy != hwnd->height);
    if (moved) {
        hwnd->x = x;
        hwnd->y = y;
    }
    if (resized) {
        hwnd->width = std::max(cx, 0);
        hwnd->height = std::max(cy, 0);
        detail::ComputeClient(*hwnd);
    }
    // The new geometry is stored before the backend and the window procedure hear of it, so a
    // handler that asks for the client rectangle sees the new size.
    if (moved || resized) Svc().PlaceNative(*hwnd, moved, resized);
    if (moved) {
        // WM_MOVE carries the client area's origin, not the outer corner that was passed in.
        Point o = detail::ClientOrigin(*hwnd);
        SendMessage(hwnd, WM_MOVE, 0, MakeLParam(o.x, o.y));
    }
    if (resized) {
        detail::BreakPointerTravel();
        SendMessage(hwnd, WM_SIZE, 0, MakeLParam(hwnd->clientW, hwnd->clientH));
    }
    return true;
}
} // namespace

bool SetWindowPos(HWND hwnd, uintptr_t insertAfter, int x, int y, int cx, int cy, uint32_t flags) {
    if (!detail::IsAlive(hwnd)) return false;
    // Only sets the topmost style; other insertAfter values leave it unchanged.
    if (insertAfter == HWND_TOPMOST_VALUE) hwnd->exStyle |= WS_EX_TOPMOST;
    return Place(hwnd, x, y, cx, cy, !(flags & SWP_NOMOVE), !(flags & SWP_NOSIZE));
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height) {
    return Place(hwnd, x, y, width, height, true, true);
}

bool GetWindowRect(HWND hwnd, Rect* rect) {
    if (!detail::IsAlive(hwnd) || !rect) return false;
    *rect = {hwnd->x, hwnd->y, hwnd->x + hwnd->width, hwnd->y + hwnd->height};
    return true;
}

bool GetClientRect(HWND hwnd, Rect* rect) {
    if (!detail::IsAlive(hwnd) || !rect) return false;
    *rect = {0, 0, hwnd->clientW, hwnd->clientH};
    return true;
}

bool ScreenToClient(HWND hwnd, Point* pt) {
    if (!detail::IsAlive(hwnd) || !pt) return false;
    Point o = detail::ClientOrigin(*hwnd);
    pt->x -= o.x;
    pt->y -= o.y;
    return true;
}

bool ClientToScreen(HWND hwnd, Point* pt) {
    if (!detail::IsAlive(hwnd) || !pt) return false;
    Point o = detail::ClientOrigin(*hwnd);
    pt->x += o.x;
    pt->y += o.y;
    return true;
}

// This and the next two calls do no painting and only report whether the window exists.
bool ValidateRect(HWND hwnd) {
    return detail::IsAlive(hwnd);
}
bool DrawMenuBar(HWND hwnd) {
    return detail::IsAlive(hwnd);
}
bool RedrawWindow(HWND hwnd, uint32_t) {
    return detail::IsAlive(hwnd);
}

intptr_t SendMessage(HWND hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    WndProc proc = nullptr;
    {
        auto& c = core();
        Lock lock(c.mutex);
        if (!detail::IsAlive(hwnd)) return 0;
        // Read under the lock but called after it is released here, so a long-running handler does
        // not hold up other threads that need Core.
        proc = hwnd->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

bool PostMessage(HWND hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // A null window is allowed and makes a message for no window in particular.
    if (hwnd && !detail::IsAlive(hwnd)) return false;
    detail::Queue(hwnd, msg, wParam, lParam);
    // Comes after queueing, so a pump that wakes finds the message already there.
    Svc().Wake();
    return true;
}

void PostQuitMessage(int exitCode) {
    // Widened with its sign, so -1 survives the trip through wParam. Having no window, the message
    // is not removed by DestroyWindow.
    detail::Queue(nullptr, WM_QUIT, static_cast<uintptr_t>(static_cast<intptr_t>(exitCode)), 0);
    Svc().Wake();
}

namespace {
// Set while this thread is inside the backend's Idle or WaitForInput, so message calls made from
// there do not enter them again.
thread_local bool inIdle = false;

bool TakeFirstInRange(Msg* msg, bool remove, uint32_t lo, uint32_t hi) {
    auto& c = core();
    Lock lock(c.mutex);
    for (auto it = c.queue.begin(); it != c.queue.end(); ++it) {
        // Both limits are included. Messages outside the range keep their place and order.
        if (it->message < lo || it->message > hi) continue;
        if (msg) *msg = *it;
        if (remove) c.queue.erase(it);
        return true;
    }
    return false;
}

bool QueueEmpty() {
    auto& c = core();
    Lock lock(c.mutex);
    return c.queue.empty();
}
} // namespace

bool PeekMessage(Msg* msg, bool remove) {
    return PeekMessage(msg, remove, 0, 0);
}

bool PeekMessage(Msg* msg, bool remove, uint32_t filterMin, uint32_t filterMax) {
    // Both limits zero means no filter, as in the Windows call.
    if (filterMin == 0 && filterMax == 0) filterMax = 0xFFFFFFFF;
    detail::Service& svc = Svc();
    svc.Pump();
    detail::ServeRaiseRequests();
    if (TakeFirstInRange(msg, remove, filterMin, filterMax)) return true;
    if (!inIdle) {
        inIdle = true;
        svc.Idle();
        inIdle = false;
    }
    // Idle may have queued something, so the queue is tried again and the message is returned by
    // this same call.
    return TakeFirstInRange(msg, remove, filterMin, filterMax);
}

void WaitMessage() {
    detail::Service& svc = Svc();
    svc.Pump();
    detail::ServeRaiseRequests();
    // The pump may have just queued input; sleeping then would leave it unhandled.
    if (!QueueEmpty() || inIdle) return;
    inIdle = true;
    svc.WaitForInput();
    inIdle = false;
}

bool TranslateMessage(const Msg* msg) {
    return msg != nullptr;
}

intptr_t DispatchMessage(const Msg* msg) {
    // Messages without a window, such as WM_QUIT, have no procedure to go to; the message loop has
    // to recognise them itself.
    if (!msg || !msg->hwnd) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

intptr_t DefWindowProc(HWND hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system, so they are masked
        // off before comparing.
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    // The key becomes WM_SYSCOMMAND, then WM_CLOSE, then DestroyWindow. Each message passes
    // through the window procedure, so a program can stop the close at either step.
    case WM_SYSKEYDOWN:
        // Alt+F4 closes, as the system's default handling does.
        if (wParam == 0x73 && (static_cast<uint32_t>(lParam) & KF_ALTDOWN_BIT))
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    default:
        return 0;
    }
}

bool GetCursorPos(Point* pt) {
    if (!pt) return false;
    return Svc().GetCursorPos(pt);
}

bool SetCursorPos(int x, int y) {
    return Svc().SetCursorPos(x, y);
}

uint32_t PointerBreaks() {
    return core().pointerBreaks.load();
}

int ShowCursor(bool show) {
    detail::Service& svc = Svc();
    int count;
    {
        auto& c = core();
        Lock lock(c.mutex);
        // A counter, not a flag: two hides bring it from 0 to -2, and it takes two shows to make
        // the cursor visible again.
        c.cursorCount += show ? 1 : -1;
        count = c.cursorCount;
    }
    // Uses the copied count, so the backend is called outside this lock.
    svc.CursorVisible(count >= 0);
    return count;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        Svc();
        return detail::ScreenWidth();
    case SM_CYSCREEN:
        Svc();
        return detail::ScreenHeight();
    case SM_CYCAPTION:
    case SM_CYMENU:
    case SM_CXFRAME:
    case SM_CYFRAME:
        return Svc().FrameMetric(index);
    default:
        return 0;
    }
}

uintptr_t GetKeyboardLayout(uint32_t) {
    uint16_t lang = Svc().KeyboardLayout();
    // The language fills both halves of the result: 0x0409 gives 0x04090409.
    return (static_cast<uintptr_t>(lang) << 16) | lang;
}

int16_t GetKeyState(int vk) {
    // Keeps the index inside the table of key states.
    if (vk < 0 || vk > 255) return 0;
    return static_cast<int16_t>(core().keys[vk].load());
}

int16_t GetAsyncKeyState(int vk) {
    if (vk < 0 || vk > 255) return 0;
    // Keeps only the top bit, so a key that is down gives -32768 and one that is up gives 0.
    // GetKeyState returns the other stored bits too.
    return static_cast<int16_t>(core().keys[vk].load() & 0x8000);
}

} // namespace plat
