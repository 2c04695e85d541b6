#pragma once
// The officer command menu on the HUD. Five times a second it works out which
// lines of the current page can be given to what the player looks at; it
// draws the page as numbered lines (grey when not available) under the
// status of the player's own team, and on a command key makes the player
// speak the radio line and queues the order, or opens the next page.
#include <cstdint>

#include "ui/hud/CommandMenuTable.h"
#include "ui/hud/HudCommandElements.h"
#include "ui/hud/LookTarget.h"

class UICommandMenu : public HudCommandMenuBase {
public:
    static constexpr uint8_t kNoTeam = 0xff;
    static constexpr float kRebuildInterval = 0.2f;

    // entry: the indicator kind of the menu's line; team: the team (0, 1, 3 or 4) whose
    // status the header shows, kNoTeam for none.
    UICommandMenu(HudRoot& root, int32_t id, int32_t entry, const char* layoutFile, int32_t customChatPage,
                  int32_t team);

    void Draw() override;
    int32_t OnGameButton(int32_t button, int32_t state) override;
    void Refresh() override { table_.Reload(); }

    // The stealth or dynamic mode changed: back to the root page at the next rebuild
    // once a second breadcrumb is held.
    void MarkForReset() override;

    UICommandMenuDataTable& Table() { return table_; }
    const LookInfo& Look() const { return look_; }

private:
    bool Rebuild();
    bool IsDynamic() const;
    // The header's frame and text; moves the point below it.
    void DrawTeamStatus(plat::Point& p);
    void DrawMenuLines(bool changed, const plat::Point& p);

    UICommandMenuDataTable table_;
    LookInfo look_;
    float lastRebuild_ = 0.0f;
    uint8_t forceRebuild_ = 1;
    uint8_t team_;
};

// Puts the command menu and the order queue in place of the root's shells, and
// the teams' status the menu reads (see CommandInstall.cpp).
void InstallCommandInterface();
void UninstallCommandInterface();
