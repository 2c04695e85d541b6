#pragma once
// The window side of the display: a 16-bit (RGB565) frame shown in the
// window, and the display mode size that full-screen windows and the screen
// metrics follow. The DirectDraw stand-in (surface.h) presents its primary
// surface through PresentFrame; text on surfaces is in font.h.
#include "platform/types.h"

namespace plat {

// Full-screen display mode (what the screen metrics report afterwards).
bool SetDisplayMode(int width, int height, int bitsPerPixel);
bool RestoreDisplayMode();

// Shows the pixels in the window's client area (scaled with the aspect kept
// under SDL; kept as the last frame under headless).
bool PresentFrame(HWND hwnd, const uint16_t* pixels, int width, int height, int pitchBytes);

} // namespace plat
