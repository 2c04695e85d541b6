#include "ai/core/AITeamStatus.h"
#include "ui/hud/UICommandMenu.h"
#include "ui/hud/UIOrderQueue.h"

namespace {

class CommandElementMaker : public HudCommandElementMaker {
public:
    HudCommandMenuBase* CreateCommandMenu(HudRoot& root, int32_t id, int32_t entry, const char* layoutFile,
                                          int32_t customChatPage, int32_t team) override {
        return new UICommandMenu(root, id, entry, layoutFile, customChatPage, team);
    }
    HudElement* CreateOrderQueue(HudRoot& root, int32_t id) override { return new UIOrderQueue(root, id); }
};

// The teams as they stand before the officers' AI has given any of them work:
// no command, no position. The AI's own status entity takes its place once it exists.
class IdleTeamStatus : public AITeamStatusService {
public:
    int32_t GetCommand(int32_t) override { return 1; }
    GameEntity* GetCharacter(int32_t) override { return nullptr; }
    GameEntity* GetLastCell(int32_t) override { return nullptr; }
    GameEntity* GetLastDoor(int32_t) override { return nullptr; }
    GVector GetLastPoint(int32_t) override { return {0, 0, 0}; }
    bool IsTeamValid(int32_t) override { return false; }
    GameEntity* GetLeaderTarget(int32_t, int32_t) override { return nullptr; }
};

CommandElementMaker sMaker;
IdleTeamStatus sIdleStatus;

} // namespace

void InstallCommandInterface() {
    SetHudCommandElementMaker(&sMaker);
    if (!TheAITeamStatus()) SetAITeamStatus(&sIdleStatus);
}

void UninstallCommandInterface() {
    SetHudCommandElementMaker(nullptr);
    if (TheAITeamStatus() == &sIdleStatus) SetAITeamStatus(nullptr);
}
