/*
 * Points the player to the place of the current order with two arrows, a distance in feet and, if
 * switched on, lines along the route. Update picks the target and tests for a clear line to it; if
 * that is blocked, RouteStep searches a path over several frames and BuildLines turns it into line
 * points. Draw reads what Update left in next_, distance_, hasTarget_ and lines_. Three paths are
 * kept apart: request_ is the search at work, route_ the last finished one and walk_ a copy that
 * BuildLines may step through.
 */
#include "ui/hud/UICompass.h"

#include <cmath>
#include <cstdio>

#include "ai/core/AITeamStatus.h"
#include "ai/nav/CubeCellMap.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "platform/clock.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIViewElement.h"

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr int32_t kButtonPath = 43;
constexpr int32_t kCommandNone = 1;
constexpr uint8_t kLeaderTeam = 255;
constexpr uint32_t kTraceMask = 0xF1009C;
constexpr float kViewDrop = 36.0f;
constexpr float kInchesPerFoot = 12.0f;
constexpr float kArrowRadius = 45.0f;
// A command point with x at or above this counts as no point at all.
constexpr float kUnsetWorld = 1e8f;
const plat::Rect kPictureArea{0, 0, 60, 21};
const plat::Point kNoOffset{0, 0};

// The element's team for a compass team without an order: 2 for side 0, 5 for side 1, -1 for none.
int32_t ElementOf(int32_t team) {
    if (team >= 0 && team <= 2) return 2;
    if (team >= 3 && team <= 5) return 5;
    return -1;
}

// States 4 to 6 mean that the search has not finished and must be continued before its route is
// read.
bool InSearch(const AIPath& path) {
    return path.state >= 4 && path.state <= 6;
}

GVector World(const GridPoint& g) {
    GVector v;
    GridToWorld(g, v);
    return v;
}

} // namespace

UICompass::UICompass(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile, int32_t team)
    : UIIndicator(root, id, kind, layoutFile, kPictureArea, 2, kNoOffset), team_(team), noAvoid_(1) {
    // With next_ unset, Draw points the first arrow at the command point itself.
    next_.Clear();
    Show();
}

UICompass::~UICompass() {
    // The route must not stay drawn once the compass is gone (the death view takes its place).
    if (linesSet_) TheHudGame().SetDebugLines(nullptr, 0);
}

// Gives the direction of a dial step on the screen, where y grows downward: step 0 is (0, -1),
// straight up, and step 8, at 90 degrees, is (1, 0). The double remainder also brings a negative k
// into range, so -1 is the last step.
void UICompass::DialStep(int32_t k, float& dx, float& dy) {
    const double a = static_cast<double>(((k % kCompassDialSteps) + kCompassDialSteps) % kCompassDialSteps) *
                     11.25 * kPiD / 180.0;
    dx = static_cast<float>(std::round(std::sin(a) * 1000.0) / 1000.0);
    dy = static_cast<float>(std::round(-std::cos(a) * 1000.0) / 1000.0);
}

int32_t UICompass::ArrowFrame(const GVector& eye, const GVector& point, float heading) {
    GVector d{point.x - eye.x, point.y - eye.y, point.z - eye.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) d = {d.x / length, d.y / length, d.z / length};
    const double turn = 2.0 * kPiD;
    // The pi/32 offset centres each 11.25-degree sector on its arrow.
    double a = std::fmod(static_cast<double>(d.YawAngle()) + kPiD / 32.0 - heading, turn);
    // fmod keeps the sign of its input. A point 0.2 radians to the negative side gives about
    // -0.10, which becomes 6.18 and so step 31.
    if (a < 0.0) a += turn;
    int32_t k = static_cast<int32_t>(a * 16.0 / kPiD);
    // A tiny negative angle can round to a full turn when 2 pi is added, which gives 32 and
    // belongs to step 0.
    if (k >= kCompassDialSteps) k = 0;
    return k;
}

void UICompass::UpdateLayout() {
    UIIndicator::UpdateLayout();
}

int32_t UICompass::OnGameButton(int32_t button, int32_t state) {
    if (button != kButtonPath || state != 1) return 0;
    // Shows at the next Update, which empties the line list and builds it anew.
    showRoute_ = showRoute_ ? 0 : 1;
    return 1;
}

void UICompass::Update() {
    AITeamStatusService* status = TheAITeamStatus();
    if (!status) return;
    lineCount_ = 0;
    Char* player = Root().PlayerChar();
    if (!player) {
        hasTarget_ = 0;
        return;
    }
    GVector from = player->GetViewPoint();
    // Lowers the start by 36 inches, three feet; both the trace and the first route line begin
    // there.
    from.y -= kViewDrop;

    GVector target;
    if (status->GetCommand(team_) != kCommandNone) {
        target = status->GetCommandPoint(team_);
    } else {
        const int32_t element = ElementOf(team_);
        if (element < 0 || status->GetCommand(element) == kCommandNone) {
            // next_ and distance_ keep their old values here, so Draw has to test hasTarget_
            // before it uses them.
            hasTarget_ = 0;
            return;
        }
        target = status->GetCommandPoint(element);
    }

    GVector hitPoint, normal;
    GameEntity* hit = nullptr;
    // With nothing in the way the target itself is the next point and the distance is the straight
    // line: an offset of (300, 0, 400) is 500 inches, shown as 41 feet.
    if (!TheHudGame().TraceHit(from, target, kTraceMask, player, hitPoint, normal, hit)) {
        WorldToGrid(target, next_);
        const float dx = from.x - target.x, dy = from.y - target.y, dz = from.z - target.z;
        distance_ = static_cast<int32_t>(std::sqrt(dx * dx + dy * dy + dz * dz) / kInchesPerFoot);
    } else {
        RouteStep();
        BuildLines(from);
    }
    hasTarget_ = 1;
    UIIndicator::Update();
}

