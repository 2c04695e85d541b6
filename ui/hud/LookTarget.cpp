/*
 * Works out what the player looks at and which team orders fit it. PickLookTarget fetches the team
 * status and the world, has FindLookTarget fill one LookResult, then runs an Evaluator for each
 * candidate on that shared result. The Evaluator switches on the candidate's command, writes
 * target, door and point into the order and marks it available when it can be given. A refused
 * order simply returns early, so its target fields may already be filled.
 */
#include "ui/hud/LookTarget.h"

#include <cmath>

#include "ai/core/AITeamStatus.h"
#include "ai/core/CommandTypes.h"
#include "engine/EngineUtils.h"
#include "game/characters/ActorMath.h"
#include "game/entity/GameEntity.h"
#include "ui/hud/LookWorld.h"

namespace {

constexpr uint32_t kDoorNotPicked = 0x40;
// How far the looked-at room point may lie from the team's last point before DoorOrder takes it
// for another place.
constexpr float kTeamPointReach = 120.0f;
// The room march in FindLookTarget ends at a cell whose multiLevels has this value.
constexpr int32_t kMarchLevelsStop = 2;

// The values equal the character type numbers, and several tests compare LookCharFacts::type with
// them directly, so they can't be renumbered alone.
enum Kind : int32_t { kNone = 0, kOfficer = 1, kCivilian = 2, kSuspect = 3, kHostage = 4 };

// The trace's distance to the hit less 3, or the longest view without a hit.
float HitDistance(const TraceResult& hit, LookWorld& world) {
    // The trace keeps the squared distance, hence the root: a stored 10000 gives 100 - 3 = 97. The
    // no-hit test must use the stored value, before the root.
    if (hit.distance >= kTraceNoHit) return world.MaxViewDistance();
    return std::sqrt(hit.distance) - 3.0f;
}

// Names that are empty name nothing, so they never match.
bool SameName(const char* a, const char* b) {
    return a && b && a[0] && StrEqualNoCase(a, b);
}

// Two rooms are one when either names the other as its associated cell by base
// name, or both share one associated cell.
bool AssociatedByBase(const LookRoomFacts& a, const LookRoomFacts& b) {
    // Equal base names alone do not join two rooms; at least one associated cell has to be named.
    return SameName(a.baseName, b.associatedCell) || SameName(a.associatedCell, b.baseName) ||
           SameName(a.associatedCell, b.associatedCell);
}

// The same with the entity names, as the team's last room is compared.
bool MatchByName(const LookRoomFacts& a, const LookRoomFacts& b) {
    // Unlike AssociatedByBase, this also matches two rooms whose own names are equal.
    return SameName(a.name, b.name) || SameName(a.associatedCell, b.name) || SameName(a.name, b.associatedCell) ||
           SameName(a.associatedCell, b.associatedCell);
}

bool ClearedFor(const LookRoomFacts& room, bool friendly) {
    return friendly ? room.goodCleared : room.badCleared;
}

bool ShutAndPickable(const LookDoorFacts& door) {
    // State 1 is shut. The isDoor test comes first, so this can be asked about the facts of any
    // entity a trace hits.
    return door.isDoor && door.state == 1 && !(door.flags & kDoorNotPicked);
}

void SetTarget(TeamOrder& c, GameEntity* target, int32_t kind) {
    c.target.SetFromEntity(target);
    c.targetKind = kind;
}

// The looked-at suspect, else hostage, else civilian, with its kind.
GameEntity* LookedAtPerson(const LookResult& r, int32_t& kind) {
    // The comma sets kind before the pointer is returned, so the two agree, also for null with
    // kNone. Officers are not considered.
    if (r.suspect) return kind = kSuspect, r.suspect;
    if (r.hostage) return kind = kHostage, r.hostage;
    if (r.civilian) return kind = kCivilian, r.civilian;
    return kind = kNone, nullptr;
}

// An officer's type 1 falls to kNone, so an order can name an officer as target and still carry no
// kind.
int32_t KindOfType(int32_t charType) {
    switch (charType) {
    case 3: return kSuspect;
    case 4: return kHostage;
    case 2: return kCivilian;
    default: return kNone;
    }
}

bool RoleIn(int32_t role, int32_t first, int32_t last) {
    return role >= first && role <= last;
}

// Roles 1-4 of side 0 (6-9 of side 1) by team: the element, the red pair, the blue pair.
bool RoleOfTeam(int32_t role, int32_t team) {
    // Teams 3 and up belong to side 1. Team 4 gives base 5 and remainder 1, so roles 8 and 9, the
    // pair Cmd::Blue also tests on that side; remainder 2 takes all four roles.
    const int32_t base = team >= 3 ? 5 : 0;
    switch (team % 3) {
    case 0: return RoleIn(role, base + 1, base + 2);
    case 1: return RoleIn(role, base + 3, base + 4);
    default: return RoleIn(role, base + 1, base + 4);
    }
}

// The answer commands and the team commands they answer.
bool AnswerAvailable(int32_t command, int32_t teamCommand) {
    auto any = [&](std::initializer_list<int32_t> set) {
        for (int32_t c : set)
            if (c == teamCommand) return true;
        return false;
    };
    // The numbers are values of the team's current command as GetCommand returns it. One answer
    // can fit several: ClearCmd goes with 12 and with 32. A command without a case here is
    // refused.
    switch (command) {
    case Cmd::NoCmd: return any({1, 15, 16, 17});
    case Cmd::ClearCmd: return any({12, 32});
    case Cmd::BreachCmd: return any({10});
    case Cmd::BangCCmd: return any({9});
    case Cmd::BreachBangCmd: return any({8});
    case Cmd::BreachGasCmd: return any({11});
    case Cmd::GasCmd: return any({13, 33});
    case Cmd::FallInCmd: return any({19});
    case Cmd::CoverCmd: return any({18});
    case Cmd::DeployCmd: return any({20});
    case Cmd::DeployChemCmd: return any({21});
    case Cmd::DeployGasCmd: return any({24});
    case Cmd::DeployBangCmd: return any({23});
    case Cmd::DeployC2Cmd: return any({22});
    case Cmd::DeploySlugCmd: return any({25});
    case Cmd::RestrainCmd: return any({27});
    case Cmd::DisableCmd: return any({26});
    case Cmd::TryDoorCmd: return any({29});
    case Cmd::MirrorCmd: return any({31});
    case Cmd::PickLockCmd: return any({30});
    case Cmd::StackCmd: return any({28});
    default: return false;
    }
}

// Judges one order. It keeps references to the order, the look result and both services, so it
// must not outlive the call that supplies them, and it expects the order's results to be cleared
// before Run.
class Evaluator {
public:
    Evaluator(TeamOrder& c, const LookResult& r, int32_t team, int32_t side, int32_t friendly, LookWorld& w,
              AITeamStatusService& s)
        : c_(c), r_(r), team_(team), side_(side), friendly_(friendly != 0), w_(w), s_(s) {}

