/*
 * Feeds key presses and releases to the console's key bindings through one helper. While a console
 * exists every key counts as taken, bound or not.
 */
#include "game/app/HudStandIn.h"

#include "game/app/GameApp.h"
#include "game/data/ConsoleInterpreter.h"
#include "game/data/ConsoleWindow.h"

namespace {
int32_t ToBindings(uint32_t key, uint32_t flags, uint32_t down) {
    GameApp* app = TheGameApp();
    ConsoleWindow* console = app ? app->GetConsole() : nullptr;
    // 0 leaves the key untaken.
    if (!console) return 0;
    console->Interpreter().OnBoundKey(key, flags, down);
    return 1;
}
} // namespace

int32_t HudStandIn::OnKeyDown(uint32_t key, uint32_t flags) {
    return ToBindings(key, flags, 1);
}

int32_t HudStandIn::OnKeyUp(uint32_t key, uint32_t flags) {
    return ToBindings(key, flags, 0);
}
