/*
 * Keeps the one shared hook table, created on first use.
 */
#include "engine/display/Device3DHooks.h"

Device3DHooks& GetDevice3DHooks() {
    static Device3DHooks hooks;
    return hooks;
}
