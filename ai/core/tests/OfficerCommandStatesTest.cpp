// The officer's command states: the names, the state changes, one turn of
// the dispatcher, keeping and reaching a stack place, the door wait, swapping
// places, moving into a stack, and the officer's radio lines.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "SightWorldSupport.h"
#include "ai/core/AITeam.h"
#include "ai/core/PositionRating.h"
#include "game/entity/EntityGames.h"

namespace {

// A team that records what its members ask of it.
class RecordingTeam : public AITeam {
public:
    using AITeam::AITeam;
    // Counts the calls and does nothing else, so a test can zero the counter, run one turn and see
    // whether the officer reported itself in place.
    void ReportStackReady() override { ++ready; }
    void UpdateOpening(float) override { ++openings; }
    void SwapMemberPlaces(AIOfficer* a, AIOfficer* b, float) override { swaps.push_back({a, b}); }
    // Hands back the second point of the first entry. With an empty list the output is left
    // untouched, so the caller's own value stays in it.
    void PickPointForMember(AIOfficer*, PathPointArray& points, GridPoint& out) override {
        if (points.Count() > 0) out = points.At(0).point2;
    }
    int ready = 0;
    int openings = 0;
    std::vector<std::pair<AIOfficer*, AIOfficer*>> swaps;
};

// The dialog player: each line as team word, key, mode word and channel.
class RadioRecorder : public GameEntity {
public:
    // Keeps only the three words and the audience, joined by single blanks; the other arguments
    // are dropped. The return value is the time the speech timer is built on, so a test picks it
    // through the answer field.
    float QueueDialogLine(const char* noun, const char* verb, const char* dialogCase, uint32_t, GameEntity*, uint8_t,
                          uint8_t audience, uint8_t, int32_t) override {
        lines.push_back(std::string(noun) + " " + verb + " " + dialogCase + " " + std::to_string(audience));
        return answer;
    }
    std::vector<std::string> lines;
    // End time reported for each line. 12.0 makes the officer's speech timer run until 12.3; 0
    // stands for a line that does not play.
    float answer = 0.0f;
};

// Puts recorders in the place of the teams and the dialog player, so a test can drive one officer
// by hand and then read what it asked of its team and what it said on the radio.
class CommandStateTest : public SightWorldTest {
protected:
    void SetUp() override {
        // The base has to run first: the lines below write into the manager's team table and the
        // server's entity table.
        SightWorldTest::SetUp();
        for (int32_t t = 0; t < kTeamCount; ++t) {
            auto team = std::make_unique<RecordingTeam>(t);
            // The bare pointer is taken before the move empties the unique_ptr. The manager then
            // owns the team, and recording[t] only looks at it, so it is good for as long as the
            // manager keeps that team.
            recording[t] = team.get();
            manager->teams[t] = std::move(team);
        }
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &radio;
    }
    void TearDown() override {
        // The server holds a bare pointer to a member of this fixture, so it is taken back before
        // the base tears its world down.
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = nullptr;
        SightWorldTest::TearDown();
    }
    AIOfficer& PlaceOfficer(float x, float z, int role = 1) {
        // The cast is unchecked: it relies on Place building an AIOfficer for kind 1.
        auto& o = static_cast<AIOfficer&>(Place(1, x, z));
        o.character->mCurCharRole.value = static_cast<uint8_t>(role);
        return o;
    }
    std::string Name(AIOfficer& o) {
        char text[kStateNameSize];
        o.GetCommandStateName(text, sizeof text);
        return text;
    }
    // Shifts the three coordinates and builds a new point, so nothing else stored in the source
    // point, such as its distance, is copied by hand here.
    static GridPoint Offset(const GridPoint& p, int32_t dx, int32_t dy, int32_t dz) {
        return MakeGridPoint(p.x + dx, p.y + dy, p.z + dz);
    }

