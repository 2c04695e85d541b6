// Keyboard and mouse input in Win32 form, queued by both backends.
#include <algorithm>
#include <cmath>

#include "platform/detail/Core.h"
#include "platform/window.h"

namespace plat::detail {

// The state word follows Win32's GetKeyState: bit 0x8000 means held and bit 1 is the toggle. Codes
// from 256 up read as not held instead of indexing past the array.
bool KeyIsDown(uint32_t vk) {
    return vk < 256 && (core().keys[vk].load() & 0x8000) != 0;
}

void SetKeyDown(uint32_t vk, bool down) {
    if (vk >= 256) return;
    auto& k = core().keys[vk];
    uint16_t v = k.load();
    // From 0x0000 a press gives 0x8001, the release 0x0001, and the next press 0x8000. Setting a
    // held key down again leaves the toggle alone, so auto-repeat does not flip it.
    if (down && !(v & 0x8000)) v ^= 1; // the toggle flips on each press
    v = down ? (v | 0x8000) : (v & ~0x8000);
    k.store(v);
}

namespace {
// The generic modifier is down while either side is.
void UpdateGeneric(uint32_t generic, uint32_t left, uint32_t right) {
    bool down = KeyIsDown(left) || KeyIsDown(right);
    // With both sides held, releasing one changes nothing here, and the generic code stays down
    // until the second is released.
    if (down != KeyIsDown(generic)) SetKeyDown(generic, down);
}
} // namespace

// The key state is changed first and the message built from the new state, so the order of the
// steps below matters.
void QueueKey(const KeyDef& key, bool down, bool repeat) {
    if (!key.vk) return;
    // Read before the update, since it becomes the "was down" bit of the message. For a modifier
    // the side's own code is asked, because the generic one may be held by the other side.
    bool wasDown = KeyIsDown(key.stateVk ? key.stateVk : key.vk);
    if (key.stateVk) {
        SetKeyDown(key.stateVk, down);
        if (key.vk == VK_SHIFT)
            UpdateGeneric(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
        else if (key.vk == VK_CONTROL)
            UpdateGeneric(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
        else if (key.vk == VK_MENU)
            UpdateGeneric(VK_MENU, VK_LMENU, VK_RMENU);
    } else {
        SetKeyDown(key.vk, down);
    }
    // Read after the update: pressing Alt already sees alt set, while releasing it sees alt clear,
    // which is why sys has a separate term for that release.
    bool alt = KeyIsDown(VK_MENU);
    bool ctrl = KeyIsDown(VK_CONTROL);
    // WM_SYS* while Alt is down (without Ctrl: Ctrl+Alt is AltGr), for F10, and for the release of Alt itself.
    bool sys = (alt && !ctrl) || key.vk == VK_F10 || (!down && key.vk == VK_MENU && !ctrl);
    // Win32 layout: the repeat count 1 in the low word and the scan code from bit 16. The A key
    // with scan 0x1E starts as 0x001E0001.
    uint32_t data = 1u | (static_cast<uint32_t>(key.scan) << 16);
    if (key.extended) data |= KF_EXTENDED_BIT;
    if (sys && alt) data |= KF_ALTDOWN_BIT;
    // A release reports the key as previously down whatever the recorded state was, as Win32 does.
    if (!down || wasDown || repeat) data |= KF_REPEAT_BIT;
    if (!down) data |= KF_UP_BIT;
    uint32_t message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    Queue(InputWindow(), message, key.vk, static_cast<intptr_t>(data));
}

// Takes the modifiers as recorded and changes none, so QueueKey must have seen Alt or Ctrl before
// the character arrives. With Ctrl and Alt both held the result is a plain WM_CHAR, which lets
// AltGr characters through as text.
void QueueChar(unsigned char c, uint8_t scan, bool repeat) {
    bool alt = KeyIsDown(VK_MENU);
    bool sys = alt && !KeyIsDown(VK_CONTROL);
    uint32_t data = 1u | (static_cast<uint32_t>(scan) << 16);
    if (sys) data |= KF_ALTDOWN_BIT;
    if (repeat) data |= KF_REPEAT_BIT;
    Queue(InputWindow(), sys ? WM_SYSCHAR : WM_CHAR, c, static_cast<intptr_t>(data));
}

// The ASCII control characters of these four keys; 0 means the key has none here.
unsigned char ControlCharOf(uint32_t vk) {
    switch (vk) {
    case VK_RETURN:
        return 13;
    case VK_BACK:
        return 8;
    case VK_TAB:
        return 9;
    case VK_ESCAPE:
        return 27;
    default:
        return 0;
    }
}

// Built from the recorded state, so a button's own change must be stored before the call.
uint32_t MouseKeyFlags() {
    uint32_t f = 0;
    if (KeyIsDown(VK_LBUTTON)) f |= MK_LBUTTON;
    if (KeyIsDown(VK_RBUTTON)) f |= MK_RBUTTON;
    if (KeyIsDown(VK_MBUTTON)) f |= MK_MBUTTON;
    if (KeyIsDown(VK_XBUTTON1)) f |= MK_XBUTTON1;
    if (KeyIsDown(VK_XBUTTON2)) f |= MK_XBUTTON2;
    if (KeyIsDown(VK_SHIFT)) f |= MK_SHIFT;
    if (KeyIsDown(VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

namespace {
// Keeps the cursor in screen coordinates by adding the window's client origin. Without a live
// window the client coordinates are stored unchanged.
void NoteCursor(HWND hwnd, int clientX, int clientY) {
    Point p{clientX, clientY};
    if (hwnd && IsAlive(hwnd)) {
        Point o = ClientOrigin(*hwnd);
        p.x += o.x;
        p.y += o.y;
    }
    auto& c = core();
    std::lock_guard<std::recursive_mutex> lock(c.mutex);
    c.lastCursor = p;
}
} // namespace

void QueueMouseButton(uint32_t message, int clientX, int clientY, uint32_t xbutton) {
    uint32_t vk = 0;
    bool down = false;
    // A double-click message counts as a press, because Win32 sends it in place of the second
    // button-down.
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        vk = VK_LBUTTON;
        down = true;
        break;
    case WM_LBUTTONUP:
        vk = VK_LBUTTON;
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        vk = VK_RBUTTON;
        down = true;
        break;
    case WM_RBUTTONUP:
        vk = VK_RBUTTON;
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        vk = VK_MBUTTON;
        down = true;
        break;
    case WM_MBUTTONUP:
        vk = VK_MBUTTON;
        break;
    case WM_XBUTTONDOWN:
        // Any value other than XBUTTON2 is taken as the first extra button, here and in wParam
        // below.
        vk = xbutton == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1;
        down = true;
        break;
    case WM_XBUTTONUP:
        vk = xbutton == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1;
        break;
    // Other messages leave before any state is touched or anything is queued.
    default:
        return;
    }
    // Must come before MouseKeyFlags: a left press then carries MK_LBUTTON and its release no
    // longer does.
    SetKeyDown(vk, down);
    HWND hwnd = InputWindow();
    NoteCursor(hwnd, clientX, clientY);
    uintptr_t wParam = MouseKeyFlags();
    if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP)
        wParam |= static_cast<uintptr_t>(xbutton == XBUTTON2 ? XBUTTON2 : XBUTTON1) << 16;
    Queue(hwnd, message, wParam, MakeLParam(clientX, clientY));
}

void QueueMouseMove(int clientX, int clientY) {
    HWND hwnd = InputWindow();
    NoteCursor(hwnd, clientX, clientY);
    Queue(hwnd, WM_MOUSEMOVE, MouseKeyFlags(), MakeLParam(clientX, clientY));
}

void QueueWheel(int notches, int clientX, int clientY) {
    HWND hwnd = InputWindow();
    NoteCursor(hwnd, clientX, clientY);
    Point p{clientX, clientY};
    if (hwnd) ClientToScreen(hwnd, &p);
    // The signed distance is kept as 16 bits for the high word of wParam. With a WHEEL_DELTA of
    // 120, one notch back is -120, stored as 0xFF88.
    uint16_t delta = static_cast<uint16_t>(static_cast<int16_t>(notches * WHEEL_DELTA));
    uintptr_t wParam = (static_cast<uintptr_t>(delta) << 16) | MouseKeyFlags();
    Queue(hwnd, WM_MOUSEWHEEL, wParam, MakeLParam(p.x, p.y)); // the wheel reports screen coordinates
}

} // namespace plat::detail

namespace plat::detail {

// The smaller ratio wins, so the whole picture fits and the rest is split into equal bars. 800x600
// in 1920x1080 has ratios 2.4 and 1.8: scale 1.8, a 1440 wide picture, offsetX 240, offsetY 0.
// Sizes below 1 count as 1, which avoids dividing by zero.
Letterbox FitLetterbox(int lw, int lh, int ow, int oh) {
    Letterbox b;
    b.logicalW = lw > 0 ? lw : 1;
    b.logicalH = lh > 0 ? lh : 1;
    ow = ow > 0 ? ow : 1;
    oh = oh > 0 ? oh : 1;
    double sx = static_cast<double>(ow) / b.logicalW, sy = static_cast<double>(oh) / b.logicalH;
    b.scale = sx < sy ? sx : sy;
    b.offsetX = (ow - b.logicalW * b.scale) / 2.0;
    b.offsetY = (oh - b.logicalH * b.scale) / 2.0;
    return b;
}

// Shrinks and never enlarges. 1600x1200 in an area of 1280x1000 compares 1536000 with 1600000, so
// the width limits: 1280 by 1536000 / 1600 = 960.
Point FitWindowToArea(int lw, int lh, int aw, int ah) {
    lw = lw > 0 ? lw : 1;
    lh = lh > 0 ? lh : 1;
    aw = aw > 0 ? aw : 1;
    ah = ah > 0 ? ah : 1;
    if (lw <= aw && lh <= ah) return {lw, lh};
    // Integer arithmetic: the result never exceeds the area by a rounding.
    const int64_t byWidth = static_cast<int64_t>(aw) * lh, byHeight = static_cast<int64_t>(ah) * lw;
    if (byWidth <= byHeight) return {aw, static_cast<int32_t>(std::max<int64_t>(byWidth / lw, 1))};
    return {static_cast<int32_t>(std::max<int64_t>(byHeight / lh, 1)), ah};
}

void BreakPointerTravel() {
    core().pointerBreaks.fetch_add(1);
}

// Floor instead of a plain cast keeps the bars outside the picture. With offset 240 and scale 1.8,
// x = 239 gives -1, where truncation would give 0. The result is not clamped.
Point OutputToLogical(const Letterbox& b, int x, int y) {
    return {static_cast<int32_t>(std::floor((x - b.offsetX) / b.scale)),
            static_cast<int32_t>(std::floor((y - b.offsetY) / b.scale))};
}

// Aims at the middle of the logical pixel. With the same numbers, x = 100 gives 240 + 180.9, so
// 420, which OutputToLogical turns back into 100.
Point LogicalToOutput(const Letterbox& b, int x, int y) {
    return {static_cast<int32_t>(std::floor(b.offsetX + (x + 0.5) * b.scale)),
            static_cast<int32_t>(std::floor(b.offsetY + (y + 0.5) * b.scale))};
}

} // namespace plat::detail
