/*
 * Runs Win32-style windows on SDL2: each window object gets an SDL window and renderer, and 16-bit
 * frames go through a texture that is drawn with its aspect kept. Start comes first, since the
 * thread that calls it becomes the one allowed to pump events and present frames. Events pass from
 * Pump through Translate into the core's message queue, which WaitForInput watches and Wake helps
 * along. An id map, filled by CreateNative and emptied by DestroyNative, leads each event to its
 * window. Mouse positions are converted between window and logical client coordinates through a
 * letterbox of the client size.
 */
#include "platform/sdl/SdlService.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"
#include "platform/window.h"

namespace plat::sdl {

namespace {
constexpr int kDefaultPosition = INT_MIN; // CW_USEDEFAULT: SDL centres the window

// Picks a Windows language identifier: first the explicit setting, then the first two letters of
// LANG, and US English (0x0409) when neither helps.
uint16_t LayoutFromEnvironment() {
    if (const char* v = std::getenv("VESK_KEYBOARD_LAYOUT"); v && *v) {
        char* end = nullptr;
        unsigned long id = std::strtoul(v, &end, 16);
        // The text is read as hexadecimal, so "040C" gives 0x040C. Zero, text without leading hex
        // digits and values beyond 16 bits, such as "10000", fall through to LANG.
        if (end != v && id > 0 && id <= 0xFFFF) return static_cast<uint16_t>(id);
    }
    if (const char* lang = std::getenv("LANG"); lang && std::strlen(lang) >= 2) {
        if (!std::strncmp(lang, "de", 2)) return 0x0407;
        if (!std::strncmp(lang, "es", 2)) return 0x040A;
        if (!std::strncmp(lang, "fr", 2)) return 0x040C;
        if (!std::strncmp(lang, "it", 2)) return 0x0410;
    }
    return 0x0409;
}
} // namespace

bool SdlService::Start() {
    // Ctrl-C in a terminal should end the program as usual, not become SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // On a false return the caller has no SDL video, and none of the service's own fields have
    // been changed.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    // Without a display SDL falls back to a driver that shows nothing; that is no SDL video
    // for us (the headless backend does it better), unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (driver && (!std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) &&
        !(wanted && !std::strcmp(wanted, driver))) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        SDL_Quit();
        return false;
    }
    // OnSdlThread compares against this id, so Start has to run on the thread that will later pump
    // and present.
    thread_ = std::this_thread::get_id();
    origin_ = std::chrono::steady_clock::now();
    // SDL returns all ones when no event number is left; Wake tests for that value.
    wakeEvent_ = SDL_RegisterEvents(1);
    layout_ = LayoutFromEnvironment();
    SDL_DisplayMode mode;
    {
        auto& c = detail::core();
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        // If the query fails, the core keeps the desktop size it already had.
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            c.desktopW = mode.w;
            c.desktopH = mode.h;
        }
    }
    // The toggle keys start as the keyboard has them.
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_CAPS) detail::core().keys[VK_CAPITAL].store(1);
    if (mod & KMOD_NUM) detail::core().keys[VK_NUMLOCK].store(1);
    // Also brings SDL into line with textInput_, which is false until CreateNative makes the first
    // window.
    SDL_StopTextInput(); // on until a window exists
    return true;
}

void SdlService::Stop() {
    // The audio device goes first, so its callback has finished before SDL as a whole is shut
    // down.
    CloseAudio();
    byId_.clear();
    textInput_ = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    SDL_Quit();
}

// Returns a marker, not a usable position. CreateNative tests x and y against it separately and
// stores the real position once the window exists.
Point SdlService::DefaultPosition() {
    return {kDefaultPosition, kDefaultPosition};
}

// For a desktop of 1920 by 1080 at the origin the result is 1912 by 1044 at (4, 32). When SDL
// reports no usable bounds, the core's desktop size is used.
SDL_Rect SdlService::UsableArea() {
    SDL_Rect area{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) {
        auto& c = detail::core();
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        area = {0, 0, c.desktopW, c.desktopH};
    }
    // Room for a usual frame: the window manager tells its own only once the window exists.
    constexpr int kTop = 32, kSide = 4;
    return {area.x + kSide, area.y + kTop, area.w - 2 * kSide, area.h - kTop - kSide};
}

