/*
 * Marks on screen where a team's current order points: a place or door by one marker, a character
 * by marks at the corners of its bounds. Both indicators pick the team through ChooseTeam and
 * split the work by whether the order has a character. Update decides visibility by tracing from
 * the player's eye and stores the marker or target; Draw projects that into screen coordinates
 * each time, so it follows the camera between updates.
 */
#include "ui/hud/UITargetIndicators.h"

#include <cmath>

#include "ai/core/AITeamStatus.h"
#include "engine/math/GBounds.h"
#include "game/characters/Actor.h"
#include "game/characters/Char.h"
#include "game/characters/RoomView.h"
#include "engine/SortedIndex.h"
#include "game/entity/GameEntity.h"
#include "ui/hud/HudGame.h"
#include "ui/hud/HudRoot.h"

namespace {

constexpr int32_t kCommandNone = 1;
constexpr uint32_t kSightMask = 0xF10080;
constexpr uint32_t kLookMask = 0xF1009E;
constexpr float kDoorRaise = 24.0f;
constexpr float kLookReach = 600.0f;
constexpr float kLookBackOff = 2.0f;
constexpr float kNearSq = 1296.0f; // 36 units: too close to mark
const plat::Rect kTextBox{0, 0, 150, 21};
const plat::Point kNoOffset{0, 0};

// Left squared to save a root; compare it with squared limits such as kNearSq.
float DistanceSq(const GVector& a, const GVector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

int32_t Half(int32_t v) {
    return v / 2;
}

const char* NameOf(GameEntity* e) {
    const char* n = e ? e->GetName() : nullptr;
    return n ? n : "";
}

const char* AssociatedOf(GameEntity* e) {
    const RoomView* room = AsRoomView(e);
    const char* n = room ? room->GetAssociatedCell() : nullptr;
    return n ? n : "";
}

// The same room by name or through the rooms' associations, without regard to case.
bool SameRoom(GameEntity* found, GameEntity* room) {
    const char* fn = NameOf(found);
    const char* rn = NameOf(room);
    const char* fa = AssociatedOf(found);
    const char* ra = AssociatedOf(room);
    // The last test asks for a non-empty association, or two rooms that both lack one would count
    // as the same.
    return CompareNoCase(fn, rn) == 0 || CompareNoCase(fa, rn) == 0 || CompareNoCase(fn, ra) == 0 ||
           (*fa && CompareNoCase(fa, ra) == 0);
}

// A view-space point on the screen, with its projected depth.
struct Projected {
    float x = 0, y = 0, depth = 0;
};
Projected Project(const HudGame::ScreenProjection& p, const GVector& v) {
    // A depth of exactly 0 is replaced to avoid dividing by zero. Points behind the camera are
    // still projected, so callers must check v.z themselves.
    const float z = v.z == 0.0f ? 0.1f : v.z;
    return {p.centreX + v.x * p.scaleX / z, p.centreY - v.y * p.scaleY / z, p.depthOffset + p.depthScale / z};
}

plat::Point Truncated(float x, float y) {
    return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

} // namespace

UITargetIndicator::UITargetIndicator(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile, int32_t team)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset), team_(team) {}

// A team's own command comes first, then that of its group: 2 for teams 0 to 2, 5 for teams 3 to
// 5. If team 1 has none and 2 has one, the result is 2; -1 means there is nothing to mark.
int32_t UITargetIndicator::ChooseTeam(AITeamStatusService& status, int32_t team) {
    if (status.GetCommand(team) != kCommandNone) return team;
    if (team >= 0 && team <= 2 && status.GetCommand(2) != kCommandNone) return 2;
    if (team >= 3 && team <= 5 && status.GetCommand(5) != kCommandNone) return 5;
    return -1;
}

bool UITargetIndicator::IsDoorOrder(int32_t command) {
    return (command >= 8 && command <= 17) || (command >= 28 && command <= 33);
}

void UITargetObjectIndicator::Update() {
    // Hiding first means that each early return leaves the marker hidden.
    Hide();
    AITeamStatusService* status = TheAITeamStatus();
    if (!status) return;
    const int32_t u = ChooseTeam(*status, team_);
    // Orders with a character belong to UITargetCharacterIndicator, so the two never mark the same
    // order.
    if (u < 0 || status->GetCharacter(u)) return;
    PlaceMarker(status->GetCommandPoint(u), status->GetLastCell(u), status->GetCommand(u));
}

void UITargetObjectIndicator::PlaceMarker(const GVector& point, GameEntity* room, int32_t command) {
    HudGame& game = TheHudGame();
    GameEntity* player = &Root().Player();
    const GVector eye = Root().PlayerEyePoint();
    const bool door = IsDoorOrder(command);
    GVector hitPoint, normal;
    GameEntity* hit = nullptr;
    // No hit means a clear line to the point. The trace goes to the point itself; only the marker
    // is raised for a door.
    if (!game.TraceHit(eye, point, kSightMask, player, hitPoint, normal, hit)) {
        marker_ = point;
        if (door) marker_.y += kDoorRaise;
        Show();
        UIIndicator::Update();
    }
    // This part also runs when the point was visible, so looking into the room replaces the marker
    // just placed.
    if (!room || !door) return;
    // Looking into the order's room (through its doorway) centres the marker.
    const Char* c = Root().PlayerChar();
    const float heading = player->GetCharHeading();
    const float pitch = c ? c->mAimPitch.value : 0.0f;
    // Heading 0 and pitch 0 give (0, 0, 1); a positive pitch lowers y.
    const GVector dir{std::sin(heading) * std::cos(pitch), -std::sin(pitch), std::cos(heading) * std::cos(pitch)};
    const GVector end{eye.x + dir.x * kLookReach, eye.y + dir.y * kLookReach, eye.z + dir.z * kLookReach};
    GVector look = end;
    if (game.TraceHit(eye, end, kLookMask, player, hitPoint, normal, hit)) {
        const float dx = eye.x - hitPoint.x, dy = eye.y - hitPoint.y, dz = eye.z - hitPoint.z;
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        look = hitPoint;
        if (length > 0.0f) {
            // The point is drawn back 2 units from the surface towards the eye, so that the room
            // lookup gets a place in front of it. At length 100 the factor is 0.02; at length 1 it
            // is 1, which is the eye itself and never beyond it.
            const float k = std::fmin(kLookBackOff, length) / length;
            look = {hitPoint.x + dx * k, hitPoint.y + dy * k, hitPoint.z + dz * k};
        }
    }
    GameEntity* found = game.FindRoomAt(look);
    if (found && SameRoom(found, room)) {
        // These coordinates are no real place; Draw asks MarkerCentred before it projects marker_.
        marker_ = {1e8f, 1e8f, 1e8f};
        Show();
        UIIndicator::Update();
    }
}

void UITargetObjectIndicator::Draw() {
    if (!IsVisible()) return;
    HudGame& game = TheHudGame();
    if (MarkerCentred()) {
        // Half the frame is taken off so that its middle sits at the screen's: width 640 and frame
        // 32 give x = 304.
        const plat::Point at{Half(game.ScreenWidth()) - Half(frameWidth_), Half(game.ScreenHeight()) - Half(frameHeight_)};
        SetPosition(&at);
        UIIndicator::Draw();
        return;
    }
    if (DistanceSq(Root().PlayerEyePoint(), marker_) < kNearSq) return;
    GVector v;
    // Points at or behind the camera plane are rejected before the division by v.z below.
    if (!game.ToCameraSpace(marker_, v) || v.z <= 0.0f) return;
    const HudGame::ScreenProjection p = game.CameraProjection();
    const plat::Point at = Truncated(p.centreX + v.x * p.scaleX / v.z, p.centreY - v.y * p.scaleY / v.z);
    SetPosition(&at);
    DrawFrameAt(at);
    if (font_) DrawText(at);
}

void UITargetCharacterIndicator::Update() {
    Hide();
    AITeamStatusService* status = TheAITeamStatus();
    if (!status) return;
    const int32_t u = ChooseTeam(*status, team_);
    GameEntity* c = u < 0 ? nullptr : status->GetCharacter(u);
    if (!c) return;
    GVector hitPoint, normal;
    GameEntity* hit = nullptr;
    // A wall between the eye and the character hides the marks.
    if (TheHudGame().TraceHit(Root().PlayerEyePoint(), c->GetPos(), kSightMask, &Root().Player(), hitPoint, normal,
                              hit) &&
        hit != c)
        return;
    // Replaced only when the character is in sight, so target_ has meaning only while the
    // indicator is visible.
    target_ = c;
    Show();
    UIIndicator::Update();
}

void UITargetCharacterIndicator::Draw() {
    if (!IsVisible() || !target_) return;
    const actor* a = AsActor(target_);
    if (!a) return;
    HudGame& game = TheHudGame();
    const GBounds b = a->GetBounds();
    const GVector eye = Root().PlayerEyePoint();
    const HudGame::ScreenProjection p = game.CameraProjection();
    Projected corners[8];
    bool usable[8];
    for (int32_t i = 0; i < 8; ++i) {
        // The three bits of i choose the maximum or minimum on each axis: i = 5 takes max x, min y
        // and max z.
        const GVector w{(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
        GVector v;
        if (!game.ToCameraSpace(w, v)) return;
        // Usability is kept per corner, so a character partly too close or behind the camera can
        // still show its other marks.
        usable[i] = v.z > 0.0f && DistanceSq(eye, w) >= kNearSq;
        corners[i] = Project(p, v);
    }
    // Top left: the smallest x + y; top right: the largest x - y; bottom left: the largest y - x;
    // bottom right: the largest x + y. The first corner wins a tie.
    int32_t tl = 0, tr = 0, bl = 0, br = 0;
    // For screen corners spanning x 100 to 200 and y 50 to 150, top left has the smallest sum,
    // 150, and bottom right the largest, 350. Unusable corners take part too; if one is picked,
    // its mark is skipped below.
    for (int32_t i = 1; i < 8; ++i) {
        const Projected& c = corners[i];
        if (c.x + c.y < corners[tl].x + corners[tl].y) tl = i;
        if (c.x - c.y > corners[tr].x - corners[tr].y) tr = i;
        if (c.y - c.x > corners[bl].y - corners[bl].x) bl = i;
        if (c.x + c.y > corners[br].x + corners[br].y) br = i;
    }
    // Each pair is a corner and the frame drawn at it.
    const int32_t picks[4][2] = {{tl, 2}, {tr, 3}, {bl, 0}, {br, 1}};
    for (const auto& pick : picks) {
        const int32_t i = pick[0];
        if (!usable[i] || corners[i].depth <= 0.0f) continue;
        // With too few frames the current one stays, so the mark is still drawn.
        if (pick[1] < frameCount_) currentFrame_ = pick[1];
        const plat::Point at = Truncated(corners[i].x, corners[i].y);
        SetPosition(&at);
        DrawFrameAt(at);
        if (font_) DrawText(at);
    }
}
