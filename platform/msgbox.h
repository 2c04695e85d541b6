#pragma once
// Modal message box. The SDL backend shows a real box; the headless backend
// records every box and answers from its script (headless.h).
#include "platform/types.h"

namespace plat {

// style: MB_OK, MB_YESNO, MB_OKCANCEL with MB_ICON* bits. Returns IDOK, IDYES, IDNO or IDCANCEL.
int MessageBox(HWND owner, const char* text, const char* caption, uint32_t style);

} // namespace plat