// On failure nothing is left behind: the SDL window is destroyed and w.native is not set. On
// success w.native owns the new record until DestroyNative.
bool SdlService::CreateNative(WindowObject& w) {
    // The window stays hidden until ShowNative. With high DPI allowed, the renderer may have more
    // pixels than the window has units, which is why ViewOf offers both measures.
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= w.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE;
    int x = w.x == kDefaultPosition ? SDL_WINDOWPOS_CENTERED : w.x;
    int y = w.y == kDefaultPosition ? SDL_WINDOWPOS_CENTERED : w.y;
    int width = std::max(w.clientW, 1), height = std::max(w.clientH, 1);
    if (!w.fullScreen) {
        // A window larger than the desktop opens at the largest size of its shape that fits,
        // centred; its client area keeps the game's size and is scaled into it.
        const SDL_Rect area = UsableArea();
        const Point fit = detail::FitWindowToArea(width, height, area.w, area.h);
        if (fit.x != width || fit.y != height) {
            width = fit.x;
            height = fit.y;
            // If a 1600 by 1200 window is fitted to 1392 by 1044 in an area 1912 wide starting at
            // 4, x becomes 4 + 520 / 2 = 264.
            x = area.x + (area.w - width) / 2;
            y = area.y + (area.h - height) / 2;
        }
    }
    std::string title = Cp1252ToUtf8(w.title);
    SDL_Window* win = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (!win) {
        std::fprintf(stderr, "platform: SDL_CreateWindow failed: %s\n", SDL_GetError());
        return false;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // The software renderer is the fallback where no accelerated one with vertical sync can be
    // made.
    if (!renderer) renderer = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "platform: SDL_CreateRenderer failed: %s\n", SDL_GetError());
        SDL_DestroyWindow(win);
        return false;
    }
    auto* native = new NativeWindow;
    native->window = win;
    native->renderer = renderer;
    w.native = native;
    if (w.fullScreen) {
        w.x = w.y = 0;
    } else {
        // Replaces the centring marker, or a position the window manager changed, with the real
        // one; the cursor and move code build on these values.
        SDL_GetWindowPosition(win, &w.x, &w.y);
    }
    // The map holds the object's address, so the object must stay in place until DestroyNative
    // removes the entry.
    byId_[SDL_GetWindowID(win)] = &w;
    if (!textInput_) {
        SDL_StartTextInput();
        textInput_ = true;
    }
    return true;
}

// Does nothing when there is no native window, so a second call is harmless. The id is read while
// the window still exists, and the texture goes before the renderer that made it.
void SdlService::DestroyNative(WindowObject& w) {
    NativeWindow* n = Native(w);
    if (!n) return;
    byId_.erase(SDL_GetWindowID(n->window));
    if (n->texture) SDL_DestroyTexture(n->texture);
    SDL_DestroyRenderer(n->renderer);
    SDL_DestroyWindow(n->window);
    delete n;
    w.native = nullptr;
    // Text input ends with the last window, the counterpart of its start in CreateNative.
    if (byId_.empty() && textInput_) {
        SDL_StopTextInput();
        textInput_ = false;
    }
}

