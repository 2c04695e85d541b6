/*
 * Keeps the one shared table of display hooks, initially empty.
 */
#include "engine/display/DisplayHooks.h"

DisplayHooks& GetDisplayHooks() {
    static DisplayHooks hooks;
    return hooks;
}
