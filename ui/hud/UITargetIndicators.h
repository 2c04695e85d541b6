#pragma once
// Where the current order of the player's officer team points: a marker on
// the order's point (in the screen centre while the player looks into the
// room a door order concerns), and four corner marks around the character
// an order concerns. Each frame hides them first and shows them again only
// when there is something to show, so no mark outlives its order.
#include <cstdint>

#include "engine/math/GVector.h"
#include "ui/hud/UIIndicator.h"

class AITeamStatusService;
class GameEntity;

class UITargetIndicator : public UIIndicator {
public:
    // team: 0, 1, 3 or 4 for an officer's layout, 255 for the leaders' and free-for-all layouts.
    UITargetIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile, int32_t team);
    int32_t Team() const { return team_; }
    // The team whose order is shown: the own one, else the side's element; -1 for none.
    static int32_t ChooseTeam(AITeamStatusService& status, int32_t team);
    // Command types 8-17 and 28-33.
    static bool IsDoorOrder(int32_t command);

protected:
    int32_t team_;
};

class UITargetObjectIndicator : public UITargetIndicator {
public:
    using UITargetIndicator::UITargetIndicator;
    void Update() override;
    void Draw() override;
    // Whether and where the marker shows; a door order's room in view puts it in the centre.
    void PlaceMarker(const GVector& point, GameEntity* room, int32_t command);
    const GVector& Marker() const { return marker_; }
    bool MarkerCentred() const { return marker_.x >= 1e8f; }

private:
    GVector marker_{1e8f, 1e8f, 1e8f};
};

class UITargetCharacterIndicator : public UITargetIndicator {
public:
    using UITargetIndicator::UITargetIndicator;
    void Update() override;
    void Draw() override;
    GameEntity* Target() const { return target_; }

private:
    GameEntity* target_ = nullptr;
};
