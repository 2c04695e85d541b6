#pragma once
// The officer's compass: two arrows on a dial, one along the walking route to
// the team's command point and one straight at it, and the distance in feet.
// Out of sight of the point it asks the path finder for the route, a slice a
// frame, and can draw the route into the world as red lines.
#include <cstdint>

#include "ai/nav/AIPath.h"
#include "ai/nav/PathPoint.h"
#include "engine/math/ScreenVertex.h"
#include "game/entity/GridPoint.h"
#include "ui/hud/UIIndicator.h"

inline constexpr int32_t kCompassLinePoints = 100;
inline constexpr int32_t kCompassDialSteps = 32;
inline constexpr uint32_t kCompassLineColour = 0xFFFF0000;

class UICompass : public UIIndicator {
public:
    // team: 0, 1, 3 or 4 for an officer; 255 for a leader, who never searches a route.
    UICompass(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile, int32_t team);
    ~UICompass() override;

    void Update() override;
    void Draw() override;
    void UpdateLayout() override;
    // The route display toggles on a press of `path`.
    int32_t OnGameButton(int32_t button, int32_t state) override;

    int32_t Team() const { return team_; }
    int32_t Distance() const { return distance_; }
    const GridPoint& NextWaypoint() const { return next_; }
    int32_t LineCount() const { return lineCount_; }
    const GScreenVertex* Lines() const { return lines_; }
    bool HasTarget() const { return hasTarget_ != 0; }
    bool RouteShown() const { return showRoute_ != 0; }

    // Entry k of the dial: (sin, -cos) of k x 11.25 degrees to three decimals; 0 straight up, clockwise.
    static void DialStep(int32_t k, float& dx, float& dy);
    // The arrow frame for the direction from the eye to the point, against the player's heading.
    static int32_t ArrowFrame(const GVector& eye, const GVector& point, float heading);

private:
    void RouteStep();
    void BuildLines(const GVector& from);
    void DrawArrow(int32_t sprite, const GVector& eye, const GVector& point, float heading);

    int32_t team_;
    int32_t distance_ = 0;
    AIPath request_;
    AIPath route_;
    AIPath walk_;
    GridPoint next_;
    GScreenVertex lines_[kCompassLinePoints] = {};
    uint16_t lineCount_ = 0;
    uint8_t showRoute_ = 1;
    uint8_t hasTarget_ = 0;
    bool linesSet_ = false;
    PathPointArray noAvoid_;
};
