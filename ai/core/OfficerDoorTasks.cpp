// The officer's door tasks: walking to a door and opening it (or finding it
// locked), picking the lock, the breaching round, the C2 charge blown from
// the hold point, and the optical wand with its report. Each worker enters its
// command state and carries the task one step further on every call.
#include "ai/core/OfficerDoorTasks.h"

#include "ai/core/AICharacter.h"
#include "ai/core/AITeam.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/DoorLockMarker.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/PathPoint.h"
#include "game/app/GameQueries.h"
#include "game/characters/Char.h"
#include "game/characters/CharBody.h"
#include "game/characters/CharItem.h"
#include "game/characters/CharSpine.h"
#include "game/characters/TacticalItems.h"
#include "game/characters/DoorView.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/GameEntity.h"

namespace {

// The delayed door reports, answered by the speech timer's wait.
constexpr uint32_t kReportExtOpen = 1000;
// RunOpenDoor picks between the Ext and Int codes by whether the team's entry lies outdoors.
constexpr uint32_t kReportIntOpen = 1001;
constexpr uint32_t kReportExtLocked = 1002;
constexpr uint32_t kReportIntLocked = 1003;
constexpr float kReportDelay = 1.0f;
// The "semtex" item's state byte once the charge is placed.
constexpr int32_t kChargePlaced = 100;
// mCharType of a civilian; the wand counts every other non-suspect as a hostage.
constexpr uint8_t kCivilianType = 2;

uint64_t Sq(int64_t v) {
    // Multiplied in 64 bits, since a doubled tuning distance may not fit its square in 32: 70000
    // squared is 4,900,000,000.
    return static_cast<uint64_t>(v * v);
}

// From an unset position every distance is 0.
uint32_t PathDistanceSq(const GridPoint& from, const GridPoint& to) {
    // A distance of 0 passes every "near enough" test, so an officer without a position acts on
    // the spot instead of walking.
    if (!from.IsSet()) return 0;
    // UpdateDistanceSq writes its result into its first argument, so it works on a copy and the
    // caller's point stays as it was.
    GridPoint a = from;
    return UpdateDistanceSq(a, to);
}

uint32_t PlainDistanceSq(const GridPoint& from, const GridPoint& to) {
    if (!from.IsSet()) return 0;
    GridPoint a = from;
    return UpdateDistanceSqPlain(a, to);
}

// Without a door the returned point stays unset.
GridPoint DoorPointOf(const GameEntity* door) {
    GridPoint p;
    if (door) WorldToGrid(door->GetPos(), p);
    return p;
}

GridPoint LatchPointOf(const DoorView& view) {
    GridPoint p;
    WorldToGrid(view.GetLatchPos(), p);
    return p;
}

bool IsOpenOrSwinging(uint8_t s) {
    // A door in one of these states needs no use by the officer. Any other state, a closing one
    // included, does not count as open.
    return s == kDoorOpen || s == kDoorOpening || s == kDoorOpeningFast;
}

void FinishTeamItem(uint8_t team, int32_t action) {
    AITeam* t = FindAITeam(team);
    // The action is compared first, so an officer who finishes late cannot end a different order
    // that the team has received since.
    if (t && t->action == action) t->FinishItemAction();
}

void FinishTeamOpening(uint8_t team) {
    AITeam* t = FindAITeam(team);
    // Opening covers two team actions, and either of them may be current when the officer is done.
    if (t && (t->action == kActOpen || t->action == kActOpening)) t->FinishItemAction();
}

} // namespace

bool AIOfficer::IsFollowingPath() const {
    return mover.HasReadyPath();
}

uint8_t AIOfficer::TaskHurry() const {
    const AI_Entity* manager = TheAIManager();
    // The rule for one officer's task: always hurry outside team games, otherwise only if a
    // manager exists and marks this side as dynamic.
    if (!IsTeamGameType()) return 1;
    return manager && manager->sideDynamic[Side()] ? 1 : 0;
}

bool AIOfficer::IsAimSettledWithin(float radians) const {
    // Without a character the aim never counts as settled, so a caller that waits for it goes on
    // waiting.
    return character && character->Body().Spine().IsOnTarget(radians) != 0;
}

