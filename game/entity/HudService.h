#pragma once
// The in-game HUD as the games and the application reach it. The HUD layer
// installs itself; until one is installed a HUD that does nothing answers.
class HudService {
public:
    virtual ~HudService() = default;
    virtual void Show() {}
    virtual void Hide() {}
};

// Null uninstalls.
void SetHudService(HudService* hud);
// Never null.
HudService& TheHudService();