// Commands other than hide and minimize all show the window, and restore it if it was minimized.
void SdlService::ShowNative(WindowObject& w, int cmd) {
    NativeWindow* n = Native(w);
    if (!n) return;
    if (cmd == SW_HIDE) {
        SDL_HideWindow(n->window);
        return;
    }
    SDL_ShowWindow(n->window);
    if (cmd == SW_SHOWMINIMIZED) {
        SDL_MinimizeWindow(n->window);
        return;
    }
    if (SDL_GetWindowFlags(n->window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(n->window);
    // Gives the window its last frame, or black, without waiting for the next Present.
    Redraw(w);
}

// Titles are held in Windows-1252, while SDL expects UTF-8.
void SdlService::TitleNative(WindowObject& w) {
    if (NativeWindow* n = Native(w)) SDL_SetWindowTitle(n->window, Cp1252ToUtf8(w.title).c_str());
}

void SdlService::PlaceNative(WindowObject& w, bool moved, bool) {
    NativeWindow* n = Native(w);
    if (!n || w.fullScreen) return;
    // A new client size is the game's: the window keeps the size the player sees (and may
    // change) and shows the new area scaled into it, the aspect kept.
    if (moved) SDL_SetWindowPosition(n->window, w.x, w.y);
    Redraw(w);
}

void SdlService::RaiseNative(WindowObject& w) {
    if (NativeWindow* n = Native(w)) SDL_RaiseWindow(n->window);
}

HWND SdlService::FromId(uint32_t windowId) {
    auto it = byId_.find(windowId);
    return it == byId_.end() ? nullptr : it->second;
}

// Mouse coordinates need window units, drawing needs pixels: on a 2x display a window 800 units
// wide has 1600 pixels. Without a native window the client size serves as the output, and the
// minimum of 1 keeps that output from being empty.
View SdlService::ViewOf(WindowObject& w, bool inPixels) {
    NativeWindow* n = Native(w);
    int outW = std::max(w.clientW, 1), outH = std::max(w.clientH, 1);
    if (n) {
        if (inPixels)
            SDL_GetRendererOutputSize(n->renderer, &outW, &outH);
        else
            SDL_GetWindowSize(n->window, &outW, &outH);
    }
    return detail::FitLetterbox(w.clientW, w.clientH, outW, outH);
}

// With a scale of 2 and a left bar of 160, window x 360 maps to logical x (360 - 160) / 2 = 100.
Point SdlService::ToLogical(WindowObject& w, int x, int y) {
    return detail::OutputToLogical(ViewOf(w, false), x, y);
}

void SdlService::Redraw(WindowObject& w) {
    NativeWindow* n = Native(w);
    if (!n) return;
    SDL_SetRenderDrawColor(n->renderer, 0, 0, 0, 255);
    // Clearing paints the bars beside the frame, and the whole window before a first frame. It is
    // needed on each redraw, as SDL does not keep the back buffer's contents after a present.
    SDL_RenderClear(n->renderer);
    if (n->hasFrame && n->texture) {
        // The frame as it came: its own size decides the shape, so a frame of the old size
        // that is still shown after a change is not stretched to the new one.
        int outW = 1, outH = 1;
        SDL_GetRendererOutputSize(n->renderer, &outW, &outH);
        View v = detail::FitLetterbox(n->textureW, n->textureH, outW, outH);
        // Smoothed when shrunk or scaled by a fraction, so small text stays readable.
        const bool whole = v.scale >= 1.0 && std::fabs(v.scale - std::round(v.scale)) < 1e-6;
        // Scales 1.0 and 2.0 use nearest sampling and stay sharp; 1.5 and 0.5 use linear. The
        // small tolerance lets a scale with a rounding error still count as whole.
        SDL_SetTextureScaleMode(n->texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_Rect dst{static_cast<int>(std::lround(v.offsetX)), static_cast<int>(std::lround(v.offsetY)),
                     static_cast<int>(std::lround(v.logicalW * v.scale)),
                     static_cast<int>(std::lround(v.logicalH * v.scale))};
        SDL_RenderCopy(n->renderer, n->texture, nullptr, &dst);
    }
    SDL_RenderPresent(n->renderer);
}

// Shows one RGB565 frame; a null window means the input window. Calls from another thread return
// false, because the renderer may only be used on the SDL thread.
bool SdlService::Present(HWND hwnd, const uint16_t* pixels, int width, int height, int pitchBytes) {
    if (!OnSdlThread()) return false;
    if (!hwnd) hwnd = detail::InputWindow();
    if (!hwnd || !Native(*hwnd)) return false;
    NativeWindow* n = Native(*hwnd);
    // The texture is reused while the frame size stays the same. If making a new one fails,
    // hasFrame may still be set from an earlier frame, which is why Redraw tests the texture too.
    if (!n->texture || n->textureW != width || n->textureH != height) {
        if (n->texture) SDL_DestroyTexture(n->texture);
        n->texture = SDL_CreateTexture(n->renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!n->texture) return false;
        n->textureW = width;
        n->textureH = height;
    }
    // The pitch is the distance between rows in bytes, so rows may be longer than width * 2.
    if (SDL_UpdateTexture(n->texture, nullptr, pixels, pitchBytes) != 0) return false;
    n->hasFrame = true;
    Redraw(*hwnd);
    return true;
}

void SdlService::DisplayModeChanged() {
    // Full-screen windows keep covering the desktop; their logical size changed, so redraw.
    auto& c = detail::core();
    std::vector<HWND> list;
    {
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        // Copied under the lock so that the redraws, which may wait for vertical sync, run without
        // this lock held.
        list = c.windows;
    }
    if (!OnSdlThread()) return;
    for (HWND w : list)
        if (w->fullScreen) Redraw(*w);
}

// Milliseconds since Start from a clock that never runs backwards. The value wraps to 0 after 2^32
// ms, about 49.7 days; unsigned differences stay right across the wrap.
uint32_t SdlService::Time() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - origin_);
    return static_cast<uint32_t>(static_cast<uint64_t>(ms.count()));
}

void SdlService::Sleep(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A file path becomes a file: address with every byte outside the unreserved
// set escaped, so no character of the name reaches the opener as syntax.
bool SdlService::OpenTarget(const char* target) {
    std::string url = Cp1252ToUtf8(target);
    // Only a lower-case http or https prefix at the very start counts as a web address, and such
    // text goes on unescaped.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        static const char* const kHex = "0123456789ABCDEF";
        std::string escaped = "file://";
        for (unsigned char c : url) {
            if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
                escaped += static_cast<char>(c);
            } else {
                escaped += '%';
                escaped += kHex[c >> 4];
                escaped += kHex[c & 15];
            }
        }
        url = escaped;
    }
    return SDL_OpenURL(url.c_str()) == 0;
}

