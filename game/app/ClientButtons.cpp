/*
 * Keeps the installed button interface, unowned; null until one is set.
 */
#include "game/app/ClientButtons.h"

namespace {
ClientButtons* gButtons = nullptr;
}

ClientButtons* TheClientButtons() {
    return gButtons;
}
void SetClientButtons(ClientButtons* buttons) {
    gButtons = buttons;
}
