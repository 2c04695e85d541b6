/*
 * Steps one officer team through its current action. When an update is due, Update runs the step
 * for that action, which either keeps waiting or moves the team on through SetTeamAction, and that
 * makes the next update due at once. Door actions chain this way, from reaching the door to
 * opening it, while the target, the banger and the item user stay in the team between updates.
 * AfterUpdate then notes where the team stands and, under a leader who is not a player, replaces
 * an action without progress by covering the exits.
 */
#include "ai/team/OfficerTeam.h"

#include <cstdio>
#include <cstdlib>

#include "ai/core/AISender.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/team/TeamSupport.h"
#include "engine/DebugPrint.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/RoomView.h"
#include "game/data/Random.h"
#include "game/entity/EntityLookup.h"
#include "game/level/Door.h"

using namespace teamai;

namespace {

std::unique_ptr<AITeam> MakeOfficerTeam(int32_t number) {
    return std::make_unique<OfficerTeam>(number);
}

// Every program that links the teams gets them.
const bool gInstalled = (InstallOfficerTeams(), true);

// By action number; null where the action has no name of its own.
const char* const kActionNames[] = {
    "None",        "Move To Clear",    "Clear",         "Clearing",         "Follow",
    "Move",        "Move To Open",     "Move To Cover", "Open",             "Opening",
    "Open To Clear", "Opening To Clear", "Cover Exits", "Looking",          "Banging",
    "In Position", "Move to Position", "Pieing",        "Moving to Pie",    nullptr,
    nullptr,       nullptr,            nullptr,         nullptr,            nullptr,
    nullptr,       nullptr,            "Securing Weapons",
};
constexpr int kNamedActions = sizeof kActionNames / sizeof kActionNames[0];

constexpr uint8_t kStateBangRoomAt = 17;
constexpr uint8_t kStateOptiwandAt = 25;
constexpr float kStallSeconds = 10.0f;

} // namespace

void InstallOfficerTeams() {
    SetAITeamFactory(&MakeOfficerTeam);
}

// With 19, a null entry inside the table, or 40, past its end, the text becomes "Unknown 19" or
// "Unknown 40". A null buffer or a zero size writes nothing.
void OfficerTeam::FormatActionName(int32_t a, char* out, size_t size) {
    if (!out || size == 0) return;
    const char* name = a >= 0 && a < kNamedActions ? kActionNames[a] : nullptr;
    if (name)
        std::snprintf(out, size, "%s", name);
    else
        std::snprintf(out, size, "Unknown %d", static_cast<int>(a));
}

// Setting the action that already runs just moves the due time; the stall time stays as it was, so
// a step may set its own action again on each update without hiding a stall.
void OfficerTeam::SetTeamAction(int32_t newAction, float time) {
    nextUpdateTime = time;
    if (newAction == action) return;
    action = newAction;
    // A new action starts the stall watch afresh: the members had no turn yet to show progress.
    stallTime = time;
    if (newAction != kActNone) {
        for (int32_t s = 0; s < kTeamSeats; ++s) {
            AIOfficer* m = Member(s);
            if (!m) continue;
            m->SetCommandState(m->commandState, static_cast<uint8_t>(Number()));
            if (newAction == kActRestrain) continue;
            // A character the member was dealing with is let go unless the new order is about it.
            AICharacter* aimed = m->actionTarget;
            if (aimed && aimed != targetBrain) aimed->disturbed = 0, aimed->compliedSaid = 0;
        }
    }
    LogActionChange();
}

void OfficerTeam::LogActionChange() {
    char name[32];
    FormatActionName(action, name, sizeof name);
    DebugPrint("Team %d changed to action %s", static_cast<int>(Number()), name);
}