// The low four bits of the style choose the buttons and the next four the icon. If SDL cannot show
// the box, the text goes to stderr and the affirmative answer is returned, so the program goes on.
int SdlService::MessageBox(HWND owner, const char* text, const char* caption, uint32_t style) {
    std::string t = Cp1252ToUtf8(text), c = Cp1252ToUtf8(caption);
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (style & 0xF0) {
    case MB_ICONERROR:
        flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MB_ICONWARNING:
        flags = SDL_MESSAGEBOX_WARNING;
        break;
    default:
        break;
    }
    SDL_Window* parent = nullptr;
    // IsAlive comes before the dereference, so an owner that has been destroyed just means a box
    // without a parent.
    if (owner && detail::IsAlive(owner) && Native(*owner)) parent = Native(*owner)->window;
    const uint32_t kind = style & 0xF;
    const int first = kind == MB_YESNO ? IDYES : IDOK;
    // Kinds other than yes/no and OK/cancel get a single button, and their answer is IDOK.
    if (kind != MB_YESNO && kind != MB_OKCANCEL) {
        if (SDL_ShowSimpleMessageBox(flags, c.c_str(), t.c_str(), parent) != 0)
            std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
        return IDOK;
    }
    SDL_MessageBoxButtonData buttons[2];
    if (kind == MB_YESNO) {
        // The button ids are the Win32 results themselves, so the pressed id can be returned as it
        // is.
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
    } else {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
    }
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = parent;
    data.title = c.c_str();
    data.message = t.c_str();
    data.numbuttons = 2;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) {
        std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
        return first;
    }
    if (pressed < 0) // closed without a button: the escape answer
        return kind == MB_YESNO ? IDNO : IDCANCEL;
    return pressed;
}

