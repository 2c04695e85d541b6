/*
 * Holds the installed HUD by plain pointer and never deletes it here.
 */
#include "game/entity/HudService.h"

namespace {
HudService gNullHud;
HudService* gHud = nullptr;
} // namespace

void SetHudService(HudService* hud) {
    gHud = hud;
}

HudService& TheHudService() {
    return gHud ? *gHud : gNullHud;
}
