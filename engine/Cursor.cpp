/*
 * Steps the system's display count until its sign fits: negative hidden, otherwise shown.
 */
#include "engine/Cursor.h"

#include "platform/window.h"

void ShowCursorState(bool show) {
    if (show) {
        while (plat::ShowCursor(true) < 0) {
        }
    } else {
        while (plat::ShowCursor(false) >= 0) {
        }
    }
}
