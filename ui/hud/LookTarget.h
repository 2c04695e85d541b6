#pragma once
// What the player looks at, for the command menu: the character under the
// crosshair, a shut door or a trigger in view, the room the eye is in and the
// first other room along the view; then, for each order a menu page offers,
// whether it can be given and what it would be about.
#include <cstdint>
#include <vector>

#include "ai/core/TeamOrder.h"
#include "engine/math/GVector.h"

class GameEntity;
class AITeamStatusService;
class LookWorld;

struct LookInfo {
    GVector eye{0, 0, 0};
    float heading = 0.0f;
    float pitch = 0.0f;
    int32_t red = 1;
    int32_t blue = 1;
    // 1 when the player's role is 5 or more.
    int32_t side = 0;
    // 1 when the player's mAIFriendly is 1.
    int32_t friendly = 0;
    // Results: the character under the crosshair holds an item, or holds none.
    int32_t armed = 0;
    int32_t unarmed = 0;
    // The player stands outdoors and looks into a room indoors.
    int32_t outsideIn = 0;
};

struct LookResult {
    GameEntity* officer = nullptr;
    GameEntity* suspect = nullptr;
    GameEntity* hostage = nullptr;
    GameEntity* civilian = nullptr;
    GameEntity* nextRoom = nullptr;
    GameEntity* eyeRoom = nullptr;
    GameEntity* trigger = nullptr;
    // A shut door in view.
    GameEntity* door = nullptr;
    GVector eyePoint{0, 0, 0};
    GVector lookPoint{0, 0, 0};
    GVector targetPoint{0, 0, 0};
    GVector nextRoomPoint{0, 0, 0};
    // The character whose eyes the picker looked through.
    GameEntity* viewer = nullptr;
};

// The trace flags of the three traces along the view.
inline constexpr uint32_t kLookTraceFlags = 0x310088;
inline constexpr uint32_t kLookBehindTraceFlags = 0x210080;
inline constexpr uint32_t kLookWorldTraceFlags = 0x10080;
inline constexpr float kLookFarDistance = 12000.0f;
inline constexpr float kRoomMarchStep = 36.0f;

// Nothing without the AI status of the teams; otherwise finds the target for
// the viewer (the player, or the camera's officer while commanding through it)
// and evaluates every candidate.
void PickLookTarget(std::vector<TeamOrder>& candidates, LookInfo& info, GameEntity* viewer);
void FindLookTarget(LookResult& result, LookInfo& info, GameEntity* viewer, LookWorld& world);
void EvaluateCandidate(TeamOrder& candidate, const LookResult& result, int32_t red, int32_t blue, int32_t side,
                       int32_t friendly, LookWorld& world, AITeamStatusService& status);

// The unit direction of a view: (0, 0, 1) turned about X by the pitch, then about Y by
// the heading (RotateVectorX, RotateVectorY): (sin h cos p, -sin p, cos h cos p).
GVector ViewDirection(float heading, float pitch);
void PointAlongView(const GVector& origin, float heading, float pitch, float distance, GVector& out);
