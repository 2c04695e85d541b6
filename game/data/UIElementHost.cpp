/*
 * Holds one plain pointer to the host without owning it.
 */
#include "game/data/UIElementHost.h"

namespace {
UIElementHost* gHost = nullptr;
}

UIElementHost* GetUIElementHost() {
    return gHost;
}
void SetUIElementHost(UIElementHost* host) {
    gHost = host;
}