void AIOfficer::PostDelayedReport(uint32_t code, float now) {
    EntityMessage message;
    AI_Entity* manager = TheAIManager();
    EntityMessage::Create(message, manager, manager);
    // The argument names the wait the answer ends, as the manager reads it.
    message.argument = message.serial;
    // The wait begins under the serial that the message carries, and before the message is posted,
    // so the answer can be matched to it.
    speechTimer.BeginWait(now, message.serial);
    PostEntityMessage(message, code, kReportDelay);
}

bool AIOfficer::IsTeamEntryOutdoors() const {
    AITeam* t = FindAITeam(team);
    // An officer without a team counts as indoors and uses the interior reports.
    return t && t->IsEntryOutdoors();
}

// Within twice MaxReachDistance the first step of RunOpenDoor is taken at once. From further away
// the officer is sent to a stand point, and RunOpenDoor follows on later turns. With a reach of 30
// the limit is 60, compared as 3600.
void AIOfficer::StartOpenDoor(const EntityHandle& door, float now, uint8_t newTeam) {
    const GridPoint d = DoorPointOf(door.GetServerEntity());
    const int64_t reach = 2 * gAITuning.MaxReachDistance;
    if (PathDistanceSq(position, d) <= Sq(reach)) {
        SetCommandState(CmdState::MovingToOpen, newTeam);
        waitEntity.CopyFrom(door);
        RunOpenDoor(now);
        return;
    }
    GridPoint stand;
    if (gCubeCellMap) gCubeCellMap->FindStandPoint(position, d, stand, static_cast<int32_t>(reach), false, true, true,
                                                   commandPoint);
    // If no stand point is found, the officer heads for the door itself.
    if (!stand.IsSet()) stand = d;
    const PathPointArray none(0);
    GridPoint unset;
    MoveTo(stand, now, d, d, unset, mover.crouch, TaskHurry(), none);
    SetCommandState(CmdState::MovingToOpen, newTeam);
    waitEntity.CopyFrom(door);
}

void AIOfficer::RunOpenDoor(float now) {
    GameEntity* e = waitEntity.GetServerEntity();
    DoorView* view = e && e->IsKindOf("door") ? AsDoorView(e) : nullptr;
    if (!view) {
        // The entity is gone or is not a door, so the task ends without a report.
        SetCommandState(CmdState::InPosition, team);
        ReissueMove(GridPoint(holdPoint), now);
        return;
    }
    const GridPoint d = DoorPointOf(e);
    const uint64_t clearance = Sq(2 * gAITuning.CharacterClearance);
    // Walking on needs all three: still far away, a path to follow, and a door not yet opening. If
    // the path is lost, the officer stops and tries the door from where it is.
    if (PlainDistanceSq(position, d) >= clearance && IsFollowingPath() && !IsOpenOrSwinging(view->GetDoorState()))
        return;
    StopMove(now, false);
    // Someone else has opened the door in the meantime; using it now could shut it again.
    if (IsOpenOrSwinging(view->GetDoorState())) {
        SetCommandState(CmdState::InPosition, team);
        ReissueMove(GridPoint(holdPoint), now);
        return;
    }
    AITeam* t = FindAITeam(team);
    // With a bang or gas ordered, the door stays shut until the throw is prepared. The state is
    // left unchanged, so the question is asked again on the next turn.
    if (t && (t->bang || t->gas) && !t->PrepareThrow(1)) return;
    const bool outdoors = IsTeamEntryOutdoors();
    EntityHandle handle;
    handle.CopyFrom(waitEntity);
    if (OpenDoor(handle, now)) {
        // WaitForDoor takes over from here and watches the door until it is no longer shut.
        if (commandState != CmdState::OpeningDoor) commandState = CmdState::OpeningDoor;
        PostDelayedReport(outdoors ? kReportExtOpen : kReportIntOpen, now);
    } else {
        // A failed use is taken as a locked door: it is marked as such, the officer goes in
        // position and the team's opening is called off.
        MarkDoorKnownLocked(*e);
        SetCommandState(CmdState::InPosition, team);
        ReissueMove(GridPoint(holdPoint), now);
        TeamCancelOpening(team);
        PostDelayedReport(outdoors ? kReportExtLocked : kReportIntLocked, now);
    }
    // Reached after both outcomes, so the team's action does not stay open when the door turned
    // out to be locked.
    FinishTeamOpening(team);
}

