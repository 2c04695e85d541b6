// The manager's questions over all characters: leaders, the places others
// hold, the officer that answers, hiders, claims and the standing ring.
#include "SightWorldSupport.h"
#include "ai/core/AIQueries.h"
#include "ai/nav/PathPoint.h"

namespace {

using ManagerQueriesTest = SightWorldTest;

// Matches on the three coordinates alone, so the squared distance and the rank stored with a point
// play no part. It returns the first match, or -1 when the point is absent; the tests below take
// an index of 0 or more as "in the list".
int IndexOfPoint(const PathPointArray& list, const GridPoint& g) {
    for (int i = 0; i < list.Count(); ++i)
        if (list.At(i).point.x == g.x && list.At(i).point.y == g.y && list.At(i).point.z == g.z) return i;
    return -1;
}

// Distances are compared after being cut to whole numbers. From the origin, (10, 2, 4) gives 100 +
// 4 + 16 = 120 and (10, 1, 3) gives 110; both roots cut to 10, so the officer with the lower index
// wins although the other is slightly nearer. (9, 3, 3) gives 99, whose root cuts to 9, and that
// beats 10.
TEST_F(ManagerQueriesTest, TheNearestAvailableOfficerComparesWholeLengths) {
    AICharacter& first = Place(1, 20, 20);
    AICharacter& second = Place(1, 30, 20);
    Allocate();
    GridPoint p = MakeGridPoint(0, 0, 0);
    struct Case {
        const char* name;
        GridPoint firstAt, secondAt; // squared distances from p: 120, 110, 99
        AICharacter* expected;
    } cases[] = {
        {"both of length 10: the lower index", MakeGridPoint(10, 2, 4), MakeGridPoint(10, 1, 3), &first},
        {"9 beats 10", MakeGridPoint(10, 2, 4), MakeGridPoint(9, 3, 3), &second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first.position = c.firstAt;
        second.position = c.secondAt;
        EXPECT_EQ(manager->FindNearestAvailableOfficer(p), c.expected);
    }
    // The query writes into its argument: after the last case p still holds the winner's squared
    // distance, 81 + 9 + 9 = 99.
    EXPECT_EQ(p.distSq, 99u) << "the distance is kept in p's word";
    // Never a player's officer, nor one still speaking, nor a downed one.
    second.character->mIsClientControlled.value = 1;
    // The second officer still stands at the nearer place from the last case, so the first can be
    // the answer here only because the second is ruled out. That exclusion stays in force for the
    // checks below, which is why ruling out the first as well leaves nobody.
    EXPECT_EQ(manager->FindNearestAvailableOfficer(p), &first);
    first.speechTimer.SetUntil(manager->now + 5.0f);
    EXPECT_EQ(manager->FindNearestAvailableOfficer(p), nullptr);
    // The speech timer is put in the past again so that the condition alone is what rules this
    // officer out.
    first.speechTimer.SetUntil(manager->now - 1.0f);
    SetCondition(first, 3);
    EXPECT_EQ(manager->FindNearestAvailableOfficer(p), nullptr);
}

// With a at the origin and b 40 away along x, a point at 16 is refused and one at 17 accepted, so
// the clearance itself counts as too close. The point at 30 is 10 from b and fails there. Being
// nearer to a is no obstacle: (-100, 0, 0) is 100 from a and 140 from b and passes until the range
// is shortened.
TEST_F(ManagerQueriesTest, TheStandingRingKeepsClearOfBothEnds) {
    GridPoint a = MakeGridPoint(0, 0, 0), b = MakeGridPoint(40, 0, 0);
    const int32_t clearance = gAITuning.CharacterClearance; // 16
    struct Case {
        const char* name;
        GridPoint p;
        uint8_t shortened;
        bool inside;
    } cases[] = {
        {"exactly the clearance from a", MakeGridPoint(clearance, 0, 0), 0, false},
        {"just beyond it", MakeGridPoint(clearance + 1, 0, 0), 0, true},
        {"too close to b", MakeGridPoint(30, 0, 0), 0, false},
        {"farther from a than from b by more than the clearance", MakeGridPoint(0, 0, -120), 0, false},
        {"within the follow range", MakeGridPoint(-100, 0, 0), 0, true},
        {"beyond the shortened range", MakeGridPoint(-100, 0, 0), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This case needs b to be the nearer end. With b at z -200 the point is 120 from a and 80
        // from b, a difference of 40 against a clearance of 16. With b left at (40, 0, 0) the
        // point would be nearer to a and the rule would not be tested. The case is recognised by
        // its z, so a new case using -120 would get this b too.
        if (c.p.z == -120) b = MakeGridPoint(0, 0, -200);
        else b = MakeGridPoint(40, 0, 0);
        EXPECT_EQ(IsInStandingRing(c.p, a, b, c.shortened), c.inside);
    }
    // The value comes from the last case, (-100, 0, 0), so the distance is written even when the
    // point is refused.
    EXPECT_EQ(a.distSq, 100u * 100u) << "the distances stay in a's and b's words";
}

// Occupied points are places to stay out of, including where somebody is heading; blocking points
// are a smaller set. A moving follower therefore counts at its path end and not where it stands
// now, and it blocks nothing.
TEST_F(ManagerQueriesTest, OccupiedAndBlockingPlaces) {
    AICharacter& leader = Place(1, 20, 20);
    AICharacter& follower = Place(1, 60, 20);
    AICharacter& securedOfficer = Place(1, 80, 20);
    AICharacter& securedCivilian = Place(2, 20, 60);
    AICharacter& downedSuspect = Place(3, 60, 60);
    Allocate();
    leader.character->mCurCharRole.value = 0;
    follower.character->mCurCharRole.value = 1;
    securedOfficer.character->mCurCharRole.value = 2;
    SetCondition(securedOfficer, 2);
    SetCondition(securedCivilian, 2);
    SetCondition(downedSuspect, 3);
    // The follower is on its way to the far end of the lobby.
    follower.mover.path.state = 1;
    follower.mover.path.goal = MakeGridPoint(60, 24, 40);
    leader.mover.path.goal = leader.position;
    // Rebuilds the expected point the way the step is defined on the grid: from the leader's
    // place, one CharacterProximity along direction 0. The collected point carries that same
    // distance as its rank, which is checked further down.
    GridPoint ahead = leader.position;
    ahead.StepLevel(0, gAITuning.CharacterProximity);

    PathPointArray occupied(20), blocking(20);
    manager->CollectOccupiedPoints(occupied, nullptr);
    manager->CollectBlockingPoints(blocking, nullptr);
    struct Expect {
        const char* name;
        GridPoint point;
        bool occupied, blocking;
    } expects[] = {
        {"the leader", leader.position, true, true},
        {"the place ahead of the leader", ahead, true, true},
        {"the follower's place", follower.position, false, false},
        {"the follower's path end", follower.mover.path.goal, true, false},
        {"a secured officer", securedOfficer.position, false, false},
        {"a secured civilian", securedCivilian.position, true, false},
        {"a downed suspect", downedSuspect.position, false, false},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(IndexOfPoint(occupied, e.point) >= 0, e.occupied);
        EXPECT_EQ(IndexOfPoint(blocking, e.point) >= 0, e.blocking);
    }
    // The four are the leader, the place ahead of it, the follower's path end and the secured
    // civilian. The counts catch extra points that the table above does not name.
    EXPECT_EQ(occupied.Count(), 4);
    EXPECT_EQ(blocking.Count(), 2);
    EXPECT_EQ(occupied.At(IndexOfPoint(occupied, ahead)).rank, gAITuning.CharacterProximity);
    // Leaving the leader out leaves both of its points out.
    PathPointArray without(20);
    manager->CollectOccupiedPoints(without, &leader);
    // What remains is the follower's path end and the secured civilian.
    EXPECT_EQ(without.Count(), 2);
}

TEST_F(ManagerQueriesTest, LeadersWithoutASecondSideOrWithoutOfficers) {
    uint8_t dir = 0;
    // Asked before any officer is placed: the answer is 8, outside the directions 0 to 7, so a
    // caller must check for it before using the value as a direction.
    AI_Entity::GetLeaderHeadingDir(dir, 0);
    EXPECT_EQ(dir, 8) << "no officer bound";
    EXPECT_EQ(AI_Entity::GetLeaderCell(0), kNoCell);
    AICharacter& first = Place(1, 20, 20);
    Place(1, 60, 20);
    manager->sideLeader1 = 1;
    // A negative leader index means the side has none. Asking for side 1 then yields the first
    // officer, while side 0 uses index 1 as set above.
    manager->sideLeader2 = -1;
    EXPECT_EQ(AI_Entity::GetLeader(0), &manager->officers[1]);
    EXPECT_EQ(AI_Entity::GetLeader(1), &first);
    // Addresses are compared, since the position is handed out by reference to the leader's own
    // field and not as a copy.
    EXPECT_EQ(&AI_Entity::GetLeaderPosition(1), &first.position);
    EXPECT_EQ(&AI_Entity::GetLeaderGoalPoint(0), &manager->officers[1].previousTrailPosition);
    manager->officers[1].character->mCharHeading.value = 1.5707964f;
    AI_Entity::GetLeaderHeadingDir(dir, 0);
    // A heading of a quarter turn, pi / 2, is two steps of 45 degrees.
    EXPECT_EQ(dir, 2);
    // These queries are static and must still answer once the manager is gone, with a null leader
    // and an unset position.
    manager.reset();
    EXPECT_EQ(AI_Entity::GetLeader(0), nullptr);
    EXPECT_FALSE(AI_Entity::GetLeaderPosition(0).IsSet());
}

TEST_F(ManagerQueriesTest, HidersClaimsAndShooters) {
    AICharacter& officer = Place(1, 20, 20);
    AICharacter& witness = Place(1, 60, 20);
    AICharacter& shooter = Place(3, 100, 60);
    AICharacter& hidingSuspect = Place(3, 30, 30);
    AICharacter& hidingCivilian = Place(2, 25, 25);
    Allocate();
    GridPoint p = officer.position;
    EXPECT_EQ(manager->FindHiderNear(p), nullptr);
    SetCondition(hidingCivilian, 5);
    EXPECT_EQ(manager->FindHiderNear(p), &hidingCivilian);
    SetCondition(hidingSuspect, 5);
    // The civilian at (25, 25) is nearer to the officer at (20, 20) than the suspect at (30, 30),
    // so kind outranks distance here.
    EXPECT_EQ(manager->FindHiderNear(p), &hidingSuspect) << "suspects first";
    EXPECT_NE(hidingSuspect.position.distSq, 0u) << "the distance is kept in the hider's word";

    // Claims by officer 0, released but for the kept index (of either kind).
    shooter.claimingOfficer = 0;
    hidingSuspect.claimingOfficer = 0;
    hidingCivilian.claimingOfficer = 0;
    // Indices are counted separately for suspects and civilians. The next checks need a suspect
    // and a civilian sharing one, because the release compares the index without looking at the
    // kind.
    ASSERT_EQ(shooter.index, hidingCivilian.index);
    manager->ReleaseOfficerClaims(shooter.index, 0);
    EXPECT_EQ(shooter.claimingOfficer, 0);
    EXPECT_EQ(hidingSuspect.claimingOfficer, kNoOfficer);
    EXPECT_EQ(hidingCivilian.claimingOfficer, 0) << "the same index of the other kind keeps its claim too";
    // No character has index -1, so nothing is kept and the remaining claims of officer 0 are
    // dropped.
    manager->ReleaseOfficerClaims(-1, 0);
    EXPECT_EQ(hidingCivilian.claimingOfficer, kNoOfficer);
    EXPECT_EQ(shooter.claimingOfficer, kNoOfficer);

    // The shot officer and whoever knows of it learn the shooter, two seconds back.
    manager->now = 10.0f;
    officer.position = GridOf(*officer.character);
    witness.vision.Note(&officer, 9.0f);
    manager->RevealShooterToOfficers(officer, shooter);
    EXPECT_TRUE(officer.vision.CanSee(&shooter, false));
    EXPECT_TRUE(witness.vision.CanSee(&shooter, false));
    // The sighting is dated two seconds before now: 10 - 2 = 8.
    EXPECT_FLOAT_EQ(witness.vision.Table(kBrainSuspect)[shooter.index].time, 8.0f);
    EXPECT_TRUE(manager->IsSeenByOfficer(shooter, 0));
    EXPECT_FALSE(manager->IsSeenByOfficer(hidingSuspect, 0));
    EXPECT_EQ(manager->FindOfficerByCurrentRole(officer.character->mCurCharRole.value), &officer);
    EXPECT_EQ(manager->FindOfficerByCurrentRole(99), nullptr);
}

TEST_F(ManagerQueriesTest, ADoorJoinsTwoCellsOnlyWhenItIsADoor) {
    AICharacter& officer = Place(1, 20, 20);
    EntityHandle handle;
    handle.SetFromEntity(officer.character);
    // The handle refers to a real entity that is not a door; the cleared handle below covers the
    // case of no entity at all.
    EXPECT_FALSE(DoorJoinsTwoCells(handle));
    handle.Clear();
    EXPECT_FALSE(DoorJoinsTwoCells(handle));
}

TEST_F(ManagerQueriesTest, TriggersOfInterestAndForTheToolkit) {
    AICharacter& officer = Place(1, 15, 36);
    AICharacter& suspect = Place(3, 90, 60);
    Allocate();
    // Watched and worked with the toolkit, in the lobby; only watched, in the office.
    GameEntity* lobbyTrigger = SpawnServer("trigger", {{"Origin", "60 36 20"}, {"spawnflags", "96"}});
    SpawnServer("trigger", {{"Origin", "150 36 36"}, {"spawnflags", "64"}});
    ASSERT_NE(lobbyTrigger, nullptr);
    officer.vision.FindTrigger(officer);
    GridPoint expected;
    WorldToGrid({60, 36, 20}, expected);
    EXPECT_EQ(officer.vision.pointOfInterest.x, expected.x);
    EXPECT_EQ(officer.vision.pointOfInterest.z, expected.z);
    // One that comes later nearer the officer wins at once; when it is gone, the first again.
    GameEntity* nearer = SpawnServer("trigger", {{"Origin", "30 36 20"}, {"spawnflags", "64"}});
    ASSERT_NE(nearer, nullptr);
    officer.vision.FindTrigger(officer);
    GridPoint closer;
    WorldToGrid({30, 36, 20}, closer);
    EXPECT_EQ(officer.vision.pointOfInterest.x, closer.x);
    server.DeleteEntity(*nearer->Record());
    server.EndTick();
    officer.vision.FindTrigger(officer);
    // The search starts afresh on each call, so the deleted trigger leaves no stale point behind.
    EXPECT_EQ(officer.vision.pointOfInterest.x, expected.x);
    // Knowing a suspect, the officer has other things to watch.
    officer.vision.Note(&suspect, 0.0f);
    // The known counts have no slot for officers and are indexed by kind minus one, unlike the
    // sighting table, which takes the kind itself.
    officer.vision.knownCount[kBrainSuspect - 1] = 1;
    officer.vision.FindTrigger(officer);
    EXPECT_FALSE(officer.vision.pointOfInterest.IsSet());

    EntityHandle found;
    GridPoint at;
    ASSERT_TRUE(FindTriggerInCell(map.cells[0], found, at));
    EXPECT_EQ(found.GetServerEntity(), lobbyTrigger);
    EXPECT_EQ(at.x, expected.x);
    EXPECT_FALSE(FindTriggerInCell(map.cells[1], found, at)) << "the office's is no toolkit trigger";
    // The handle still held the lobby trigger from the call before, so this shows that a failed
    // search clears it.
    EXPECT_EQ(found.magic, 0);
}

TEST_F(ManagerQueriesTest, TheElementKnowsWhatItsFreeMembersKnow) {
    AICharacter& near = Place(1, 80, 36);
    AICharacter& far = Place(1, 10, 36);
    AICharacter& suspectA = Place(3, 100, 36);
    AICharacter& suspectB = Place(3, 10, 60);
    Allocate();
    // The downcast is valid because both characters were placed as officers.
    manager->teams[kTeamElement]->AddMember(&static_cast<AIOfficer&>(near), 0);
    manager->teams[kTeamElement]->AddMember(&static_cast<AIOfficer&>(far), 1);
    EXPECT_FALSE(manager->ElementSeesAny(0, kBrainSuspect, 0));
    EXPECT_EQ(manager->ElementFindNearest(0, kBrainSuspect), nullptr);
    // Each member names its nearest; the one nearest to the member who named it wins.
    near.vision.Note(&suspectA, 0.0f);
    far.vision.Note(&suspectB, 0.0f);
    near.vision.knownCount[kBrainSuspect - 1] = far.vision.knownCount[kBrainSuspect - 1] = 1;
    EXPECT_TRUE(manager->ElementSeesAny(0, kBrainSuspect, 0));
    // A last argument of 1 asks for a current view; a noted sighting alone satisfies only the
    // looser question above.
    EXPECT_FALSE(manager->ElementSeesAny(0, kBrainSuspect, 1)) << "nobody has it in view now";
    // The near member is 20 from suspect A and the far one 24 from suspect B, so A wins. Each
    // distance is measured from the member who named the suspect.
    EXPECT_EQ(manager->ElementFindNearest(0, kBrainSuspect), &suspectA);
    EXPECT_FALSE(manager->ElementSeesAny(1, kBrainSuspect, 0)) << "the second side's element is empty";
    // A downed member knows nothing that counts.
    SetCondition(near, 3);
    EXPECT_EQ(manager->ElementFindNearest(0, kBrainSuspect), &suspectB);
    PathPointArray officers(20);
    manager->CollectOfficerPoints(officers);
    // The downed officer is left out of the collected points too, leaving just the far one.
    ASSERT_EQ(officers.Count(), 1);
    EXPECT_EQ(officers.At(0).rank, 24);
}

} // namespace