void OfficerTeam::Update(float now) {
    if (nextUpdateTime > now || MemberCount() < 1) return;
    lastUpdateTime = now;
    switch (action) {
    case kActMoveToClear:
    case kActMove:
    case kActMoveToOpen:
    case kActMoveToPosition:
        if (AllInPlace()) {
            const int32_t next = action == kActMoveToClear  ? kActOpenToClear
                                 : action == kActMoveToPosition ? kActInPosition
                                 : action == kActMoveToOpen     ? kActOpen
                                                                : kActNone;
            SetTeamAction(next, now);
        }
        break;
    case kActClear: StartClearing(now); break;
    case kActClearing: UpdateClearing(now); break;
    case kActFollow: UpdateFollow(now); break;
    case kActOpen:
    case kActOpenToClear: OpenDoor(now); break;
    case kActOpening:
    case kActOpeningToClear: UpdateOpening(now); break;
    case kActCoverExits:
        // GameRand() % 10 is 0 on about one update in ten; BeginCleared then stops the members and
        // hands out the cover order again.
        if (GameRand() % 10 == 0) BeginCleared(now);
        break;
    case kActBanging: UpdateBanging(now); break;
    case kActInPosition: HoldStack(now); break;
    case kActPieing:
        if (IsPieDone()) StartClearing(now);
        break;
    // The moving steps call their own Begin method again with the stored target. It goes on to the
    // work itself once PlaceAtDoor returns false.
    case kActMovingToPie: BeginPie(targetCell, targetPoint, now); break;
    case kActMovingToBang: BeginBang(targetCell, targetPoint, now); break;
    case kActRestrain: PublishRestrain(); break;
    case kActSecureWeapons: SecureWeapons(targetCell, now); break;
    case kActMirroring: UpdateMirroring(now); break;
    case kActMovingToMirror: BeginMirror(targetCell, targetPoint, now); break;
    default: break;
    }
    AfterUpdate();
}

// bangTime is renewed while the AI banger is in the bang-room state, so the wait counts from the
// last update that saw him there. If that was at 50.0, the team goes on after 50.3 with a bang
// alone and after 52.3 with gas.
void OfficerTeam::UpdateBanging(float now) {
    if (banger >= 0) {
        AIOfficer* b = Member(banger);
        // A player throws when he likes: the team waits for the next order.
        if (!b || !b->character || !b->IsAIDriven()) return;
        if (b->commandState == kStateBangRoomAt) {
            bangTime = now;
            return;
        }
    }
    const float wait = 0.3f + (gas ? 2.0f : 0.0f);
    if ((bang || gas) && !(bangTime + wait < now)) return;
    if (IsTeamGameType() && !SideDynamic(*this))
        BeginPie(targetCell, targetPoint, now);
    else
        StartClearing(now);
}

// The stack waits until the team is settled and the target door has mSemtexPlaced set with an
// mState of 1. A target that is not a door casts to null, which also means waiting.
void OfficerTeam::HoldStack(float now) {
    PlaceAtDoor(targetCell, targetPoint, now);
    if (!settled) return;
    auto* d = dynamic_cast<door*>(GetTargetDoor());
    if (!d || !d->mSemtexPlaced.value || d->mState.value != 1) return;
    ChooseItemUsers(entryPoint, targetPoint, 0, 6);
    if (banger >= 0) BeginBang(targetCell, targetPoint, now);
}

void OfficerTeam::PublishRestrain() {
    if (!targetBrain || !targetBrain->character) return;
    const int32_t c = targetBrain->Condition();
    if (c == kCharSecured || c == kCharDowned || c == kCharDead) return;
    AI_Entity* manager = TheAIManager();
    if (!manager || !manager->status) return;
    EntityHandle who;
    who.SetFromEntity(targetBrain->character);
    manager->status->SetTeamCommand(World(targetBrain->position), 27, who, static_cast<int8_t>(Number()), 1);
}

// The item user leaving the wand state ends the look. The team goes back to its stack with no
// side, bang or gas kept; if PlaceAtDoor returns false it is in position at once, without waiting
// for AllInPlace.
void OfficerTeam::UpdateMirroring(float now) {
    if (itemUser >= 0) {
        AIOfficer* user = Member(itemUser);
        if (user && user->commandState == kStateOptiwandAt) return;
    }
    SetTeamAction(kActMoveToPosition, now);
    searchSide = 0;
    bang = gas = 0;
    announceReady = 1;
    if (!PlaceAtDoor(targetCell, targetPoint, now)) SetTeamAction(kActInPosition, now);
}

