#pragma once
// Basic handle and record types shared by every platform service.
#include <cstddef>
#include <cstdint>

namespace plat {

struct WindowObject;
using HWND = WindowObject*; // opaque; null is "no window"

struct Point {
    int32_t x = 0;
    int32_t y = 0;
};

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One queued window message, Win32-shaped.
struct Msg {
    HWND hwnd = nullptr;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;
    Point pt;
};

using WndProc = intptr_t (*)(HWND, uint32_t, uintptr_t, intptr_t);

constexpr uint32_t INFINITE = 0xFFFFFFFFu;

inline constexpr uint16_t LoWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline constexpr uint16_t HiWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
inline constexpr intptr_t MakeLParam(int lo, int hi) {
    return static_cast<intptr_t>(static_cast<uint32_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFF)));
}

} // namespace plat
