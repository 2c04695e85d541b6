#pragma once
// Window class and window, the message queue and the input state around it.
// Semantics follow the Win32 calls of the same names; every message code,
// virtual-key code and key-data bit is the Win32 one (constants.h).
#include "platform/types.h"

namespace plat {

struct WndClass {
    uint32_t style = 0;
    WndProc proc = nullptr;
    int iconId = 0;   // 0: none
    int cursorId = 0; // IDC_ARROW
    int brush = 0;    // stock brush index
    int menuId = 0;   // 0: none
    const char* className = nullptr;
};

// False when a class of that name is already registered or the class is invalid.
bool RegisterClass(const WndClass& wc);
bool UnregisterClass(const char* className);

// Outer size and position (x, y may be CW_USEDEFAULT). For an overlapped
// (captioned) style the client area is the outer size less the frame and
// caption metrics; for a pop-up it is the whole window. Sends WM_CREATE.
// Null when the class is not registered or the backend cannot make a window.
HWND CreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style, int x, int y,
                    int width, int height, int menuId);
// Sends WM_DESTROY to the window procedure, then frees the window.
bool DestroyWindow(HWND hwnd);
bool IsWindow(HWND hwnd);
HWND FindWindow(const char* className, const char* title);
bool SetForegroundWindow(HWND hwnd);
bool SetWindowText(HWND hwnd, const char* text);

bool ShowWindow(HWND hwnd, int cmd);
bool UpdateWindow(HWND hwnd);
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// insertAfter is HWND_TOPMOST_VALUE or 0; flags SWP_*.
bool SetWindowPos(HWND hwnd, uintptr_t insertAfter, int x, int y, int cx, int cy, uint32_t flags);
bool MoveWindow(HWND hwnd, int x, int y, int width, int height);
bool GetWindowRect(HWND hwnd, Rect* rect); // screen coordinates
bool GetClientRect(HWND hwnd, Rect* rect); // (0, 0, width, height)
bool ScreenToClient(HWND hwnd, Point* pt);
bool ClientToScreen(HWND hwnd, Point* pt);
bool ValidateRect(HWND hwnd);
bool DrawMenuBar(HWND hwnd);
bool RedrawWindow(HWND hwnd, uint32_t flags);

using HICON = uintptr_t;
// Non-zero for IDI_APPLICATION (with id 0 meaning "the system's"), and for any id
// the program registered with RegisterIcon.
HICON LoadIcon(int id);
void RegisterIcon(int id);

// Calls the window's procedure directly.
intptr_t SendMessage(HWND hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
// Queues a message; safe from any thread. Null hwnd: a thread message.
bool PostMessage(HWND hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
void PostQuitMessage(int exitCode);
// remove: take the message off the queue. False when the queue is empty.
bool PeekMessage(Msg* msg, bool remove);
// Only messages with filterMin <= code <= filterMax are looked at (both 0: all),
// the first such one in queue order; the others stay queued in order.
bool PeekMessage(Msg* msg, bool remove, uint32_t filterMin, uint32_t filterMax);
// Blocks until a message is queued. The headless backend first asks its idle
// source for input and never blocks for long (see headless.h).
void WaitMessage();
// Nothing to do here: the backends queue WM_CHAR themselves.
bool TranslateMessage(const Msg* msg);
intptr_t DispatchMessage(const Msg* msg);
// What a window procedure returns for messages it does not handle (WM_CLOSE
// destroys the window, WM_NCHITTEST gives HTCLIENT, the rest 0).
intptr_t DefWindowProc(HWND hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// Cursor, in screen coordinates.
bool GetCursorPos(Point* pt);
bool SetCursorPos(int x, int y);
// Grows whenever the cursor's travel since an earlier look means nothing: the game's window
// gained or lost the focus, a window or the display mode changed size. A mouse look that finds
// it changed re-centres the cursor instead of turning.
uint32_t PointerBreaks();
// Display counter semantics of Win32: returns the new count; shown while >= 0.
int ShowCursor(bool show);

int GetSystemMetrics(int index);
// Low word: the language id of the keyboard layout (0x0409 US, 0x0407 German, ...).
uintptr_t GetKeyboardLayout(uint32_t threadId);
// Bit 15 set while the key is down; bit 0 toggles on each press.
int16_t GetKeyState(int vk);
int16_t GetAsyncKeyState(int vk);

// Strings of the program's own string table (the title string and the like).
void RegisterResourceString(int id, const char* text);
// Copies at most size - 1 characters and a terminator; absent: empty and 0.
int LoadString(int id, char* buffer, int size);

} // namespace plat
