// The window procedure: window messages become calls of the game's slots.
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/Runner.h"
#include "platform/constants.h"
#include "platform/window.h"

namespace {

// WM_SIZE's size type of a minimised window.
constexpr uintptr_t kSizeMinimized = 1;

// German, Spanish, French and Italian layouts: the keys whose codes the game
// expects as the characters printed on them; 0 leaves a code unchanged.
constexpr uint32_t kRemapCodes[9] = {186, 187, 191, 192, 219, 220, 221, 222, 223};
// Entry i of to replaces kRemapCodes[i], so the two arrays must keep the same length and order.
// For layout 0x0407, code 192 is entry 3 and becomes 246, while 187 is entry 1, finds 0 and stays
// 187.
struct RemapRow {
    uint16_t layout;
    uint32_t to[9];
};
constexpr RemapRow kRemap[] = {
    {0x0407, {252, 0, 192, 246, 223, 0, 0, 228, 0}},
    {0x040A, {0, 0, 199, 209, 222, 0, 161, 0, 0}},
    {0x040C, {239, 217, 0, 249, 218, 106, 0, 0, 227}},
    {0x0410, {232, 0, 249, 242, 222, 0, 236, 224, 0}},
};

// The left, right and middle button messages are numbered in one run. WM_MOUSEMOVE lies just below
// it, the wheel and extra buttons just above.
bool IsButtonMessage(uint32_t message) {
    return message >= plat::WM_LBUTTONDOWN && message <= plat::WM_MBUTTONDBLCLK;
}

// Client coordinates from lParam; in the active game they become game coordinates.
GamePoint MessagePoint(const GEngine& game, plat::HWND window, intptr_t lParam) {
    // The signed casts keep points left of or above the client area negative: a low word of 0xFFF6
    // is -10, not 65526.
    GamePoint point{static_cast<int16_t>(plat::LoWord(static_cast<uintptr_t>(lParam))),
                    static_cast<int16_t>(plat::HiWord(static_cast<uintptr_t>(lParam)))};
    if (game.active) {
        // ScreenToGamePoint expects screen coordinates, hence the step back to the screen first.
        // In a window the two conversions cancel out; in full screen the point is scaled and
        // clamped.
        plat::ClientToScreen(window, &point);
        ScreenToGamePoint(window, point);
    }
    return point;
}

intptr_t HandleGameMessage(GEngine& game, plat::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    EngineGlobals& g = *gEngineGlobals;
    // The wheel and the extra buttons carry no usable point: they get the last polled cursor.
    GamePoint point = IsButtonMessage(message) ? MessagePoint(game, window, lParam) : LastPolledCursor();
    uint16_t layout = plat::LoWord(plat::GetKeyboardLayout(0));
    // The filter sees the message before any slot does, and an answer of exactly 1 swallows it,
    // WM_CLOSE included.
    if (game.MessageFilter(message, wParam, lParam) == 1) return 0;

    uint32_t code = static_cast<uint32_t>(wParam);
    switch (message) {
    case plat::WM_MOVE:
        game.UpdateClientOrigin();
        return 0;
    case plat::WM_CLOSE:
        // The reference is dead after the delete, so nothing below may use game. The global is
        // nulled before DestroyWindow because that call sends WM_DESTROY back into AppWindowProc
        // before it returns; the quit message posted there ends the loop.
        delete &game;
        g.game = nullptr;
        plat::DestroyWindow(window);
        return 0;
    case plat::WM_ACTIVATEAPP:
        plat::ShowWindow(window, wParam ? plat::SW_SHOWNORMAL : plat::SW_SHOWMINIMIZED);
        // With active at 0 the loop runs no frames and waits for messages.
        game.active = wParam ? 1 : 0;
        return 0;
    case plat::WM_GETMINMAXINFO:
        return 0;
    case plat::WM_SIZE:
        // Minimised: the game stops as when it loses the desktop's focus, until it is active again.
        if (wParam != kSizeMinimized) return plat::DefWindowProc(window, message, wParam, lParam);
        plat::ShowWindow(window, plat::SW_SHOWMINIMIZED);
        game.active = 0;
        return 0;
    case plat::WM_NCHITTEST: {
        intptr_t hit = plat::DefWindowProc(window, message, wParam, lParam);
        // The sizing borders count as plain border, so the window keeps its size.
        if (!g.fullScreen && hit >= plat::HTLEFT && hit <= plat::HTBOTTOMRIGHT) hit = plat::HTBORDER;
        return hit;
    }
    case plat::WM_KEYDOWN:
        game.OnKeyDown(RemapKey(layout, code, false), lParam);
        return 0;
    case plat::WM_KEYUP:
        game.OnKeyUp(code, lParam);
        return 0;
    case plat::WM_CHAR:
        game.OnChar(RemapKey(layout, code, true), lParam);
        return 0;
    case plat::WM_SYSKEYDOWN:
        // Windows delivers F10 as a system key because it opens the menu bar. Here it goes to the
        // ordinary key slot, and DefWindowProc is not called, so the menu stays closed.
        if (code == plat::VK_F10) {
            game.OnKeyDown(plat::VK_F10, lParam);
            return 1;
        }
        // A key the game declines must reach DefWindowProc, or system combinations such as Alt+F4
        // would stop working.
        return game.OnSysKeyDown(code, lParam) ? 0 : plat::DefWindowProc(window, message, wParam, lParam);
    case plat::WM_SYSKEYUP:
        if (code == plat::VK_F10) {
            game.OnKeyUp(plat::VK_F10, lParam);
            return 1;
        }
        return game.OnSysKeyUp(code, lParam) ? 0 : plat::DefWindowProc(window, message, wParam, lParam);
    case plat::WM_SYSCHAR:
        return game.OnSysChar(code, lParam) ? 0 : plat::DefWindowProc(window, message, wParam, lParam);
    case plat::WM_SYSCOMMAND: {
        // The system uses the low four bits of the command itself, so they are masked off before
        // comparing: 0xF142 becomes 0xF140.
        uint32_t command = code & 0xFFF0;
        // No screen saver and no monitor power-off while the game runs.
        if (command == plat::SC_SCREENSAVE || command == plat::SC_MONITORPOWER) return 0;
        return plat::DefWindowProc(window, message, wParam, lParam);
    }
    case plat::WM_MOUSEMOVE:
        return 0; // the loop polls the cursor
    case plat::WM_LBUTTONDOWN:
        game.OnLButtonDown(point);
        return 0;
    case plat::WM_LBUTTONUP:
        game.OnLButtonUp(point);
        return 0;
    case plat::WM_RBUTTONDOWN:
        game.OnRButtonDown(point);
        return 0;
    case plat::WM_RBUTTONUP:
        game.OnRButtonUp(point);
        return 0;
    case plat::WM_MBUTTONDOWN:
        game.OnMButtonDown(point);
        return 0;
    case plat::WM_MBUTTONUP:
        game.OnMButtonUp(point);
        return 0;
    case plat::WM_MOUSEWHEEL:
        // The high word is a signed distance: 120 is one notch up, and 0xFF88 reads as -120, one
        // notch down.
        if (static_cast<int16_t>(plat::HiWord(wParam)) > 0)
            game.OnWheelUp(point);
        else
            game.OnWheelDown(point);
        return 0;
    case plat::WM_XBUTTONDOWN:
        if (wParam & 0x20000)
            game.OnXButton2Down(point);
        else if (wParam & 6)
            game.OnXButtonFlagsDown(point);
        return 0;
    case plat::WM_XBUTTONUP:
        if (wParam & 0x20000)
            game.OnXButton2Up(point);
        else if (wParam & 6)
            game.OnXButtonFlagsUp(point);
        return 0;
    case plat::WM_MOVING:
        // For WM_MOVING, lParam points at the drag rectangle in screen coordinates; writing to it
        // changes where the window goes.
        game.KeepWindowOnScreen(wParam, reinterpret_cast<plat::Rect*>(lParam));
        return 0;
    default:
        return plat::DefWindowProc(window, message, wParam, lParam);
    }
}

} // namespace

