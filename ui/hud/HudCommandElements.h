#pragma once
// How the root makes the team command elements: the command menu under id 8
// and the order queue under id 9. The command interface installs its maker;
// until then the root makes shells that read the menu's indicator line.
#include <cstdint>

#include "ui/hud/UIIndicator.h"

inline constexpr int32_t kHudCommandMenuId = 8;
inline constexpr int32_t kHudOrderQueueId = 9;

// What the rest of the HUD asks of the command menu.
class HudCommandMenuBase : public UIIndicator {
public:
    using UIIndicator::UIIndicator;
    // The stealth/dynamic mode changed: a breadcrumb of two lines or more resets at the next chance.
    virtual void MarkForReset() {}
};

class HudCommandElementMaker {
public:
    virtual ~HudCommandElementMaker() = default;
    // entry: the indicator kind of the menu's line; page: the custom chat page; team: 255 for none.
    virtual HudCommandMenuBase* CreateCommandMenu(HudRoot& root, int32_t id, int32_t entry, const char* layoutFile,
                                                  int32_t customChatPage, int32_t team);
    virtual HudElement* CreateOrderQueue(HudRoot& root, int32_t id);
};

// Null puts the shells back.
void SetHudCommandElementMaker(HudCommandElementMaker* maker);
// Never null.
HudCommandElementMaker& TheHudCommandElementMaker();