void UICompass::RouteStep() {
    AITeamStatusService* status = TheAITeamStatus();
    Char* player = Root().PlayerChar();
    // The team's own order is required here, so when Update took the element's order and the line
    // is blocked, no search runs. Both arrows then point at the command point and no distance is
    // shown.
    if (team_ == kLeaderTeam || !gCubeCellMap || !status || !player || status->GetCommand(team_) == kCommandNone) {
        next_.Clear();
        distance_ = 0;
        return;
    }
    // The route search shares the officers' budget: a quarter of it a frame, continued next frame.
    const int32_t budget = TheMissionQueries().GetAITimeBudget(0);
    gCubeCellMap->searchDeadline = plat::GetTickCount() + static_cast<uint32_t>(budget > 0 ? budget / 4 : 0);

    bool ok;
    // A running search keeps the start and goal it began with; a changed order or position counts
    // only from the next search.
    if (InSearch(request_)) {
        ok = request_.Continue();
    } else {
        GridPoint start, goal, none;
        WorldToGrid(player->GetPos(), start);
        WorldToGrid(status->GetCommandPoint(team_), goal);
        ok = request_.FindPath(start, goal, none, none, noAvoid_, player->mAIFriendly.value == 1);
    }
    // Until a search succeeds, next_, distance_ and route_ stay as they were, so the arrow does
    // not flicker between searches.
    if (!ok || InSearch(request_)) return;

    // For example, a length of 80 gives 120.2 inches, shown as 10 feet.
    distance_ = static_cast<int32_t>((request_.GetLength() * 1.5 + 0.2) / kInchesPerFoot);
    route_.ClearRoute();
    route_.CopyFrom(request_);
    // Steps past the waypoint the search started from, so the arrow points ahead.
    route_.AdvanceWaypoint();
    if (!route_.GetCurrentWaypoint(next_)) next_.Clear();
}

void UICompass::BuildLines(const GVector& from) {
    if (distance_ < 1 || !showRoute_) return;
    walk_.ClearRoute();
    // Works on a copy, because stepping through route_ itself would lose its current waypoint.
    walk_.CopyFrom(route_);
    GridPoint previous;
    if (!walk_.GetCurrentWaypoint(previous) || !IsGridPointSet(previous)) return;
    auto add = [this](const GVector& a, const GVector& b) {
        for (const GVector* p : {&a, &b}) {
            GScreenVertex& v = lines_[lineCount_++];
            v = GScreenVertex{};
            v.x = p->x, v.y = p->y, v.z = p->z;
            v.diffuse = kCompassLineColour;
        }
    };
    add(from, World(previous));
    // Each segment takes two points, and the bound keeps room for a whole pair. The chain ends
    // early at an unset waypoint or one near the last.
    while (lineCount_ < kCompassLinePoints - 2) {
        walk_.AdvanceWaypoint();
        GridPoint next;
        if (!walk_.GetCurrentWaypoint(next) || !IsGridPointSet(next) || GridPointsNear(next, previous)) break;
        add(World(previous), World(next));
        previous = next;
    }
}

void UICompass::DrawArrow(int32_t sprite, const GVector& eye, const GVector& point, float heading) {
    const int32_t k = ArrowFrame(eye, point, heading);
    // A step beyond the available frames leaves the last frame in use.
    if (k < frameCount_) currentFrame_ = k;
    if (spriteCount_ > sprite && sprites_[sprite]) currentSprite_ = static_cast<int16_t>(sprite);
    float dx, dy;
    DialStep(k, dx, dy);
    const plat::Point at = GetPosition();
    DrawFrameAt({static_cast<int32_t>(static_cast<float>(at.x) + kArrowRadius * dx),
                 static_cast<int32_t>(static_cast<float>(at.y) + kArrowRadius * dy)});
}

void UICompass::Draw() {
    AITeamStatusService* status = TheAITeamStatus();
    Char* player = Root().PlayerChar();
    if (!status || !player || Root().PlayerIsDown()) return;
    HudGame& game = TheHudGame();
    // Set before the target test below, so that a frame without a target also takes away the lines
    // of the one before. linesSet_ tells the destructor whether there are lines to remove.
    game.SetDebugLines(lineCount_ ? lines_ : nullptr, lineCount_);
    linesSet_ = lineCount_ > 0;

    const GVector q = status->GetCommandPointForSquadPosition(player->mCurCharRole.value);
    const GVector r = IsGridPointSet(next_) ? World(next_) : q;
    if (q.x >= kUnsetWorld || !hasTarget_) {
        text_.clear();
        return;
    }
    if (distance_ > 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%d'", distance_);
        text_ = text;
        if (font_) DrawText(GetPosition());
    }
    GVector eye = Root().PlayerEyePoint();
    // The view element's eye replaces the player's when that element exists, so the arrows match
    // the picture on screen.
    if (const auto* view = dynamic_cast<UIViewElement*>(Root().FindHudElement(0))) eye = view->Eye();
    const float heading = player->GetCharHeading();
    // Sprite 0 points to the next waypoint and sprite 1 to the final point; the second is drawn
    // over the first when both share a direction.
    DrawArrow(0, eye, r, heading);
    DrawArrow(1, eye, q, heading);
}