    RecordingTeam* recording[kTeamCount] = {};
    RadioRecorder radio;
};

TEST_F(CommandStateTest, NamesAreBoundedAndCarryTheTargetPoint) {
    AIOfficer& o = PlaceOfficer(20, 20);
    // States without a name give "Unknown" and their number, negative ones included. The loop runs
    // before a target point is set, which is why Covering prints 9999999 for each coordinate.
    struct Case {
        int32_t state;
        const char* name;
    } cases[] = {
        {0, "None"},
        {5, "In Position"},
        {9, "Moving To Position"},
        {14, "Following"},
        {26, "Unknown 26"},
        {29, "Unknown 29"},
        {30, "Unknown 30"},
        {-1, "Unknown -1"},
        {28, "Wait and Cover"},
        {3, "Covering 9999999,9999999,9999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        o.commandState = c.state;
        EXPECT_EQ(Name(o), c.name);
    }
    o.SetTargetPoint(MakeGridPoint(1, -2, 3));
    // Given other values than the target point, so that a name built from the wrong one of the two
    // would show.
    o.commandPoint = MakeGridPoint(7, 7, 7);
    o.commandState = CmdState::Gas;
    EXPECT_EQ(Name(o), "Gas at 1,-2,3") << "the target point, not the command point";
    // A short buffer is cut, never overrun.
    o.commandState = CmdState::Covering;
    o.SetTargetPoint(MakeGridPoint(9999999, 9999999, 9999999));
    char small[8];
    // Filling the buffer first exposes a missing terminator. The full name has 32 characters;
    // eight bytes hold "Coverin" and the closing zero.
    std::memset(small, 'x', sizeof small);
    o.GetCommandStateName(small, sizeof small);
    EXPECT_STREQ(small, "Coverin");
}

// The turn's name follows the state and the target point of that turn, whatever
// was written into stateName in between.
TEST_F(CommandStateTest, EachTurnNamesTheStateAndPointOfThatTurn) {
    const GridPoint unset;
    // The first name of all, whatever the state.
    for (int32_t state : {-1, 0, 3}) {
        // A new officer for each state, so that each name is the first one that officer gets. It
        // must be written even where the state or the unset point equals what a new officer starts
        // with.
        AIOfficer& fresh = PlaceOfficer(20, 20);
        fresh.commandState = state;
        fresh.SetTargetPoint(unset);
        fresh.WriteCommandStateName();
        EXPECT_STREQ(fresh.stateName, Name(fresh).c_str());
        EXPECT_NE(fresh.stateName[0], '\0') << state;
    }
    AIOfficer& o = PlaceOfficer(20, 20);
    // The order of the rows matters, as each starts from what the one before left. Row two repeats
    // state and point under a foreign text, rows three and four change one coordinate each, and
    // 9,9,9 first arrives under a state whose name shows no point, then has to appear once
    // Covering returns.
    struct Case {
        int32_t state;
        GridPoint target;
        const char* overwrite; // stateName as another behaviour left it
        const char* name;
    } cases[] = {
        {3, MakeGridPoint(1, 2, 3), nullptr, "Covering 1,2,3"},
        {3, MakeGridPoint(1, 2, 3), "Target Shooting", "Covering 1,2,3"},
        {3, MakeGridPoint(4, 2, 3), nullptr, "Covering 4,2,3"},
        {3, MakeGridPoint(4, 2, -3), nullptr, "Covering 4,2,-3"},
        {18, MakeGridPoint(4, 2, -3), nullptr, "Gas at 4,2,-3"},
        {5, MakeGridPoint(4, 2, -3), nullptr, "In Position"},
        {5, MakeGridPoint(9, 9, 9), "Hunting", "In Position"},
        {3, MakeGridPoint(9, 9, 9), nullptr, "Covering 9,9,9"},
        {3, unset, nullptr, "Covering 9999999,9999999,9999999"},
        {30, unset, nullptr, "Unknown 30"},
        {31, unset, nullptr, "Unknown 31"},
        {0, unset, nullptr, "None"},
        {-1, unset, nullptr, "Unknown -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        o.commandState = c.state;
        o.SetTargetPoint(c.target);
        // A null entry leaves the name of the previous row standing, so that row also checks that
        // a stale name is replaced.
        if (c.overwrite) o.SetStateName(c.overwrite);
        o.WriteCommandStateName();
        EXPECT_STREQ(o.stateName, c.name);
    }
}

TEST_F(CommandStateTest, TheSameStateAndTeamChangesNothing) {
    AIOfficer& o = PlaceOfficer(20, 20);
    o.SetCommandState(CmdState::InPosition, 0);
    // A copy, not a reference: the hold point is compared with it after the officer has moved.
    // Entering this idle state took the officer's position as the hold point.
    const GridPoint first = o.holdPoint;
    EXPECT_EQ(first.x, o.position.x);
    // Without this move a hold point that was wrongly reset would equal the old one and the check
    // would prove nothing.
    MoveTo(o, 40, 20);
    o.SetCommandState(CmdState::InPosition, 0);
    EXPECT_EQ(o.holdPoint.x, first.x) << "same state and team: a no-op";
    o.SetCommandState(CmdState::InPosition, 1);
    EXPECT_EQ(o.team, 1);
    EXPECT_EQ(o.holdPoint.x, o.position.x) << "another team resets the hold point of an idle state";
    MoveTo(o, 60, 20);
    // The state does change here, so the call is not the no-op from above, yet the hold point
    // stays where the team change put it while the officer stands elsewhere.
    o.SetCommandState(CmdState::MovingToPosition, 1);
    EXPECT_NE(o.holdPoint.x, o.position.x) << "a busy state keeps it";
}

TEST_F(CommandStateTest, NothingActsBeforeTheTeamsTime) {
    AIOfficer& o = PlaceOfficer(20, 20);
    o.SetCommandState(CmdState::MoveTo, 0);
    // A marker: a turn that got past the time check would write its own state name over it.
    o.SetStateName("before");
    manager->teams[0]->nextUpdateTime = 50.0f;
    o.actedThisTurn = 0;
    o.UpdateCommandState(49.0f);
    EXPECT_STREQ(o.stateName, "before");
    EXPECT_EQ(o.actedThisTurn, 0);
    EXPECT_EQ(o.commandState, CmdState::MoveTo);
    // The limit is inclusive. With the team's time at 50, a turn at 49 returns before it touches
    // name, flag or state, and a turn at exactly 50 runs in full.
    o.UpdateCommandState(50.0f);
    // The name is that of the state the turn ended in, not of the MoveTo it began with.
    EXPECT_STREQ(o.stateName, "Wait") << "idle, state 2 gives way to 1";
    EXPECT_EQ(o.actedThisTurn, 1);
}

TEST_F(CommandStateTest, InPositionWalksBackOnlyWhenFlatDistanceExceedsTheSlack) {
    AIOfficer& o = PlaceOfficer(20, 30);
    AITeam& team = *manager->teams[0];
    team.AddMember(&o, 0);
    // From state 9 the hold point is first the position, then the member place.
    o.SetCommandState(CmdState::MovingToPosition, 0);
    // Comes straight from the busy state, so the hold point is taken from where the officer
    // stands; the first turn below replaces it with the member place.
    o.EnterCommandState(CmdState::InPosition);
    EXPECT_EQ(o.holdPoint.x, o.position.x);
    struct Case {
        const char* name;
        int32_t dx, dy;
        bool walks;
    } cases[] = {
        {"25 sideways (625)", 25, 0, true},
        {"24 sideways (576)", 24, 0, false},
        {"only higher", 0, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A walk begun in one row must not be taken for one begun in the next, so the mover is
        // reset and the status text is set to a marker that a new move overwrites.
        o.mover.Reset();
        o.SetMoveStatus("standing");
        recording[0]->ready = 0;
        // The sideways amount goes along z, the height along y. 24 gives 576 and is tolerated, 25
        // gives 625 and starts a walk. Thirty up would be 900 if height counted, yet the officer
        // stays, so only x and z are measured.
        team.memberPlaces[0].place = Offset(o.position, 0, c.dy, c.dx);
        o.UpdateCommandState(10.0f);
        EXPECT_EQ(o.holdPoint.z, team.memberPlaces[0].place.z) << "the member place";
        EXPECT_EQ(std::string(o.moveStatus) != "standing", c.walks);
        // Standing at the place reports ready once in that turn; an officer sent walking reports
        // nothing.
        EXPECT_EQ(recording[0]->ready, c.walks ? 0 : 1);
    }
}

TEST_F(CommandStateTest, AGoneDoorEndsTheDoorWait) {
    AIOfficer& o = PlaceOfficer(20, 30);
    o.SetCommandState(CmdState::OpeningDoor, 0);
    // With no entity left to wait for, a single turn ends in InPosition, calls the team's
    // UpdateOpening once and counts as the officer's act for that turn.
    o.waitEntity.Clear();
    o.UpdateCommandState(10.0f);
    EXPECT_EQ(o.commandState, CmdState::InPosition);
    EXPECT_EQ(recording[0]->openings, 1);
    EXPECT_EQ(o.actedThisTurn, 1);
}

TEST_F(CommandStateTest, PlacesAreSwappedOnlyWithAnOfficerInPosition) {
    AIOfficer& a = PlaceOfficer(20, 30);
    AIOfficer& b = PlaceOfficer(32, 30);
    AICharacter& suspect = Place(3, 80, 30);
    Allocate();
    for (AIOfficer* o : {&a, &b})
        manager->teams[0]->AddMember(o, 0);
    // Each stands where the other's place is.
    a.team = b.team = 0;
    a.mover.path.goal.Clear();
    // The two hold points are crossed, so each officer blocks the place the other wants. That
    // leaves the state of b as the one thing the rows vary.
    a.holdPoint = b.position;
    b.holdPoint = a.position;
    struct Case {
        int32_t otherState;
        bool swaps;
    } cases[] = {{CmdState::MovingToPosition, false}, {CmdState::Covering, false}, {CmdState::InPosition, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherState);
        recording[0]->swaps.clear();
        b.commandState = c.otherState;
        a.TrySwapPositions(10.0f);
        // Asserted rather than expected, because the next check reads the first entry and would
        // run past an empty vector.
        ASSERT_EQ(recording[0]->swaps.size(), c.swaps ? 1u : 0u);
        if (c.swaps) {
            EXPECT_EQ(recording[0]->swaps[0].second, &b);
        }
    }
    // Not when the blocker already stands nearer its own place than ours.
    recording[0]->swaps.clear();
    // Now b is as far from its own place, where a stands, as before, but ten units aside farther
    // from the place a wants. A swap would gain b nothing, so none is asked for.
    a.holdPoint = Offset(a.position, 0, 0, -10);
    a.TrySwapPositions(10.0f);
    EXPECT_TRUE(recording[0]->swaps.empty());
    // Nor with a suspect in the way.
    a.holdPoint = b.position;
    // Has to come after the hold point was copied from b: the place a wants stays put while b
    // leaves it and the suspect takes its spot. The suspect is then the only one in the way.
    MoveTo(b, 100, 60);
    MoveTo(suspect, 32, 30);
    a.TrySwapPositions(10.0f);
    EXPECT_TRUE(recording[0]->swaps.empty());
}

TEST_F(CommandStateTest, MoveToStackPointArrivesWithinEightAndKeepsAPlanUnderWay) {
    AIOfficer& o = PlaceOfficer(20, 30);
    PathPointArray none(20);
    const GridPoint face = Offset(o.position, 30, 0, 0);
    // Arrival needs a distance under eight: seven (49 squared) counts as there, eight (64) still
    // starts a move.
    struct Case {
        int32_t dz;
        bool arrives;
    } cases[] = {{7, true}, {8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dz);
        o.mover.Reset();
        o.SetMoveStatus("standing");
        recording[0]->ready = 0;
        GridPoint place = Offset(o.position, 0, 0, c.dz);
        EXPECT_TRUE(o.MoveToStackPoint(place, 10.0f, 0, face, GridPoint{}, 0, 0, none));
        // The call writes the squared distance into the caller's point, 49 and 64 here, which is
        // why the place is a variable and not a temporary.
        EXPECT_EQ(place.distSq, uint32_t(c.dz * c.dz));
        EXPECT_EQ(o.commandState, c.arrives ? CmdState::InPosition : CmdState::MovingToPosition);
        EXPECT_EQ(recording[0]->ready, c.arrives ? 1 : 0);
        EXPECT_EQ(std::string(o.moveStatus) == "standing", c.arrives);
    }
    // The same place in x and z, 17 higher: the plan stands; 18: a new one.
    ASSERT_TRUE(o.mover.path.goal.IsSet());
    const GridPoint planned = o.mover.path.goal;
    GridPoint place = planned;
    for (int32_t dy : {17, 18}) {
        SCOPED_TRACE(dy);
        // The height of the stored goal is shifted instead of the place, so x and z agree exactly
        // and the height alone decides whether the plan is kept.
        o.mover.path.goal.y = planned.y + dy;
        o.SetMoveStatus("kept");
        EXPECT_TRUE(o.MoveToStackPoint(place, 11.0f, 0, face, GridPoint{}, 0, 0, none));
        EXPECT_EQ(std::string(o.moveStatus) == "kept", dy == 17);
    }
    // Besides the move itself, the call stores the place as the hold point and the point to face
    // as the command point.
    EXPECT_EQ(o.holdPoint.x, place.x);
    EXPECT_EQ(o.commandPoint.x, face.x);
}

TEST_F(CommandStateTest, RadioLinesPickTheirWordsAndRespectTheSpeaker) {
    AIOfficer& o = PlaceOfficer(20, 30);
    // Teams 0 and 4 have a fixed word, and no team gives PLAYER. Team 2 is ELEMENT on channel 2,
    // but on channel 5 the role decides: 2 gives red, 4 gives blue. A given mode wins over the
    // side's flag; without one the flag picks STEALTH or DYNAMIC, and a game type other than co-op
    // gives DYNAMIC even with the flag at 0. For team 5, channel 2 goes out as 7.
    struct Case {
        const char* name;
        uint8_t team;
        int role;
        int32_t channel;
        const char* mode;
        int32_t gameType;
        uint8_t dynamic;
        const char* line;
    } cases[] = {
        {"team-less", kNoTeam, 1, 2, nullptr, kGameCoop, 0, "PLAYER K STEALTH 2"},
        {"red", 0, 3, 3, "ALL", kGameCoop, 0, "RED_TEAM K ALL 3"},
        {"green", 4, 8, 9, nullptr, kGameCoop, 0, "BLUE_TEAM K STEALTH 9"},
        {"element on the radio", 2, 3, 2, nullptr, kGameCoop, 1, "ELEMENT K DYNAMIC 2"},
        {"element elsewhere by role", 2, 2, 5, nullptr, kGameCoop, 0, "RED_TEAM K STEALTH 5"},
        {"element by role, blue", 2, 4, 5, nullptr, kGameCoop, 0, "BLUE_TEAM K STEALTH 5"},
        {"second side's radio", 5, 7, 2, nullptr, kGameCoop, 0, "ELEMENT K STEALTH 7"},
        {"not a team game", 0, 1, 2, nullptr, 1, 0, "RED_TEAM K DYNAMIC 2"},
    };
    float t = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        o.team = c.team;
        o.character->mCurCharRole.value = static_cast<uint8_t>(c.role);
        state.setup.gameType = c.gameType;
        // Both sides get the flag, so a row need not say which side its team belongs to.
        manager->sideDynamic[0] = manager->sideDynamic[1] = c.dynamic;
        radio.lines.clear();
        // Ten more seconds for each row keep the speech timer of the previous line from refusing
        // this one.
        EXPECT_TRUE(o.Say(t += 10.0f, "K", 0, c.mode, nullptr, c.channel));
        ASSERT_EQ(radio.lines.size(), 1u);
        EXPECT_EQ(radio.lines[0], c.line);
    }
}

TEST_F(CommandStateTest, TheSpeechTimerAndTheShout) {
    AIOfficer& o = PlaceOfficer(20, 30);
    radio.answer = 12.0f;
    EXPECT_TRUE(o.Say(10.0f, "A", 0, nullptr, nullptr, 2));
    // The dialog player's 12.0 plus 0.3 of pause. The end is still closed: a line at 12.3 is
    // refused, one at 12.31 goes out.
    EXPECT_FLOAT_EQ(o.speechTimer.until, 12.3f);
    EXPECT_FALSE(o.Say(12.3f, "B", 0, nullptr, nullptr, 2)) << "within 0.3 s of the line's end";
    EXPECT_TRUE(o.Say(12.31f, "B", 0, nullptr, nullptr, 2));
    // A shout is heard even when nothing plays, and the timer keeps the noise.
    radio.answer = 0.0f;
    // Zeroed so that the strength read below can only come from this call.
    o.lastNoiseStrength = 0;
    EXPECT_TRUE(o.Say(20.0f, "NO_SUCH", 1, nullptr, nullptr, 2));
    EXPECT_EQ(o.lastNoiseStrength, gAITuning.YellAtSuspect);
    EXPECT_EQ(o.speechTimer.lineCounter, gAITuning.YellAtSuspect);
    // At time 0 or before: noise only, nothing plays, the timer stays.
    radio.lines.clear();
    // Starts the timer afresh and notes its end, so that the check after the call at time 0 can
    // show that the timer was not touched.
    o.speechTimer.Init();
    const float until = o.speechTimer.until;
    o.lastNoiseStrength = 0;
    EXPECT_TRUE(o.Say(0.0f, "C", 1, nullptr, nullptr, 2));
    EXPECT_TRUE(radio.lines.empty());
    EXPECT_EQ(o.lastNoiseStrength, gAITuning.YellAtSuspect);
    EXPECT_FLOAT_EQ(o.speechTimer.until, until);
    // A player's officer never speaks through its brain.
    o.character->mIsClientControlled.value = 1;
    // Time 100 lies well past the timer's end, and the same officer spoke before, so the refusal
    // comes from the client flag alone.
    EXPECT_FALSE(o.Say(100.0f, "D", 0, nullptr, nullptr, 2));
    EXPECT_TRUE(radio.lines.empty());
}

} // namespace

namespace {

// The score the cover search gave the spot, -1 when it gave none there.
double ScoreOf(const PathPointArray& list, const GridPoint& spot) {
    // The first entry at the spot decides, should the list hold it more than once.
    for (int i = 0; i < list.Count(); ++i)
        if (GridPointsMatch(list.At(i).point, spot)) return list.At(i).score;
    return -1.0;
}

TEST_F(CommandStateTest, ACoverSpotBelowTheThreatRatingIsApproachedCrouching) {
    // The side leader has no position: only the officer's own search counts.
    PlaceOfficer(20, 20, 0).position.Clear();
    AIOfficer& o = PlaceOfficer(150, 36);
    Allocate();
    const int32_t reach = 200;
    // Collects the ratings that were really compared, so the check at the end can prove the loop
    // reached the limit value.
    std::vector<double> seen;
    for (float x : {120.0f, 135.0f, 150.0f, 165.0f, 175.0f}) {
        for (float z : {8.0f, 36.0f, 64.0f}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(z));
            MoveTo(o, x, z);
            // The crouch flag is read after each attempt, so each position starts from a reset
            // mover.
            o.mover.Reset();
            const GridPoint p = Offset(o.position, 0, 0, 0);
            GridPoint target = MakeGridPoint(p.x + 40, p.y, p.z);
            // False means there is no spot to go to: the officer covers from where it stands and
            // there is no rating to compare.
            if (!o.RunPrepareCover(10.0f, 0, target, reach, 0)) {
                EXPECT_EQ(o.commandState, CmdState::Covering);
                continue;
            }
            EXPECT_EQ(o.commandState, CmdState::MoveToCover);
            PathPointArray list(20), occupied(20);
            manager->CollectOccupiedPoints(occupied, &o);
            // Repeats the search from the same position with the same target and reach, since the
            // officer keeps the chosen spot in its hold point but its rating is needed here. The
            // arguments must stay in step with those of the officer's own search, or the scores
            // stop matching.
            FindCoverPositions(map, o.position, target, reach, gAITuning.CoverDistance, true, false, list, &occupied, 1,
                               true);
            const double score = ScoreOf(list, o.holdPoint);
            // The chosen spot is not in this list, so its rating is unknown and the position says
            // nothing about crouching.
            if (score < 0.0) continue;
            seen.push_back(score);
            // The limit itself counts as good cover: a rating just under 3.0 is approached
            // crouching, exactly 3.0 upright.
            EXPECT_EQ(o.mover.crouch, score < 3.0 ? 1 : 0) << score;
        }
    }
    // Without this the test could pass with each position skipped or none on the limit, and a
    // change from "below" to "at most" would go unnoticed.
    EXPECT_NE(std::find(seen.begin(), seen.end(), 3.0), seen.end()) << "a spot rated exactly 3.0 was tried";
}

TEST_F(CommandStateTest, ACoveringOfficerLeavesASecuredOrFallenTargetForThePoint) {
    AIOfficer& o = PlaceOfficer(120, 10);
    AICharacter& t = Place(3, 170, 10);
    Allocate();
    // Stands between the officer at x 120 and the suspect at x 170, both at z 10, so the suspect
    // is hidden while the target point set below is not.
    Wall(140, 0, 146, 30);
    struct Case {
        uint8_t condition;
        bool moves;
    } cases[] = {{kCharStanding, true}, {kCharSecured, false}, {kCharDowned, false}, {kCharDead, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.condition));
        SetCondition(t, c.condition);
        o.mover.Reset();
        // The first row ends in MoveToCover, so the state is set again for each condition.
        o.SetCommandState(CmdState::Covering, 0);
        o.actionTarget = &t;
        // The target point itself lies in plain view.
        o.SetTargetPoint(Offset(o.position, 0, 0, 20));
        // A standing target behind the wall sends the officer off to find a better spot. One that
        // is secured, downed or dead no longer counts, and as the point itself can be seen from
        // here, the officer stays in Covering.
        o.RunCovering(10.0f);
        EXPECT_EQ(o.commandState, c.moves ? CmdState::MoveToCover : CmdState::Covering);
    }
}

} // namespace

