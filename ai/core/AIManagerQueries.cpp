// The manager's questions over all characters at once: the side leaders, the
// places others hold (the avoid lists of path planning), which officer can
// answer or sees something, and what the element teams know.
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/PathPoint.h"
#include "game/characters/Char.h"

namespace {

// One shared point, cleared on each call, so whatever a caller wrote through an earlier reference
// does not linger. Do not keep the reference as a place of its own.
GridPoint& NoPoint() {
    static GridPoint none;
    none.Clear();
    return none;
}

// IsPresent and Condition read here directly: the avoid lists ask them of
// every character for every path planned.
bool Present(const AICharacter& b) { return b.character && b.character->IsCharVisible(); }

bool IsFree(const AICharacter& b) {
    // Goes first because it also proves the character pointer, which the next line follows.
    if (!Present(b)) return false;
    const int32_t c = static_cast<int32_t>(b.character->mState.value);
    return c == kCharStanding || c == kCharComplying;
}

// Judged by current role, 0 or 5, rather than by the manager's leader indexes. A brain without a
// character gets 255 and so never counts as a leader.
bool LeadsASide(const AICharacter& b) {
    const uint8_t role = b.character ? b.character->mCurCharRole.value : 255;
    return role == 0 || role == 5;
}

// The avoid lists hold two radii: a character's own and the leader's forward place.
void InsertPoint(TwoRankFill& list, const GridPoint& g, int32_t radius) { list.Insert(g, radius); }

// Where the character's last move ends; its place when it has none.
const GridPoint& PathEnd(const AICharacter& b) {
    return IsGridPointSet(b.mover.path.goal) ? b.mover.path.goal : b.position;
}

// The place just ahead of a side leader, kept free.
void InsertLeaderForward(TwoRankFill& list, const AICharacter& leader) {
    const int32_t side = leader.character->mCurCharRole.value >= 5 ? 1 : 0;
    // A copy on purpose: GetLeaderPosition returns a reference to the leader's own position, and
    // StepLevel below would otherwise move the leader himself.
    GridPoint ahead = AI_Entity::GetLeaderPosition(side);
    uint8_t dir = kDirNone;
    AI_Entity::GetLeaderHeadingDir(dir, side);
    ahead.StepLevel(dir, gAITuning.CharacterProximity);
    InsertPoint(list, ahead, gAITuning.CharacterProximity);
}

AITeam* ElementOf(AI_Entity& m, int32_t side) { return m.teams[side == 1 ? kTeamElement2 : kTeamElement].get(); }

} // namespace

// An unset second leader (-1) falls back to officer 0, so null means there is no manager, not that
// the side has no leader. Callers who care must look at sideLeader2.
AIOfficer* AI_Entity::GetLeader(int32_t side) {
    AI_Entity* m = TheAIManager();
    if (!m) return nullptr;
    const int32_t leader = side == 1 ? m->sideLeader2 : m->sideLeader1;
    return &m->officers[leader >= 0 && leader < kMaxOfficers ? leader : 0];
}

GridPoint& AI_Entity::GetLeaderPosition(int32_t side) {
    AIOfficer* leader = GetLeader(side);
    return leader ? leader->position : NoPoint();
}

GridPoint& AI_Entity::GetLeaderGoalPoint(int32_t side) {
    AIOfficer* leader = GetLeader(side);
    // This is the leader's previousTrailPosition, not the end of his current path.
    return leader ? leader->previousTrailPosition : NoPoint();
}

uint16_t AI_Entity::GetLeaderCell(int32_t side) {
    AIOfficer* leader = GetLeader(side);
    return leader ? leader->cell : kNoCell;
}

// The direction stays kDirNone when there is no leader or he has no character. The local is signed
// because DirFromAngle fills an int8_t, while callers take the unsigned form.
void AI_Entity::GetLeaderHeadingDir(uint8_t& out, int32_t side) {
    AIOfficer* leader = GetLeader(side);
    int8_t dir = kDirNone;
    if (leader && leader->character) DirFromAngle(dir, leader->character->mCharHeading.value);
    out = static_cast<uint8_t>(dir);
}

