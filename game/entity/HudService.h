#pragma once
// The in-game HUD as the games and the application reach it. The HUD layer
// installs itself; until one is installed a HUD that does nothing answers.
#include <cstdint>

class HudService {
public:
    virtual ~HudService() = default;
    virtual void Show() {}
    virtual void Hide() {}
    // A line in the communication element, coloured by the sender's slot or kind.
    virtual void AddChatLine(const char* text, int32_t senderSlotOrKind, int32_t flag) {
        (void)text, (void)senderSlotOrKind, (void)flag;
    }
};

// Null uninstalls.
void SetHudService(HudService* hud);
// Never null.
HudService& TheHudService();
