/*
 * Supplies the HUD with a maker for its command menu and order queue, falling back to a static
 * maker of plain shells while none is installed. Only a raw pointer is stored, so an installed
 * maker must outlive its use, and elements already made stay as they are when the maker changes.
 */
#include "ui/hud/HudCommandElements.h"

namespace {

const plat::Rect kTextBox{0, 0, 150, 21};

// Until the command interface is installed: the menu reads its line and stays hidden.
class CommandMenuShell : public HudCommandMenuBase {
public:
    CommandMenuShell(HudRoot& root, int32_t id, int32_t entry, const char* layoutFile)
        : HudCommandMenuBase(root, id, entry, layoutFile, kTextBox, 2, plat::Point{0, 0}) {}
};

class OrderQueueShell : public HudElement {
public:
    using HudElement::HudElement;
};

HudCommandElementMaker sShells;
HudCommandElementMaker* sMaker = nullptr;

} // namespace

HudCommandMenuBase* HudCommandElementMaker::CreateCommandMenu(HudRoot& root, int32_t id, int32_t entry,
                                                              const char* layoutFile, int32_t, int32_t) {
    // The chat page and team arguments are dropped; a shell has no use for them.
    return new CommandMenuShell(root, id, entry, layoutFile);
}

HudElement* HudCommandElementMaker::CreateOrderQueue(HudRoot& root, int32_t id) {
    return new OrderQueueShell(root, id);
}

void SetHudCommandElementMaker(HudCommandElementMaker* maker) {
    sMaker = maker;
}

HudCommandElementMaker& TheHudCommandElementMaker() {
    return sMaker ? *sMaker : sShells;
}