namespace {

TEST_F(CommandStateTest, AFollowerAsksForARegroupUnlessItIsClosingIn) {
    AIOfficer& o = PlaceOfficer(20, 30);
    Allocate();
    AITeam& team = *manager->teams[0];
    team.AddMember(&o, 0);
    o.SetCommandState(CmdState::Following, 0);
    const GridPoint goal = MakeGridPoint(o.position.x + 300, o.position.y, o.position.z);
    struct Case {
        const char* name;
        int32_t endFromGoal; // the path's end point, this far short of the goal along x
        int32_t pathState;
        bool regroup;
    } cases[] = {
        {"in the ring", 60, 3, false},
        {"outside it but walking nearer", 200, 3, false},
        {"outside it, standing", 200, 0, true},
        {"outside it and walking away", 310, 3, true},
    };
    // The officer stands 300 from the goal. A path ending 200 short of it brings the officer
    // closer and one ending 310 short takes it away, so only the second asks for a regroup. With
    // path state 0 nothing is being walked, and the same 200 no longer helps.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, as a request raised in one row would otherwise be read as the
        // answer of the next.
        team.regroup = 0;
        team.leaderGoal = goal;
        team.leaderPoint = MakeGridPoint(goal.x + 40, goal.y, goal.z);
        o.mover.path.goal = MakeGridPoint(goal.x - c.endFromGoal, goal.y, goal.z);
        o.mover.path.state = c.pathState;
        o.RunFollowing();
        EXPECT_EQ(team.regroup, c.regroup ? 1 : 0);
    }
    // The last row leaves a walking state that was written by hand; it is put back before the
    // fixture is torn down.
    o.mover.path.state = 0;
}

} // namespace