// The first free member in seat order gives the team's point, which PublishNone sends as the
// command's place and BeginEntry measures its item users from.
void OfficerTeam::AfterUpdate() {
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsFree(m)) continue;
        point.x = m->position.x, point.y = m->position.y, point.z = m->position.z;
        break;
    }
    if (LeaderIsPlayer(*this) || action == kActNone) return;
    const float t = Now();
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsFree(m)) continue;
        if (!m->IsAIDriven() || m->actedThisTurn) {
            stallTime = t;
            break;
        }
    }
    // With the last sign of progress at 100, the action still stands at 110 and is dropped at the
    // first update after that.
    if (stallTime + kStallSeconds < t) {
        FallBackToCoverExits();
        // Needed because SetTeamAction returns early when the team already covers the exits and
        // would leave the old time, so the fallback would run on each update.
        stallTime = t;
    }
}

// Clears what the last order left: items, target and refused item roles. The cell of the side's
// leader counts as cleared; its number is checked first because kNoCell or one past the count has
// no cell.
void OfficerTeam::ResetForNewOrder() {
    remindArmed = 1;
    bang = gas = 0;
    targetBrain = nullptr;
    const uint16_t leaderCell = AI_Entity::GetLeaderCell(SideIndex());
    if (leaderCell != kNoCell && gCubeCellMap && leaderCell < gCubeCellMap->cellCount)
        gCubeCellMap->GetCubeCell(leaderCell).MarkCleared(Camp(*this));
    for (int32_t s = 0; s < kTeamSeats; ++s)
        if (AIOfficer* m = Member(s); IsAvailable(m)) m->itemRoleRefused = 0;
}

namespace {
void PublishNone(const AITeam& team) {
    AI_Entity* manager = TheAIManager();
    if (!manager || !manager->status) return;
    manager->status->SetTeamCommand(World(team.point), 1, EntityHandle{}, static_cast<int8_t>(team.Number()), 1);
}
} // namespace

void OfficerTeam::FallBackToCoverExits() {
    SetTeamAction(kActCoverExits, Now());
    PublishNone(*this);
}

// Outside the range from kActDeployBang to kActSecureWeapons the team has some other action, which
// is left running.
void OfficerTeam::FinishItemAction() {
    PublishNone(*this);
    if (action >= kActDeployBang && action <= kActSecureWeapons) SetTeamAction(kActCoverExits, Now());
}

bool OfficerTeam::AnyMemberKnows(int32_t characterKind, uint8_t now) {
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (IsFree(m) && m->vision.CountSeen(characterKind, now) > 0) return true;
    }
    return false;
}

// Each free member offers his own nearest; offers at squared distances 900 and 400 give the
// second. On equal distances the earlier seat wins.
AICharacter* OfficerTeam::FindNearestKnown(int32_t characterKind) {
    AICharacter* best = nullptr;
    uint32_t bestDistance = 0;
    for (int32_t s = 0; s < kTeamSeats; ++s) {
        AIOfficer* m = Member(s);
        if (!IsFree(m)) continue;
        AICharacter* named = m->vision.FindNearest(*m, m->position, characterKind);
        if (!named) continue;
        GridPoint from = m->position;
        const uint32_t d = UpdateDistanceSq(from, named->position);
        if (!best || d < bestDistance) best = named, bestDistance = d;
    }
    return best;
}

bool OfficerTeam::IsEntryOutdoors() {
    GameEntity* cellEntity = entryPoint.IsSet() ? FindCellEntityAt(World(entryPoint)) : nullptr;
    const auto* room = dynamic_cast<const RoomView*>(cellEntity);
    return room && room->IsOutside();
}
