// SDL events to the Win32 messages the game's window procedure expects.
#include <cstring>

#include "platform/sdl/SdlService.h"
#include "platform/text.h"
#include "platform/window.h"

namespace plat::sdl {

namespace {

// The keypad with Num Lock off gives the navigation keys, as on the original system.
detail::KeyDef KeypadWithoutNumLock(SDL_Scancode sc, detail::KeyDef def) {
    // The virtual key doubles as the result flag: scan codes that are not a keypad digit or the
    // keypad period leave through the default case with the definition untouched.
    uint32_t vk = 0;
    switch (sc) {
    case SDL_SCANCODE_KP_0:
        vk = VK_INSERT;
        break;
    case SDL_SCANCODE_KP_1:
        vk = VK_END;
        break;
    case SDL_SCANCODE_KP_2:
        vk = VK_DOWN;
        break;
    case SDL_SCANCODE_KP_3:
        vk = VK_NEXT;
        break;
    case SDL_SCANCODE_KP_4:
        vk = VK_LEFT;
        break;
    case SDL_SCANCODE_KP_5:
        vk = VK_CLEAR;
        break;
    case SDL_SCANCODE_KP_6:
        vk = VK_RIGHT;
        break;
    case SDL_SCANCODE_KP_7:
        vk = VK_HOME;
        break;
    case SDL_SCANCODE_KP_8:
        vk = VK_UP;
        break;
    case SDL_SCANCODE_KP_9:
        vk = VK_PRIOR;
        break;
    case SDL_SCANCODE_KP_PERIOD:
        vk = VK_DELETE;
        break;
    default:
        return def;
    }
    // The scan code stays that of the keypad key. On Win32 a clear extended flag is what tells
    // keypad Insert or Home from the separate navigation key of the same virtual key.
    def.vk = vk;
    def.extended = false;
    return def;
}

// Returns 0 for a button that has no Win32 message, and the caller drops it. The xbutton output is
// written for each button and is nonzero only for the two side buttons.
uint32_t ButtonMessage(uint8_t button, bool down, uint32_t* xbutton) {
    *xbutton = 0;
    switch (button) {
    case SDL_BUTTON_LEFT:
        return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    case SDL_BUTTON_RIGHT:
        return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case SDL_BUTTON_MIDDLE:
        return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    case SDL_BUTTON_X1:
        *xbutton = XBUTTON1;
        return down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    case SDL_BUTTON_X2:
        *xbutton = XBUTTON2;
        return down ? WM_XBUTTONDOWN : WM_XBUTTONUP;
    default:
        return 0;
    }
}

// Alt without Ctrl (Ctrl+Alt is AltGr): characters become WM_SYSCHAR from the key itself.
bool SystemAlt() {
    return detail::KeyIsDown(VK_MENU) && !detail::KeyIsDown(VK_CONTROL);
}

} // namespace

// Queues the key message first, then at most one character that SDL's text input would not
// deliver. Ordinary typed characters come later through OnText, so the two functions test the
// modifiers in matching ways and a key press does not give its character twice.
void SdlService::OnKey(const SDL_KeyboardEvent& k) {
    const bool down = k.type == SDL_KEYDOWN;
    SDL_Scancode sc = k.keysym.scancode;
    detail::KeyDef def = detail::KeyFromUsage(static_cast<uint32_t>(sc));
    if (!def.vk) return;
    // Num Lock is taken from the modifiers stored in the event, so it is the state that held when
    // the key was struck.
    if (!(k.keysym.mod & KMOD_NUM)) def = KeypadWithoutNumLock(sc, def);
    const bool repeat = k.repeat != 0;
    detail::QueueKey(def, down, repeat);
    if (!down) return;
    // A text event carries no scan code; OnText borrows this one for its characters.
    lastScan_ = def.scan;
    // Characters that text input does not give.
    unsigned char ch = detail::ControlCharOf(def.vk);
    bool ctrl = detail::KeyIsDown(VK_CONTROL), alt = detail::KeyIsDown(VK_MENU);
    // For Ctrl+C, 'C' is 0x43 and 'A' is 0x41, which gives control code 3. Ctrl with Alt is left
    // out because AltGr produces real text.
    if (!ch && ctrl && !alt && def.vk >= 'A' && def.vk <= 'Z')
        ch = static_cast<unsigned char>(def.vk - 'A' + 1); // Ctrl+letter: the control code
    if (!ch && SystemAlt()) {
        SDL_Keycode key = k.keysym.sym;
        // Only printable ASCII passes. SDL key codes for arrows and function keys have a high bit
        // set, so they lie far above 127 and give no character.
        if (key >= 32 && key < 127) ch = static_cast<unsigned char>(key);
    }
    if (ch) detail::QueueChar(ch, def.scan, repeat);
}

// Sends one character message for each Windows-1252 byte. Text made with AltGr still passes here,
// since the test below rejects Ctrl or Alt only when the other is up.
void SdlService::OnText(const char* utf8) {
    if (SystemAlt() || (detail::KeyIsDown(VK_CONTROL) && !detail::KeyIsDown(VK_MENU)))
        return; // given from the key event instead
    std::string cp = Utf8ToCp1252(utf8);
    for (char c : cp) {
        auto b = static_cast<unsigned char>(c);
        // Control bytes and 127 are dropped. A text event holding several characters gives them
        // all the same scan code.
        if (b >= 32 && b != 127) detail::QueueChar(b, lastScan_, false);
    }
}

// Events for a window that is no longer in the id map are dropped, as FromId gives null. The
// closeSeen flag belongs to the caller and spans one whole Pump, which lets a quit event see that
// a window close came before it.
void SdlService::Translate(const SDL_Event& e, bool* closeSeen) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        OnKey(e.key);
        break;
    case SDL_TEXTINPUT:
        OnText(e.text.text);
        break;
    case SDL_MOUSEMOTION: {
        HWND w = FromId(e.motion.windowID);
        if (!w || e.motion.which == SDL_TOUCH_MOUSEID) break;
        // Motion has arrived, so SDL's mouse state is current again and GetCursorPos may stop
        // answering with the warp target.
        warpPending_ = false;
        Point p = ToLogical(*w, e.motion.x, e.motion.y);
        detail::QueueMouseMove(p.x, p.y);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        HWND w = FromId(e.button.windowID);
        uint32_t xbutton;
        uint32_t message = ButtonMessage(e.button.button, e.type == SDL_MOUSEBUTTONDOWN, &xbutton);
        // ButtonMessage has run by now and set xbutton, so the value is defined whichever button
        // it was.
        if (!w || !message) break;
        Point p = ToLogical(*w, e.button.x, e.button.y);
        detail::QueueMouseButton(message, p.x, p.y, xbutton);
        break;
    }
    case SDL_MOUSEWHEEL: {
        HWND w = FromId(e.wheel.windowID);
        // SDL negates the count under reversed scrolling; negating it again gives the physical
        // direction, so a flipped -1 becomes 1. A purely horizontal scroll has y of 0 and is
        // dropped below.
        int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (!w || notches == 0) break;
        int x, y;
        // The position is read from SDL's mouse state in window coordinates and then mapped like
        // that of a motion event.
        SDL_GetMouseState(&x, &y);
        Point p = ToLogical(*w, x, y);
        detail::QueueWheel(notches, p.x, p.y);
        break;
    }
    case SDL_WINDOWEVENT: {
        HWND w = FromId(e.window.windowID);
        if (!w) break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            detail::BreakPointerTravel();
            SetFocus(w);
            detail::QueueToAll(WM_ACTIVATEAPP, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            detail::BreakPointerTravel();
            // Without focus the motion event that would end the warp may not come, and
            // GetCursorPos would keep returning the old target.
            warpPending_ = false;
            SetFocus(nullptr);
            detail::QueueToAll(WM_ACTIVATEAPP, 0, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE:
            *closeSeen = true;
            // The close is only queued; the native window stays until DestroyNative is called.
            detail::Queue(w, WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_MOVED:
            // A move made through PlaceNative already has its position in the window object, so
            // SDL's report of it matches and queues no second WM_MOVE.
            if (!w->fullScreen && (w->x != e.window.data1 || w->y != e.window.data2)) {
                w->x = e.window.data1;
                w->y = e.window.data2;
                Point o = detail::ClientOrigin(*w);
                // WM_MOVE carries the client area's origin, with x in the low word and y in the
                // high word.
                detail::Queue(w, WM_MOVE, 0, MakeLParam(o.x, o.y));
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
            detail::BreakPointerTravel();
            // The client size is left alone and no size message is sent: resizing the window only
            // changes how the frame is scaled into it.
            Redraw(*w);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            Redraw(*w);
            break;
        default:
            break;
        }
        break;
    }
    case SDL_QUIT:
        // The last window's close comes as a window event first; otherwise (the session
        // ending) the first window is asked to close.
        if (!*closeSeen) {
            HWND first = nullptr;
            {
                auto& c = detail::core();
                // Held just long enough to read the list; the message is queued after the lock is
                // released.
                std::lock_guard<std::recursive_mutex> lock(c.mutex);
                if (!c.windows.empty()) first = c.windows.front();
            }
            if (first) detail::Queue(first, WM_CLOSE, 0, 0);
        }
        break;
    default:
        break;
    }
}

} // namespace plat::sdl