    void Run();

private:
    bool HasNextRoom() const { return r_.nextRoom && r_.nextRoom != r_.eyeRoom; }
    void Available() { c_.available = 1; }
    void OfficersOfSide(int32_t first, int32_t last);
    void DoorOrder();
    void StackClearOrder();
    void ClearedReport();
    void CharacterReport();
    void TeamMember();
    bool BlockingDoor(GameEntity* door) const;

    TeamOrder& c_;
    const LookResult& r_;
    int32_t team_, side_;
    bool friendly_;
    LookWorld& w_;
    AITeamStatusService& s_;
};

void Evaluator::OfficersOfSide(int32_t first, int32_t last) {
    // Side 1 shifts the roles by 5, so Cmd::Blue there tests roles 8 and 9. One officer in state 0
    // is enough, and the viewer is not left out as in TeamMember.
    const int32_t base = side_ ? 5 : 0;
    for (GameEntity* officer : w_.ClientOfficers()) {
        const LookCharFacts f = w_.CharFacts(*officer);
        if (f.type == kOfficer && f.state == 0 && RoleIn(f.role, base + first, base + last)) return Available();
    }
}

// A shut or closing door in the way of a look round the corner or a sided clear.
bool Evaluator::BlockingDoor(GameEntity* door) const {
    // No door means nothing is in the way.
    if (!door) return false;
    const int32_t state = w_.DoorFacts(*door).state;
    return state == 1 || state == 5 || state == 6;
}

void Evaluator::DoorOrder() {
    // These orders are about the door the team was last at, not the one in view, so without a
    // valid team there is nothing to offer.
    if (!s_.IsTeamValid(team_)) return;
    GameEntity* lastCell = s_.GetLastCell(team_);
    GameEntity* lastDoor = s_.GetLastDoor(team_);
    const GVector lastPoint = s_.GetLastPoint(team_);
    c_.target.SetFromEntity(lastCell);
    c_.door.SetFromEntity(lastDoor);
    c_.point = lastPoint;
    if (HasNextRoom()) {
        // If another room is in view, it must be the team's last cell and its point must be within
        // reach of the team's last point; otherwise the player is looking elsewhere. With no other
        // room in view, the team's last place stands.
        if (r_.nextRoom != lastCell || lastPoint.Distance(r_.nextRoomPoint) > kTeamPointReach) return;
    }
    // Mirror needs no door, but it is refused when the eye is already in the target cell or a shut
    // door blocks the view.
    if (c_.command == Cmd::Mirror) {
        if (lastCell && lastCell == r_.eyeRoom) return;
        if (BlockingDoor(lastDoor)) return;
        return Available();
    }
    if (!lastDoor) return;
    const LookDoorFacts door = w_.DoorFacts(*lastDoor);
    if (door.state != 1) return;
    const bool lockedKnown = door.knownLocked && door.locked;
    // PickLock needs a lock that is both locked and known to be; TryDoor needs the opposite. A
    // locked door not yet known to be locked gives lockedKnown false, so TryDoor is offered and
    // PickLock is not.
    if ((c_.command == Cmd::PickLock) == lockedKnown) Available();
}

void Evaluator::StackClearOrder() {
    GameEntity* cellTarget = nullptr;
    GameEntity* door = nullptr;
    // A room in view wins over the team's last one, so a valid team matters only when no other
    // room is seen.
    if (HasNextRoom()) {
        cellTarget = r_.nextRoom;
        door = r_.door;
        c_.target.SetFromEntity(r_.nextRoom);
        c_.door.SetFromEntity(r_.door);
        c_.point = r_.nextRoomPoint;
    } else if (s_.IsTeamValid(team_)) {
        cellTarget = s_.GetLastCell(team_);
        door = s_.GetLastDoor(team_);
        c_.target.SetFromEntity(cellTarget);
        c_.door.SetFromEntity(s_.GetLastDoor(team_));
        c_.point = s_.GetLastPoint(team_);
    } else {
        return;
    }
    // The room the eye is already in can't be the one to enter.
    if (cellTarget && cellTarget == r_.eyeRoom) return;
    if (BlockingDoor(door)) return;
    Available();
}

void Evaluator::ClearedReport() {
    // With no other room in view, the report is about the room the eye is in.
    GameEntity* target = HasNextRoom() ? r_.nextRoom : r_.eyeRoom;
    if (!target) return;
    c_.target.SetFromEntity(target);
    const LookRoomFacts room = w_.RoomFacts(*target);
    if (ClearedFor(room, friendly_)) return;
    const int32_t role = r_.viewer ? w_.CharFacts(*r_.viewer).role : -1;
    GameEntity* lastCell = s_.GetLastCell(team_);
    // Roles 0 and 5 lie outside the ranges in RoleOfTeam and may report any uncleared room. Other
    // roles may report just the team's last cell or a room tied to it by name, unless the team has
    // no last cell yet.
    if (role == 0 || role == 5 || !lastCell || lastCell == target || MatchByName(w_.RoomFacts(*lastCell), room)) Available();
}

void Evaluator::CharacterReport() {
    const int32_t command = c_.command;
    GameEntity* target = nullptr;
    int32_t kind = kNone;
    // An officer counts for Down and Evacuate only, and Contact accepts nobody but a hostage.
    // FindLookTarget fills at most one of the four people, so the order of the tests matters only
    // for a result filled in another way.
    if (r_.officer && (command == Cmd::Down || command == Cmd::Evacuate))
        target = r_.officer, kind = kOfficer;
    else if (r_.suspect && command != Cmd::Contact)
        target = r_.suspect, kind = kSuspect;
    else if (r_.hostage)
        target = r_.hostage, kind = kHostage;
    else if (r_.civilian && command != Cmd::Contact)
        target = r_.civilian, kind = kCivilian;
    if (!target) return;
    SetTarget(c_, target, kind);
    const LookCharFacts f = w_.CharFacts(*target);
    // A mark already set makes the report pointless. The three tests differ: someone marked down
    // can still be evacuated, but not reported down or neutralized again.
    if (command == Cmd::Down && (f.markedNeutralized || f.markedDown)) return;
    if (command == Cmd::Evacuate && (f.markedToEvac || f.markedNeutralized)) return;
    if (command == Cmd::Neutralized && (f.markedToEvac || f.markedNeutralized || f.markedDown)) return;
    Available();
}

void Evaluator::TeamMember() {
    const int32_t playerId = r_.viewer ? w_.CharFacts(*r_.viewer).charId : -1;
    for (GameEntity* officer : w_.ClientOfficers()) {
        const LookCharFacts f = w_.CharFacts(*officer);
        // The viewer is left out by character ID, so a team is offered only if someone else in it
        // is in state 0.
        if (f.type == kOfficer && f.state == 0 && f.charId != playerId && RoleOfTeam(f.role, team_))
            return Available();
    }
}

void Evaluator::Run() {
    const int32_t command = c_.command;
    int32_t kind = kNone;
    switch (command) {
    case Cmd::None:
    case Cmd::Report:
    case Cmd::Compromised:
    case Cmd::Complete:
    case Cmd::Leader:
    case Cmd::InPosition:
    case Cmd::AbortOrder:
    case Cmd::CustomDialog: return Available();
    case Cmd::All: return OfficersOfSide(1, 4);
    case Cmd::Red: return OfficersOfSide(1, 2);
    case Cmd::Blue: return OfficersOfSide(3, 4);
    case Cmd::Compliance: {
        GameEntity* target = LookedAtPerson(r_, kind);
        // With nobody in view, the side's leader targets are tried as suspect, hostage, then
        // civilian, and the first one found ends the loop. Compliance stays available even when no
        // target turns up.
        for (int32_t k : {kSuspect, kHostage, kCivilian}) {
            if (target) break;
            target = s_.GetLeaderTarget(side_, k);
            kind = target ? k : kNone;
        }
        if (target) {
            SetTarget(c_, target, kind);
            c_.targetFlag = w_.CharFacts(*target).isKid ? 1 : 0;
        }
        return Available();
    }
    case Cmd::BreachBang:
    case Cmd::BreachClear:
    case Cmd::BreachGasClear:
        // A breach needs a shut door with a room seen beyond it. The plain clears below need the
        // room without such a door, so one view never offers both.
        if (!HasNextRoom() || !r_.door) return;
        c_.target.SetFromEntity(r_.nextRoom);
        c_.door.SetFromEntity(r_.door);
        c_.point = r_.nextRoomPoint;
        return Available();
    case Cmd::BangClear:
    case Cmd::Clear:
    case Cmd::GasClear:
        if (!HasNextRoom() || r_.door) return;
        c_.target.SetFromEntity(r_.nextRoom);
        c_.point = r_.nextRoomPoint;
        return Available();
    case Cmd::Search:
    case Cmd::SearchLeft:
    case Cmd::SearchRight:
    case Cmd::SearchCont:
        if (r_.door) return;
        // Without another room in view, the search is about the eye's own room.
        if (HasNextRoom()) {
            c_.target.SetFromEntity(r_.nextRoom);
            c_.point = r_.nextRoomPoint;
        } else {
            c_.target.SetFromEntity(r_.eyeRoom);
            c_.point = r_.eyePoint;
        }
        return Available();
    case Cmd::Cover:
        c_.point = r_.targetPoint;
        // A person is optional here: the order stands on the point alone.
        if (GameEntity* person = LookedAtPerson(r_, kind)) SetTarget(c_, person, kind);
        return Available();
    case Cmd::FallIn: c_.point = r_.eyePoint; return Available();
    case Cmd::Deploy:
    case Cmd::DeployChem:
    case Cmd::DeployBang:
    case Cmd::DeployGas: c_.point = r_.targetPoint; return Available();
    case Cmd::DeployC2:
    case Cmd::DeploySlug:
        // Unlike the breach orders, this asks for no next room; the shut door is enough.
        if (!r_.door || w_.DoorFacts(*r_.door).state != 1) return;
        c_.target.SetFromEntity(r_.nextRoom);
        c_.door.SetFromEntity(r_.door);
        c_.point = r_.nextRoomPoint;
        return Available();
    case Cmd::Disable:
        if (!r_.trigger || !w_.TriggerTakesToolkit(*r_.trigger)) return;
        c_.target.SetFromEntity(r_.trigger);
        c_.point = r_.lookPoint;
        return Available();
    case Cmd::Restrain: {
        GameEntity* person = LookedAtPerson(r_, kind);
        if (!person) return;
        const int32_t state = w_.CharFacts(*person).state;
        // Only states 0 and 1 can be restrained, while Secured further down takes a person in any
        // state.
        if (state != 0 && state != 1) return;
        SetTarget(c_, person, kind);
        return Available();
    }
    case Cmd::Stack:
        // A door is not required, so stacking is also offered at an open way into the room.
        if (!HasNextRoom()) return;
        c_.target.SetFromEntity(r_.nextRoom);
        c_.door.SetFromEntity(r_.door);
        c_.point = r_.nextRoomPoint;
        return Available();
    case Cmd::TryDoor:
    case Cmd::PickLock:
    case Cmd::Mirror: return DoorOrder();
    case Cmd::StackClear:
    case Cmd::StackGasClear: return StackClearOrder();
    case Cmd::Cleared: return ClearedReport();
    case Cmd::Down:
    case Cmd::Evacuate:
    case Cmd::Neutralized:
    case Cmd::Contact: return CharacterReport();
    case Cmd::DoorLocked: {
        if (!r_.door) return;
        const LookDoorFacts door = w_.DoorFacts(*r_.door);
        // A locked door can be reported only once its lock is known.
        if (door.state == 1 && door.knownLocked && door.locked) Available();
        return;
    }
    case Cmd::DoorOpen:
        if (!r_.door && r_.nextRoom != r_.eyeRoom) Available();
        return;
    case Cmd::OptiWand:
        if (r_.viewer && w_.HoldsItemNamed(*r_.viewer, "optiwand")) Available();
        return;
    case Cmd::Secured: {
        GameEntity* person = LookedAtPerson(r_, kind);
        if (!person) return;
        SetTarget(c_, person, kind);
        return Available();
    }
    case Cmd::Team: return TeamMember();
    default: break;
    }
    // This range test relies on the answer commands lying in one unbroken run from NoCmd to
    // StackCmd.
    if (command >= Cmd::NoCmd && command <= Cmd::StackCmd) {
        if (!AnswerAvailable(command, s_.GetCommand(team_))) return;
        if (command == Cmd::RestrainCmd) {
            // The answer is about the character of the team's own command, not the one in view;
            // without one it is still available, just with no target.
            if (GameEntity* character = s_.GetCharacter(team_))
                SetTarget(c_, character, KindOfType(w_.CharFacts(*character).type));
        } else if (command == Cmd::TryDoorCmd) {
            c_.door.SetFromEntity(r_.door);
        }
        Available();
    }
}

} // namespace

