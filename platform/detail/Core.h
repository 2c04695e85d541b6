#pragma once
// Internal to the platform layer: the window record, the backend interface
// and the shared state (windows, classes, message queue, input state) that
// both backends work on. Nothing outside platform/ includes this.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/constants.h"
#include "platform/platform.h"
#include "platform/types.h"
#include "platform/window.h"

namespace plat {

struct WindowObject {
    std::string className;
    std::string title;
    WndProc proc = nullptr;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int menuId = 0;
    int x = 0, y = 0;          // outer position, screen coordinates
    int width = 0, height = 0; // outer size
    int clientW = 0, clientH = 0;
    bool fullScreen = false; // WS_POPUP with WS_EX_TOPMOST
    bool shown = false;
    int showCmd = SW_HIDE;
    bool alive = true;
    bool destroying = false;
    void* native = nullptr; // the backend's own record
};

namespace detail {

// What differs between the headless and the SDL backend.
class Service {
public:
    virtual ~Service() = default;
    virtual Backend Kind() const = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;

    // Windows. CreateNative may fail (no window then).
    virtual bool CreateNative(WindowObject&) { return true; }
    virtual void DestroyNative(WindowObject&) {}
    virtual void ShowNative(WindowObject&, int /*cmd*/) {}
    virtual void TitleNative(WindowObject&) {}
    virtual void PlaceNative(WindowObject&, bool /*moved*/, bool /*resized*/) {}
    virtual void RaiseNative(WindowObject&) {}
    // Default position of CW_USEDEFAULT windows.
    virtual Point DefaultPosition() { return {}; }

    // Messages: move native events into the queue; the queue is empty at
    // Idle (PeekMessage) and WaitForInput (WaitMessage).
    virtual void Pump() {}
    virtual void Idle() {}
    virtual void WaitForInput() = 0;
    // Another thread has queued a message.
    virtual void Wake() {}

    virtual uint32_t Time() = 0;
    virtual void Sleep(uint32_t ms) = 0;
    virtual int MessageBox(HWND owner, const char* text, const char* caption, uint32_t style) = 0;
    // Hands an address or file to the desktop; false when nothing could take it.
    virtual bool OpenTarget(const char* /*target*/) { return false; }
    // Starts the program (a native path) with its argument list, detached (Program.cpp).
    virtual bool StartProgram(const std::string& path, const std::vector<std::string>& arguments);

    virtual bool GetCursorPos(Point* pt) = 0;
    virtual bool SetCursorPos(int x, int y) = 0;
    virtual void CursorVisible(bool) {}
    // Frame, caption and menu metrics (the screen size is common state).
    virtual int FrameMetric(int index) = 0;
    virtual uint16_t KeyboardLayout() = 0;

    virtual void DisplayModeChanged() {}
    virtual bool Present(HWND hwnd, const uint16_t* pixels, int width, int height, int pitchBytes) = 0;

    // Sound output (16-bit PCM) for the mixer. A backend that opens a device
    // pulls the mixer from its own thread and returns true; otherwise the
    // mixer follows the clock. Neither is called with the mixer's lock held.
    virtual bool OpenAudio(uint32_t /*samplesPerSec*/, uint16_t /*channels*/) { return false; }
    virtual void CloseAudio() {}
};

std::unique_ptr<Service> MakeHeadlessService();
std::unique_ptr<Service> MakeSdlService(); // null when SDL video cannot start

// The running backend, started with the default on first use.
Service& Svc();
// The running backend or null, without starting one.
Service* SvcIfStarted();

// Shared state of the window system. The mutex guards everything here; window
// procedures are never called with it held.
struct Core {
    std::recursive_mutex mutex;
    std::condition_variable_any posted; // signalled on every queued message
    std::deque<Msg> queue;
    std::vector<WindowObject*> windows;               // alive, in creation order
    std::vector<std::unique_ptr<WindowObject>> owned; // alive and destroyed: handles never alias
    struct Class {
        WndClass wc;
        std::string name;
    };
    std::vector<Class> classes;
    HWND focus = nullptr;

    int cursorCount = 0;
    Point lastCursor; // screen position at the last input event, for Msg::pt
    int desktopW = 1024, desktopH = 768;
    int modeW = 0, modeH = 0;             // 0: no display mode set
    std::atomic<uint32_t> pointerBreaks{0};
    std::atomic<uint16_t> keys[256] = {}; // bit 15 down, bit 0 toggle
};
Core& core();

// Resets windows, classes, queue, focus, cursor count and keys (headless Reset, Shutdown).
void ResetWindowSystem();

bool IsAlive(HWND hwnd);
int ScreenWidth();
int ScreenHeight();
Point ClientOrigin(const WindowObject& w); // screen position of the client area
// Recomputes the client size from the outer size and style.
void ComputeClient(WindowObject& w);
// The window that gets keyboard and mouse input: the focus, else the first window.
HWND InputWindow();

// Input shared by both backends, queued in Win32 form.
struct KeyDef {
    uint32_t vk = 0;      // the code in wParam (VK_SHIFT for both shifts, ...)
    uint32_t stateVk = 0; // the left/right code whose state also changes (VK_LSHIFT, ...) or 0
    uint8_t scan = 0;     // set-1 scan code
    bool extended = false;
};
// By USB HID usage (SDL scancode values); vk 0 when unknown.
KeyDef KeyFromUsage(uint32_t usage);
// For headless input by virtual key; left/right codes map to the generic one.
KeyDef KeyFromVk(uint32_t vk);
bool KeyIsDown(uint32_t vk);
void SetKeyDown(uint32_t vk, bool down); // toggles bit 0 on a press
void QueueKey(const KeyDef& key, bool down, bool repeat);
void QueueChar(unsigned char c, uint8_t scan, bool repeat);
// The character a key's press also gives, as the keyboard gives it (Return 13, Backspace 8,
// Tab 9, Escape 27); 0 for the others, whose characters come as text.
unsigned char ControlCharOf(uint32_t vk);
uint32_t MouseKeyFlags();
// message: one of WM_[LRM]BUTTON(DOWN|UP), WM_XBUTTON(DOWN|UP); xbutton: XBUTTON1/2 for the X messages.
void QueueMouseButton(uint32_t message, int clientX, int clientY, uint32_t xbutton);
void QueueMouseMove(int clientX, int clientY);
void QueueWheel(int notches, int clientX, int clientY);
// Where a logical client area of lw x lh lies, scaled with the aspect kept and
// centred, in an output of ow x oh; and the way back for a point of the output.
struct Letterbox {
    double scale = 1.0;
    double offsetX = 0.0, offsetY = 0.0;
    int logicalW = 1, logicalH = 1;
};
Letterbox FitLetterbox(int lw, int lh, int ow, int oh);
// The size a window of lw x lh opens at on a desktop area of aw x ah: the logical size when it
// fits, else the largest size of its aspect that does (at least 1 x 1).
Point FitWindowToArea(int lw, int lh, int aw, int ah);
// The pointer's travel since the last look cannot be trusted: the focus came or went, a window
// or the display mode changed size. Counted, for PointerBreaks.
void BreakPointerTravel();
Point OutputToLogical(const Letterbox& box, int x, int y);
Point LogicalToOutput(const Letterbox& box, int x, int y); // the centre of the logical pixel

void QueueToAll(uint32_t message, uintptr_t wParam, intptr_t lParam);
void Queue(HWND hwnd, uint32_t message, uintptr_t wParam, intptr_t lParam);

} // namespace detail
} // namespace plat