// Gathers those who stand in the way now: characters free to act and without a ready path, since
// one with a path is expected to move off. leftOut, usually the one planning, is skipped by
// address; null skips nobody. A side leader adds a second point ahead of him, with the
// wider-purpose CharacterProximity radius.
void AI_Entity::CollectBlockingPoints(PathPointArray& array, const AICharacter* leftOut) {
    TwoRankFill list(array, kGrid12, gAITuning.CharacterProximity);
    for (int i = 0; i < officerCount; ++i) {
        const AIOfficer& o = officers[i];
        if (!IsFree(o) || o.mover.HasReadyPath() || &o == leftOut) continue;
        InsertPoint(list, o.position, kGrid12);
        if (LeadsASide(o)) InsertLeaderForward(list, o);
    }
    auto others = [&](const AICharacter& b) {
        if (IsFree(b) && !b.mover.HasReadyPath() && &b != leftOut) InsertPoint(list, PathEnd(b), kGrid12);
    };
    for (int i = 0; i < suspectCount; ++i) others(suspects[i]);
    for (int i = 0; i < civilianCount; ++i) others(civilians[i]);
}

// Unlike CollectBlockingPoints this keeps characters with a ready path and enters them where that
// path ends, so a planner avoids places about to be taken as well as those held now.
void AI_Entity::CollectOccupiedPoints(PathPointArray& array, const AICharacter* leftOut) {
    const int32_t clearance = gAITuning.CharacterClearance;
    TwoRankFill list(array, clearance, gAITuning.CharacterProximity);
    for (int i = 0; i < officerCount; ++i) {
        const AIOfficer& o = officers[i];
        if (!IsFree(o) || &o == leftOut) continue;
        InsertPoint(list, PathEnd(o), clearance);
        if (LeadsASide(o)) InsertLeaderForward(list, o);
    }
    // Secured suspects and civilians still hold their place.
    auto others = [&](const AICharacter& b) {
        // Relies on the order of the state values: whatever sorts after kCharSecured no longer
        // holds its place.
        if (&b != leftOut && Present(b) && static_cast<int32_t>(b.character->mState.value) <= kCharSecured)
            InsertPoint(list, PathEnd(b), clearance);
    };
    for (int i = 0; i < suspectCount; ++i) others(suspects[i]);
    for (int i = 0; i < civilianCount; ++i) others(civilians[i]);
}

void AI_Entity::CollectOfficerPoints(PathPointArray& array) {
    // Both ranks have the same radius because leaders add no forward point here.
    TwoRankFill list(array, 2 * kGrid18, 2 * kGrid18);
    for (int i = 0; i < officerCount; ++i)
        if (officers[i].IsPlaced() && officers[i].IsActive()) InsertPoint(list, officers[i].position, 2 * kGrid18);
}

// The parameter now hides the member of that name: it is a flag asking for sight at this moment,
// not the game time.
bool AI_Entity::IsSeenByOfficer(const AICharacter& target, uint8_t now) {
    for (int i = 0; i < officerCount; ++i) {
        const AIOfficer& o = officers[i];
        if (o.IsPlaced() && o.IsActive() && o.vision.CanSee(&target, now != 0)) return true;
    }
    return false;
}

// Tells the victim and the officers whose vision includes him about the shooter. The note is given
// a time 2 before the present, so at 30.0 it is dated 28.0.
void AI_Entity::RevealShooterToOfficers(const AICharacter& victim, AICharacter& shooter) {
    for (int i = 0; i < officerCount; ++i) {
        AIOfficer& o = officers[i];
        if (!o.IsPlaced() || !o.IsActive()) continue;
        if (o.index == victim.index || o.vision.CanSee(&victim, false)) o.vision.Note(&shooter, now - 2.0f);
    }
}

// Frees brains claimed by this officer, except at keepIndex; claims of other officers are left
// alone.
void AI_Entity::ReleaseOfficerClaims(int8_t keepIndex, uint8_t officer) {
    auto release = [&](AICharacter& b) {
        if (b.index != keepIndex && b.claimingOfficer == officer) b.claimingOfficer = kNoOfficer;
    };
    for (int i = 0; i < suspectCount; ++i) release(suspects[i]);
    for (int i = 0; i < civilianCount; ++i) release(civilians[i]);
}