// Both variants share the table except for one case: with layout 0x0407, code 191 gives 215 as a
// character but 192 as a key. A layout without a row, or a code outside kRemapCodes, comes back
// unchanged.
uint32_t RemapKey(uint16_t layout, uint32_t code, bool character) {
    if (character && layout == 0x0407 && code == 191) return 215;
    for (const RemapRow& row : kRemap) {
        if (row.layout != layout) continue;
        for (int i = 0; i < 9; ++i) {
            if (kRemapCodes[i] == code) return row.to[i] ? row.to[i] : code;
        }
    }
    return code;
}

// In a window the point is only made relative to the client area, so it may be negative or lie
// beyond the game's size. In full screen it is scaled first and then clamped to 0..gameWidth and
// 0..gameHeight, both ends included.
void ScreenToGamePoint(plat::HWND window, plat::Point& point) {
    EngineGlobals& g = *gEngineGlobals;
    if (!g.fullScreen) {
        plat::ScreenToClient(window, &point);
        return;
    }
    // A game larger than the screen is drawn scaled by 5/4.
    if (plat::GetSystemMetrics(plat::SM_CXSCREEN) < g.gameWidth) {
        // Adding a quarter gives the 5/4 in integers: 640 becomes 640 + 160 = 800.
        point.x += point.x >> 2;
        point.y += point.y >> 2;
    }
    if (point.x < 0) point.x = 0;
    if (point.y < 0) point.y = 0;
    // Past the right or bottom edge the real cursor is moved as well as the result. In an 800 by
    // 600 game on a larger screen, a cursor at 900, 300 is put back at 800, 300.
    if (point.x > g.gameWidth || point.y > g.gameHeight) {
        if (point.x > g.gameWidth) point.x = g.gameWidth;
        if (point.y > g.gameHeight) point.y = g.gameHeight;
        plat::SetCursorPos(point.x, point.y);
    }
}

// WM_DESTROY is answered before the game is looked up, since the game is usually deleted by then
// and the loop still needs its quit message. An exception from a handler ends the game and its
// window first and is then passed on.
intptr_t AppWindowProc(plat::HWND window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    try {
        if (message == plat::WM_DESTROY) {
            plat::PostQuitMessage(0);
            return 0;
        }
        if (gEngineGlobals->fullScreen &&
            (message == plat::WM_PAINT || message == plat::WM_ERASEBKGND || message == plat::WM_NCPAINT)) {
            // Windows keeps sending WM_PAINT while part of the window is marked invalid, so the
            // area is validated although nothing is drawn here.
            plat::ValidateRect(window);
            return 1;
        }
        GEngine* game = gEngineGlobals->game;
        // Covers messages that arrive before the factory has run or after the game is deleted, as
        // well as a game that does not yet report its window ready.
        if (!game || !game->IsWindowReady()) return plat::DefWindowProc(window, message, wParam, lParam);
        return HandleGameMessage(*game, window, message, wParam, lParam);
    } catch (...) {
        ShutdownApplication();
        throw;
    }
}
