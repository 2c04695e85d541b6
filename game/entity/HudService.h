#pragma once
// The in-game HUD as the games and the application reach it. The HUD layer
// installs itself; until one is installed a HUD that does nothing answers.
//
// There is at most one HUD root at a time: the client game asks the service
// for one around the player's character, adds it to the layer list, and
// deletes that layer when it rebuilds the view. The other operations act on
// the root the service made last.
#include <cstdint>

class GameEntity;
class UIElement;

class HudService {
public:
    virtual ~HudService() = default;
    virtual void Show() {}
    virtual void Hide() {}

    // A new HUD root for the character, not yet shown; null when this HUD makes none.
    virtual UIElement* CreateHudRoot(GameEntity& /*character*/) { return nullptr; }
    // The root's mode; 0 and 5 keep the view of a character of role 0 or 5.
    virtual int32_t GetMode() const { return 0; }
    // A game button's new state for the root.
    virtual void OnGameButton(int32_t /*button*/, int32_t /*state*/) {}
    // The team-mode element's mode, -1 when the root has no such element; its reset.
    virtual int32_t GetTeamModeElementMode() const { return -1; }
    virtual void ResetTeamModeElement() {}
    // The mission status element: the 16-byte summary header, count 8-byte
    // objective summaries, and 1 for the results form. It opens the page as a prompt.
    virtual void ShowBriefing(const uint8_t* /*header*/, const uint8_t* /*summaries*/, uint32_t /*count*/,
                              int32_t /*flag*/) {}
    // A line in the communication element, coloured by the sender's slot or kind (-1: none).
    virtual void AddChatLine(const char* /*text*/, int32_t /*senderSlot*/, int32_t /*flag*/) {}
    // The network statistics graph, while it is shown; a bar of a colour is
    // added on its first value and keeps its slot.
    virtual bool HasNetStatsGraph() const { return false; }
    virtual void SetNetGraphBar(uint32_t /*colour*/, uint16_t /*value*/) {}
};

// Null uninstalls.
void SetHudService(HudService* hud);
// Never null.
HudService& TheHudService();