GVector ViewDirection(float heading, float pitch) {
    GVector d{0, 0, 1};
    // Pitch has to come before heading, or the tilt would no longer follow the view. A quarter
    // turn of heading with no pitch gives (1, 0, 0); a positive pitch points toward negative Y.
    RotateVectorX(d, pitch);
    RotateVectorY(d, heading);
    return d;
}

void PointAlongView(const GVector& origin, float heading, float pitch, float distance, GVector& out) {
    const GVector d = ViewDirection(heading, pitch);
    out = {origin.x + d.x * distance, origin.y + d.y * distance, origin.z + d.z * distance};
}

void FindLookTarget(LookResult& r, LookInfo& info, GameEntity* viewer, LookWorld& world) {
    r = LookResult{};
    r.viewer = viewer;
    r.eyePoint = info.eye;
    // Only the result fields are reset; the others are the caller's input.
    info.armed = info.unarmed = info.outsideIn = 0;
    r.eyeRoom = world.RoomAt(info.eye);
    // Without a room at the eye (outside the map) there is nothing to pick.
    if (!r.eyeRoom) return;

    const GVector dir = ViewDirection(info.heading, info.pitch);
    auto along = [&](float t) {
        return GVector{info.eye.x + dir.x * t, info.eye.y + dir.y * t, info.eye.z + dir.z * t};
    };
    const GVector far = along(kLookFarDistance);
    const TraceResult first = world.Trace(info.eye, far, viewer, kLookTraceFlags, 3);
    const float d1 = HitDistance(first, world);
    // Starting values: an entity hit moves targetPoint to the exact hit, and the wall trace below
    // replaces lookPoint.
    r.targetPoint = r.lookPoint = along(d1);
    if (first.IsHit() && first.hitEntity) {
        GameEntity& hit = *first.hitEntity;
        r.targetPoint = first.point;
        const LookCharFacts ch = world.CharFacts(hit);
        if (ch.isChar) {
            switch (ch.type) {
            case kOfficer: r.officer = &hit; break;
            case kSuspect: r.suspect = &hit; break;
            case kHostage: r.hostage = &hit; break;
            case kCivilian: r.civilian = &hit; break;
            default: break;
            }
            (ch.holdsItem ? info.armed : info.unarmed) = 1;
            // A person may stand in front of a door, so a second trace with other flags looks for
            // a shut door behind.
            const TraceResult behind = world.Trace(info.eye, far, viewer, kLookBehindTraceFlags, 3);
            if (behind.hitEntity && ShutAndPickable(world.DoorFacts(*behind.hitEntity))) r.door = behind.hitEntity;
        } else if (ShutAndPickable(world.DoorFacts(hit))) {
            r.door = &hit;
        } else if (world.IsTrigger(hit)) {
            r.trigger = &hit;
        }
    }
    // This distance, not d1, bounds the march, so the march can go on past a person or a door.
    const TraceResult wall = world.Trace(info.eye, far, nullptr, kLookWorldTraceFlags, 0);
    const float dW = HitDistance(wall, world);
    r.lookPoint = along(dW);

    // With a wall nearer than one step, no other room is looked for.
    if (dW >= kRoomMarchStep) {
        const LookRoomFacts eyeRoom = world.RoomFacts(*r.eyeRoom);
        const bool friendly = viewer && world.CharFacts(*viewer).friendly;
        for (float t = kRoomMarchStep;; t += kRoomMarchStep) {
            const bool last = t >= dW;
            // The last sample is pulled back to the wall, so the final stretch is tested too: dW =
            // 100 samples at 36, 72 and 100.
            if (last) t = dW;
            const GVector p = along(t);
            GameEntity* room = world.RoomAt(p);
            if (!room) break;
            const LookRoomFacts facts = world.RoomFacts(*room);
            if (facts.multiLevels == kMarchLevelsStop) break;
            // Cells associated with the eye's room count as the same room and are walked through.
            if (room != r.eyeRoom && !AssociatedByBase(facts, eyeRoom)) {
                // A cleared room is noted but the march goes on, so a later room replaces it. The
                // first uncleared room ends the march; if all are cleared, the last sample stands.
                r.nextRoom = room;
                r.nextRoomPoint = p;
                if (!first.IsHit()) r.targetPoint = p;
                const bool cleared = ClearedFor(facts, friendly);
                if (r.door) {
                    // An uncleared room well short of the door makes the door irrelevant; a room
                    // well past it is taken even if cleared. With d1 = 200, an uncleared room at t
                    // = 144 (below 164) drops the door, and any other room at t = 252 (above 236)
                    // ends the march.
                    if (t < d1 - kRoomMarchStep && !cleared)
                        r.door = nullptr;
                    else if (t > d1 + kRoomMarchStep)
                        break;
                }
                if (!cleared) break;
            }
            if (last) break;
        }
    }
    if (r.nextRoom && world.RoomFacts(*r.eyeRoom).isOutside && !world.RoomFacts(*r.nextRoom).isOutside)
        info.outsideIn = 1;
}

void EvaluateCandidate(TeamOrder& candidate, const LookResult& result, int32_t red, int32_t blue, int32_t side,
                       int32_t friendly, LookWorld& world, AITeamStatusService& status) {
    // Must precede Run, which only ever sets available and would let an earlier result show
    // through.
    candidate.ClearResults();
    const int32_t team = TeamFromFlags(red, blue, side);
    Evaluator(candidate, result, team, side, friendly, world, status).Run();
}

void PickLookTarget(std::vector<TeamOrder>& candidates, LookInfo& info, GameEntity* viewer) {
    AITeamStatusService* status = TheAITeamStatus();
    // Candidates and the result fields of info keep their old values in this case.
    if (!status) return;
    LookWorld& world = TheLookWorld();
    LookResult result;
    FindLookTarget(result, info, viewer, world);
    for (TeamOrder& candidate : candidates)
        EvaluateCandidate(candidate, result, info.red, info.blue, info.side, info.friendly, world, *status);
}