namespace {

TEST_F(CommandStateTest, AStackerInTheEntryCellNearerTheDoorThanItsPlaceStops) {
    AIOfficer& o = PlaceOfficer(60, 36);
    Allocate();
    // The case needs the officer to stand in the cell the team enters from, so its own cell is
    // made the entry cell.
    manager->teams[0]->entryCell = o.cell;
    const GridPoint door = MakeGridPoint(o.position.x + 31, o.position.y, o.position.z);
    struct Case {
        const char* name;
        int32_t placeFromDoor;
        bool stops;
    } cases[] = {
        {"its place lies farther from the door", 61, true},
        {"its place lies between it and the door", 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recording[0]->ready = 0;
        // Goes before the hold point is set, because the first row ends in InPosition and changing
        // the state may move that point.
        o.SetCommandState(CmdState::MovingToPosition, 0);
        o.holdPoint = MakeGridPoint(door.x - c.placeFromDoor, door.y, door.z);
        o.commandDoorPoint = door;
        // Walking there.
        o.mover.path.goal = o.holdPoint;
        o.mover.timer.mode = AITimer::kFree;
        o.UpdateCommandState(10.0f);
        // The officer is 31 from the door. A place 61 away would mean walking back, so it stops
        // and reports ready where it is; a place 5 away is still ahead, so it walks on.
        EXPECT_EQ(o.commandState, c.stops ? CmdState::InPosition : CmdState::MovingToPosition);
        EXPECT_EQ(recording[0]->ready, c.stops ? 1 : 0);
    }
}

} // namespace

namespace {

TEST_F(CommandStateTest, AFollowerCoversTheNearestThreatOfficersFirst) {
    AIOfficer& o = PlaceOfficer(20, 30);
    // Farther off than the suspect on purpose: 40 along x against about 28 for the suspect. If
    // distance alone decided, the first row would cover the suspect.
    AIOfficer& enemy = PlaceOfficer(60, 30, 6);
    AICharacter& suspect = Place(3, 40, 50);
    Allocate();
    o.SetCommandState(CmdState::Following, kNoTeam);
    struct Case {
        const char* name;
        bool officerSeen;
        uint8_t suspectCondition;
        const GridPoint* covered; // null: the target point stays
    } cases[] = {
        {"an enemy officer and a suspect", true, kCharStanding, &enemy.position},
        {"a suspect alone", false, kCharStanding, &suspect.position},
        {"a secured suspect", false, kCharSecured, nullptr},
    };
    const float t = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetCondition(suspect, c.suspectCondition);
        // Sight starts empty in each row; otherwise the enemy officer noted in the first row would
        // still be known in the second.
        o.vision.Free();
        o.vision.Allocate(0, 1, 2);
        o.vision.updateTime = t;
        o.vision.Note(&suspect, t);
        // The counts are set by hand beside the note, as the test runs no sight update. They are
        // indexed by kind minus one.
        o.vision.knownCount[kBrainSuspect - 1] = o.vision.inViewCount[kBrainSuspect - 1] = 1;
        if (c.officerSeen) {
            o.vision.Note(&enemy, t);
            o.vision.knownCount[kBrainOfficer - 1] = o.vision.inViewCount[kBrainOfficer - 1] = 1;
        }
        // A marker no character stands on: the secured suspect must leave it in place, which shows
        // that the target point was not written at all.
        const GridPoint before = MakeGridPoint(1, 2, 3);
        o.SetTargetPoint(before);
        o.RunFollowing();
        const GridPoint& expected = c.covered ? *c.covered : before;
        EXPECT_TRUE(GridPointsMatch(*o.GetTargetPoint(), expected));
    }
}

} // namespace
