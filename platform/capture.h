#pragma once
// The window's mouse capture: while it is held the window keeps getting the
// mouse, also outside its area. The SDL backend captures the system mouse;
// the headless backend only records which window holds it.
#include "platform/types.h"

namespace plat {

// The window that held the capture before, or null.
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
// Null when no live window holds it.
HWND GetCapture();

} // namespace plat