// Answers in screen coordinates on the logical scale: the client origin plus the position inside
// the client area. Without a native input window it gives SDL's global position unscaled.
bool SdlService::GetCursorPos(Point* pt) {
    HWND w = detail::InputWindow();
    int x = 0, y = 0;
    if (!w || !Native(*w)) {
        SDL_GetGlobalMouseState(&x, &y);
        *pt = {x, y};
        return true;
    }
    if (warpPending_) {
        *pt = warpTarget_;
        return true;
    }
    NativeWindow* n = Native(*w);
    if (SDL_GetMouseFocus() == n->window) {
        SDL_GetMouseState(&x, &y);
    } else {
        // SDL's window-relative state is only used while the pointer is over this window.
        // Otherwise the offset is worked out: global x 500 with the window at 300 gives 200.
        int gx, gy, wx, wy;
        SDL_GetGlobalMouseState(&gx, &gy);
        SDL_GetWindowPosition(n->window, &wx, &wy);
        x = gx - wx;
        y = gy - wy;
    }
    Point logical = ToLogical(*w, x, y);
    Point origin = detail::ClientOrigin(*w);
    *pt = {origin.x + logical.x, origin.y + logical.y};
    return true;
}

// The inverse of GetCursorPos: takes off the client origin, then scales the logical point into
// window units.
bool SdlService::SetCursorPos(int x, int y) {
    HWND w = detail::InputWindow();
    {
        auto& c = detail::core();
        std::lock_guard<std::recursive_mutex> lock(c.mutex);
        c.lastCursor = {x, y};
    }
    if (!w || !Native(*w)) {
        SDL_WarpMouseGlobal(x, y);
        return true;
    }
    Point origin = detail::ClientOrigin(*w);
    Point out = detail::LogicalToOutput(ViewOf(*w, false), x - origin.x, y - origin.y);
    // The warp fields have no lock and belong to the SDL thread, so a call from another thread
    // only sends the warp itself.
    if (OnSdlThread()) {
        // Motion from before the warp would put the cursor back where it was.
        SDL_PumpEvents();
        // Flushing alone would miss motion the system still holds, hence the pump before it. Other
        // events stay in SDL's queue for Pump.
        SDL_FlushEvent(SDL_MOUSEMOTION);
        warpPending_ = true;
        warpTarget_ = {x, y};
    }
    SDL_WarpMouseInWindow(Native(*w)->window, out.x, out.y);
    return true;
}

// A call from another thread has no effect.
void SdlService::CursorVisible(bool visible) {
    if (OnSdlThread()) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

int SdlService::FrameMetric(int) {
    return 0;
} // SDL windows: the outer size is the client size

uint16_t SdlService::KeyboardLayout() {
    return layout_;
}

// Cuts short the SDL wait in WaitForInput when another thread has queued a message. The SDL thread
// needs no such event, since it cannot be waiting while it runs this.
void SdlService::Wake() {
    if (OnSdlThread() || wakeEvent_ == static_cast<uint32_t>(-1)) return;
    SDL_Event e{};
    e.type = wakeEvent_;
    // Translate has no case for this event type, so it ends the wait and is then discarded.
    SDL_PushEvent(&e);
}

void SdlService::Pump() {
    if (!OnSdlThread()) return;
    SDL_Event e;
    // Lives for one pump, so a window close and the SDL_QUIT that follows it in the same batch
    // queue one WM_CLOSE.
    bool closeSeen = false;
    while (SDL_PollEvent(&e))
        Translate(e, &closeSeen);
}

// Returns once the core's queue holds a message and takes nothing from it. The caller must not
// hold the core's mutex: it is recursive, so a lock held outside would stay held during the waits
// and keep other threads from posting.
void SdlService::WaitForInput() {
    auto& c = detail::core();
    for (;;) {
        {
            std::lock_guard<std::recursive_mutex> lock(c.mutex);
            if (!c.queue.empty()) return;
        }
        if (!OnSdlThread()) {
            std::unique_lock<std::recursive_mutex> lock(c.mutex);
            // Waits at most 50 ms; the loop then looks at the queue again, so an early or missed
            // notification does no harm.
            c.posted.wait_for(lock, std::chrono::milliseconds(50));
            continue;
        }
        // With a null event SDL leaves what arrived in its queue, and Pump then translates it. The
        // limit of 100 ms means a message queued without a Wake is still noticed.
        SDL_WaitEventTimeout(nullptr, 100);
        Pump();
    }
}

} // namespace plat::sdl

namespace plat::detail {
// Only constructs the service; nothing of SDL runs until Start.
std::unique_ptr<Service> MakeSdlService() {
    return std::make_unique<sdl::SdlService>();
}
} // namespace plat::detail