// Returns the first hider found closer than CharacterProximity, suspects before civilians, which
// need not be the nearest one. An unset point finds nobody. Squares are compared, so no root is
// needed.
AICharacter* AI_Entity::FindHiderNear(GridPoint& p) {
    const int64_t limit = Squared64(gAITuning.CharacterProximity);
    auto hider = [&](AICharacter& b) {
        if (!b.IsPresent() || b.Condition() != kCharHiding || !IsGridPointSet(p)) return false;
        UpdateDistanceSqPlain(b.position, p);
        return PlainDistanceSq64(b.position, p) < limit;
    };
    for (int i = 0; i < suspectCount; ++i)
        if (hider(suspects[i])) return &suspects[i];
    for (int i = 0; i < civilianCount; ++i)
        if (hider(civilians[i])) return &civilians[i];
    return nullptr;
}

AIOfficer* AI_Entity::FindNearestAvailableOfficer(GridPoint& p) {
    AIOfficer* best = nullptr;
    // The starting value is also the reach of the search: its whole root is 16013, so an officer
    // must be nearer than that to be chosen at all.
    int64_t bestDist = 256447233;
    for (int i = 0; i < officerCount; ++i) {
        AIOfficer& o = officers[i];
        // IsFree comes first since it proves the character pointer used next. Officers run by
        // players and those whose speech timer is still running are passed over.
        if (!IsFree(o) || o.character->IsClientControlled() || !o.speechTimer.IsOver(now)) continue;
        if (!IsGridPointSet(o.position)) continue;
        // Whole lengths compare: among equal ones the lower index stays.
        const int64_t limit = Squared64(TruncatedRoot64(bestDist));
        UpdateDistanceSqPlain(p, o.position);
        const int64_t d = PlainDistanceSq64(p, o.position);
        if (d < limit) {
            best = &o;
            bestDist = d;
        }
    }
    return best;
}

AIOfficer* AI_Entity::FindOfficerByCurrentRole(uint32_t role) {
    for (int i = 0; i < officerCount; ++i)
        if (officers[i].IsPresent() && officers[i].character->mCurCharRole.value == role) return &officers[i];
    return nullptr;
}

// Empty seats and members who are not free are skipped, so a downed officer's sight does not count
// for his element.
bool AI_Entity::ElementSeesAny(int32_t side, int32_t kind, uint8_t now) {
    AITeam* team = ElementOf(*this, side);
    if (!team) return false;
    for (int seat = 0; seat < kTeamSeats; ++seat) {
        const AIOfficer* member = team->Member(seat);
        if (member && IsFree(*member) && member->vision.CountSeen(kind, now != 0) > 0) return true;
    }
    return false;
}

// Each free member names the nearest character he knows, and the shortest of these
// member-to-target distances wins. The result is thus nearest to some member, not to the element's
// middle.
AICharacter* AI_Entity::ElementFindNearest(int32_t side, int32_t kind) {
    AITeam* team = ElementOf(*this, side);
    if (!team) return nullptr;
    AICharacter* best = nullptr;
    int64_t bestDist = 0;
    for (int seat = 0; seat < kTeamSeats; ++seat) {
        const AIOfficer* member = team->Member(seat);
        if (!member || !IsFree(*member)) continue;
        AICharacter* named = member->vision.FindNearest(*member, member->position, kind);
        if (!named) continue;
        // Widened before subtracting, because squares overflow 32 bits quickly: a difference of
        // 50000 squares to 2500000000. Height is left out, so someone on the floor above can count
        // as near.
        const int64_t dx = int64_t(named->position.x) - member->position.x;
        const int64_t dz = int64_t(named->position.z) - member->position.z;
        // The test for no best yet is needed since bestDist starts at 0, which no distance could
        // beat. On a tie the earlier seat's choice stays.
        if (!best || dx * dx + dz * dz < bestDist) {
            best = named;
            bestDist = dx * dx + dz * dz;
        }
    }
    return best;
}