// Runs in steps over several calls: approach the latch, wait for the path to end, use the toolkit,
// and go back once the door is no longer both shut and locked. taskStarted tells whether the
// approach has been ordered.
void AIOfficer::RunPickLock(GameEntity* door, float now, uint8_t newTeam) {
    DoorView* view = AsDoorView(door);
    if (!door || !view) {
        SetCommandState(CmdState::Wait, newTeam);
        return;
    }
    taskEntity.SetFromEntity(door);
    const GridPoint latch = LatchPointOf(*view);
    commandPoint = latch;
    SetCommandState(CmdState::Picking, newTeam);
    // Both parts are needed: a door that someone opens during the work ends the task just as a
    // picked lock does.
    const bool locked = view->GetDoorState() == kDoorShut && view->IsLocked();
    // Also used to start over when the officer has arrived but its aim finds nothing to use. The
    // toolkit call passes 0 here and 1 only once the officer is in place.
    const auto approach = [&] {
        GridPoint stand;
        if (gCubeCellMap)
            gCubeCellMap->FindStandPoint(position, latch, stand, gAITuning.CharacterClearance, true, true, true,
                                         latch);
        if (!stand.IsSet()) stand = latch;
        const PathPointArray none(0);
        GridPoint unset;
        MoveTo(stand, now, latch, unset, unset, 0, TaskHurry(), none);
        taskStarted = 1;
        UseToolkit(taskEntity, latch, 0);
    };
    if (!taskStarted) return approach();
    const bool onPath = IsFollowingPath();
    if (!onPath && character && character->CheckUseTargetAtAim() == 0 && locked) return approach();
    if (onPath) return;
    if (locked) {
        // Asked only while useNow is clear, so work already under way is not ordered again on
        // every turn.
        if (!useNow) UseToolkit(taskEntity, latch, 1);
        return;
    }
    // Assigned directly because SetCommandState would replace holdPoint with the spot at the door;
    // the move below then leads back to the earlier place.
    commandState = CmdState::InPosition;
    ReissueMove(GridPoint(holdPoint), now);
    taskStarted = 0;
    Say(now, IsTeamEntryOutdoors() ? "STK_EXT_DOROPEN" : "STK_INT_DOROPEN", 0, nullptr, nullptr, 2);
    FinishTeamOpening(team);
}

// The first call orders a firing position. Later calls wait for a clear line, a settled aim and
// the end of the path, in that order, then fire at a shut door or finish at an open one.
void AIOfficer::RunBreach(GameEntity* door, float now, uint8_t newTeam) {
    SetCommandState(CmdState::Breach, newTeam);
    if (character) character->PostAimEvent(1, 1.0f);
    DoorView* view = AsDoorView(door);
    // Without a door view the point from an earlier call stays in use.
    if (view) commandPoint = LatchPointOf(*view);
    taskEntity.Clear();
    if (door) taskEntity.SetFromEntity(door);
    if (taskStarted) {
        LineModes modes;
        modes.door = true, modes.character = true;
        if (CheckLineOfFireToPoint(GridPoint(commandPoint), modes)) {
            // 0.01 radians is about 0.57 degrees, or roughly 5 units of error at a distance of
            // 500.
            if (!IsAimSettledWithin(0.01f)) return;
            if (IsFollowingPath()) return;
            const uint8_t s = view ? view->GetDoorState() : 0;
            AITeam* t = FindAITeam(team);
            // The team is asked to prepare the throw only when the door is shut and the shot is
            // otherwise ready. Without a team the officer fires at once.
            if (s == kDoorShut && (!t || t->PrepareThrow(0))) {
                UseBreachingRound(door, 1);
                return;
            }
            if (s == kDoorOpen) {
                taskStarted = 0;
                ReturnToPosition(now);
                FinishTeamItem(team, kActDeploySlug);
            }
            // The door is neither shut nor open, or the throw is not ready; the officer holds its
            // aim and looks again on the next call.
            return;
        }
        // The line is blocked but the officer is still walking, so it may yet clear. Once the path
        // ends with the line still blocked, a new position is looked for below.
        if (IsFollowingPath()) return;
    }
    UseBreachingRound(door, 0);
    MoveToThrowPosition(GridPoint(commandPoint), now, 1, 1, 0, 0, 0);
    taskStarted = 1;
}

void AIOfficer::RunC2(GameEntity* door, float now, uint8_t newTeam) {
    DoorView* view = AsDoorView(door);
    // Checked before either stage, so a door that is fully open ends the task whether or not the
    // charge has been placed.
    if (view && view->GetDoorState() == kDoorOpen) {
        SetCommandState(CmdState::InPosition, newTeam);
        ReissueMove(GridPoint(holdPoint), now);
        taskStarted = 0;
        return;
    }
    if (commandState == CmdState::ReadyToBlow) {
        // In this stage taskStarted has a second meaning: the walk back to the hold point has been
        // ordered. The charge is set off only after that path has ended.
        if (!taskStarted) {
            ReissueMove(GridPoint(holdPoint), now);
            taskStarted = 1;
        } else if (!IsFollowingPath()) {
            ResumeSemtex();
            commandState = CmdState::InPosition;
            ReissueMove(GridPoint(holdPoint), now);
            taskStarted = 0;
            FinishTeamItem(team, kActDeployC2);
        }
        return;
    }
    SetCommandState(CmdState::C2, newTeam);
    const GridPoint d = DoorPointOf(door);
    commandPoint = d;
    // Not started, or still too far from the door: both fall through to the approach below, which
    // picks a stand point and orders the move again.
    if (taskStarted && PlainDistanceSq(position, d) <= Sq(gAITuning.CharacterProximity)) {
        if (IsFollowingPath()) return;
        if (!useNow) {
            UseSemtex(door, 1);
            return;
        }
        // Asked without the inventory's fatal error: a modded officer may carry no charge at all.
        const int32_t chargeIndex = character ? character->Inventory().IndexOfItem("semtex") : -1;
        const CharItem* charge = chargeIndex >= 0 ? character->Inventory().GetItem(chargeIndex) : nullptr;
        // The charge counts as placed only at exactly this value; until then the officer stays in
        // C2 and checks on each call.
        if (charge && charge->GetUseProgress() == kChargePlaced) {
            UseSemtex(door, 0);
            SetCommandState(CmdState::ReadyToBlow, newTeam);
            // Cleared so that the ReadyToBlow stage begins with its own first step, the walk back.
            taskStarted = 0;
        }
        return;
    }
    GridPoint stand;
    if (gCubeCellMap)
        gCubeCellMap->FindStandPoint(position, d, stand, gAITuning.CharacterClearance, true, true, false, d);
    if (!stand.IsSet()) stand = d;
    taskEntity.Clear();
    if (door) taskEntity.SetFromEntity(door);
    const PathPointArray none(0);
    GridPoint unset;
    MoveTo(stand, now, d, unset, unset, 0, TaskHurry(), none);
    taskStarted = 1;
    UseSemtex(door, 0);
}

void AIOfficer::RunOptiwand(const GridPoint& point, const GridPoint& door, float now, uint8_t newTeam,
                            uint8_t nearStand) {
    // UpdateCommandState passes the officer's own commandPoint and commandDoorPoint by reference,
    // so both are copied before the members are written.
    const GridPoint p = point, q = door;
    commandPoint = p;
    commandDoorPoint = q;
    wandNear = nearStand;
    SetCommandState(CmdState::Optiwand, newTeam);
    if (!taskStarted) {
        GridPoint stand;
        // The stand point is found around the door, but the officer looks at the wand's point,
        // crouched.
        const int32_t distance = nearStand ? gAITuning.CharacterProximity : gAITuning.CharacterClearance;
        if (gCubeCellMap) gCubeCellMap->FindStandPoint(position, q, stand, distance, true, false, true, p);
        if (!stand.IsSet()) stand = q;
        const PathPointArray none(0);
        GridPoint unset;
        MoveTo(stand, now, p, unset, unset, 1, TaskHurry(), none);
        taskStarted = 1;
        UseOptiwand(p, 0);
        return;
    }
    if (IsFollowingPath()) return;
    // The view is reported only when the item action has ended and no speech wait is running, so
    // the report does not cut into another line.
    if (itemActionState == 0 && speechTimer.IsOver(now)) {
        commandState = CmdState::InPosition;
        ReissueMove(GridPoint(holdPoint), now);
        taskStarted = 0;
        ReportMirrorView(now, p);
        FinishTeamItem(team, kActMirroring);
        return;
    }
    if (!useNow) UseOptiwand(p, 1);
}

// Picks one line from the four counts. Armed suspects come first, and unarmed ones are left out as
// soon as one armed is seen: 1 armed, 2 unarmed and 1 civilian give MIRROR_CIVI_THR.
const char* MirrorLine(int32_t armed, int32_t unarmed, int32_t hostages, int32_t civilians) {
    // Hostages "count as more than one" when there are two, or one beside a civilian.
    const bool hostMany = hostages >= 2 || (hostages == 1 && civilians >= 1);
    if (armed >= 1) {
        const bool many = armed >= 2;
        if (hostages == 0) {
            if (civilians == 0) return many ? "MIRROR_THR_+1" : "MIRROR_THR_WEAP";
            if (civilians == 1) return many ? "MIRROR_C_T_++" : "MIRROR_CIVI_THR";
            return many ? "MIRROR_C_T_++" : "MIRROR_C_T_+";
        }
        if (!hostMany) return many ? "MIRROR_C_T_++" : "MIRROR_HOST_THR";
        return many ? "MIRROR_H_T_++" : "MIRROR_H_T_+";
    }
    // The number of unarmed suspects makes no difference here, and a hostage takes precedence over
    // civilians.
    if (unarmed >= 1) {
        if (hostages >= 1) return "MIRROR_HOST_SUS";
        return civilians >= 1 ? "MIRROR_CIV_SUS" : "MIRROR_SUS";
    }
    if (hostages == 0) {
        if (civilians == 0) return "MIRROR_CLEAR";
        return civilians == 1 ? "MIRROR_CIVI" : "MIRROR_CIVI_+1";
    }
    // No suspects and at least one hostage: one alone gives MIRROR_HOST, one beside a civilian
    // MIRROR_HOST_+1.
    return hostMany ? "MIRROR_HOST_+1" : "MIRROR_HOST";
}

bool AIOfficer::ReportMirrorView(float now, const GridPoint& wandPoint) {
    int32_t armed = 0, unarmed = 0, hostages = 0, civilians = 0;
    AI_Entity* manager = TheAIManager();
    LineEnd from;
    // The lines start at the wand's point, not at the officer, so people hidden from the officer
    // can be counted.
    from.point = wandPoint;
    const auto inView = [&](AICharacter& c) {
        if (!c.character || !c.IsPresent()) return false;
        const int32_t condition = c.Condition();
        // Only people standing or complying are counted; those in other conditions are left out of
        // the report.
        if (condition != kCharStanding && condition != kCharComplying) return false;
        LineEnd to;
        to.point = c.position, to.cell = c.cell, to.character = c.character, to.crouch = c.mover.crouch != 0;
        GridPoint aim;
        return TraceToCharacter(from, to, aim, LineModes{}, nullptr);
    };
    if (manager) {
        for (int i = 0; i < manager->suspectCount; ++i) {
            AISuspect& s = manager->suspects[i];
            // This also rules out a null character, which the count below relies on when it asks
            // for the current gun.
            if (!inView(s)) continue;
            (s.character->Inventory().GetCurrentGun() ? armed : unarmed) += 1;
        }
        for (int i = 0; i < manager->civilianCount; ++i) {
            AICivilian& c = manager->civilians[i];
            if (!inView(c)) continue;
            (c.character->mCharType.value == kCivilianType ? civilians : hostages) += 1;
        }
    }
    // Spoken even when nobody was seen or there is no manager; all counts are then 0 and the line
    // is MIRROR_CLEAR.
    Say(now, MirrorLine(armed, unarmed, hostages, civilians), 0, nullptr, nullptr, 2);
    return armed + unarmed + hostages + civilians > 0;
}
