// The compass and the target marks: which team's order they follow, the
// distance and arrows in sight and along a searched route behind walls, the
// route lines, and where the marks land on the screen.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "ThreeRoomFixture.h"
#include "HudTestSupport.h"
#include "ai/core/AITeamStatus.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ui/hud/UICompass.h"
#include "ui/hud/UITargetIndicators.h"

namespace hudtest {
namespace {

// Team status as the client's copy of the AI status entity answers it.
class FakeTeams : public AITeamStatusService {
public:
    // Any number outside 0 to 5 reads as team 2, so the leader's 255 sees the orders and points of
    // team 2.
    static int Read(int32_t t) { return t >= 0 && t <= 5 ? t : 2; }
    int32_t GetCommand(int32_t t) override { return command[Read(t)]; }
    // Unlike the other lookups, an unknown team gets no character here instead of team 2's.
    GameEntity* GetCharacter(int32_t t) override { return t >= 0 && t <= 5 ? character[t] : nullptr; }
    GameEntity* GetLastCell(int32_t t) override { return lastCell[Read(t)]; }
    GameEntity* GetLastDoor(int32_t) override { return nullptr; }
    GVector GetLastPoint(int32_t) override { return {0, 0, 0}; }
    bool IsTeamValid(int32_t) override { return true; }
    GameEntity* GetLeaderTarget(int32_t, int32_t) override { return nullptr; }
    GVector GetCommandPoint(int32_t t) const override { return point[Read(t)]; }
    GVector GetCommandPointForSquadPosition(int32_t) const override { return rolePoint; }

    int32_t command[6] = {1, 1, 1, 1, 1, 1};
    GVector point[6] = {};
    GameEntity* character[6] = {};
    GameEntity* lastCell[6] = {};
    GVector rolePoint{1e8f, 1e8f, 1e8f};
};

// A world of walls for the traces and a camera at the player's eye looking along +z.
class SightGame : public FakeHudGame {
public:
    // The mask is logged even when nothing is hit, so tests can check which traces were made. With
    // no wall set every line is clear, and hit is cleared first because a wall function may leave
    // it alone.
    bool TraceHit(const GVector& start, const GVector& end, uint32_t mask, GameEntity*, GVector& point, GVector&,
                  GameEntity*& hit) override {
        traces.push_back(mask);
        hit = nullptr;
        return wall && wall(start, end, point, hit);
    }
    // The camera never turns: camera space is the world point minus the eye. A point behind the
    // eye gets a negative z but is still reported as converted, so the caller has to leave it out.
    bool ToCameraSpace(const GVector& world, GVector& out) override {
        out = {world.x - eye.x, world.y - eye.y, world.z - eye.z};
        return true;
    }
    // With these values a point projects to x = 320 + 320 * x / z and y = 240 when level with the
    // eye, which is where the expected screen points below come from.
    ScreenProjection CameraProjection() override { return {320, 240, 320, 240, 1, 0}; }
    void SetDebugLines(const void*, int32_t count) override { lineSets.push_back(count); }

    std::function<bool(const GVector&, const GVector&, GVector&, GameEntity*&)> wall;
    std::vector<uint32_t> traces;
    std::vector<int32_t> lineSets;
    GVector eye{0, 0, 0};
};

// A wall across the line at z = wallZ, everywhere.
auto WallAt(float wallZ) {
    return [wallZ](const GVector& a, const GVector& b, GVector& point, GameEntity*&) {
        // A positive product means both ends lie on the same side of the wall. The second test
        // keeps a line running parallel to the wall out of the division below. An end exactly on
        // the wall counts as a hit.
        if ((a.z - wallZ) * (b.z - wallZ) > 0.0f || a.z == b.z) return false;
        // This is the fraction of the line before the wall: from z 0 to z 200 with the wall at
        // 100, t is 0.5 and the hit is the midpoint.
        const float t = (wallZ - a.z) / (b.z - a.z);
        point = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, wallZ};
        return true;
    };
}

class CompassTargetTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // Sprite-less strips: the frames still count, so the chosen frame shows.
        std::string layout = LayoutText();
        // Each plain indicator line is replaced by one with a frame count, 32 for the compass to
        // match its dial and 4 for the marks. The plain line must appear in the layout word for
        // word; otherwise find returns npos and replace throws.
        for (const char* kind : {"Compass", "TargetObject", "TargetCharacter"}) {
            const std::string plain = IndicatorLine(kind);
            layout.replace(layout.find(plain), plain.size(),
                           IndicatorLine(kind, "NONE", 0, 7, std::string(kind) == "Compass" ? 32 : 4));
        }
        // The same text goes under all five names, so the indicators are there whichever layout
        // the root loads.
        for (const char* name : {"UIOfficerLead.dat", "UIOfficer.dat", "UIDMLead.dat", "UIDMOfficer.dat",
                                 "UIDeathmatch.dat"})
            Put(name, layout);
        // The fakes and the player's role have to be in place before Build. The eye is read only
        // afterwards, because it comes from the root that Build creates.
        SetHudGame(&sight);
        previous_ = TheAITeamStatus();
        SetAITeamStatus(&teams);
        player->mPos.value = {0, 0, 0};
        player->mCharHeading.value = 0.0f;
        player->mCurCharRole.value = 1; // an officer of the red pair: the compass follows team 0
        Build();
        sight.eye = root->PlayerEyePoint();
    }
    void TearDown() override {
        // The HUD goes first, while the fake services its elements use are still installed.
        root.reset();
        SetAITeamStatus(previous_);
        HudTest::TearDown();
    }
    // The compass measures from this point, 36 below the view point. Targets are placed relative
    // to it so that the expected distances come out as whole feet.
    GVector ViewFoot() const {
        GVector p = player->GetViewPoint();
        p.y -= 36.0f;
        return p;
    }

    SightGame sight;
    FakeTeams teams;
    AITeamStatusService* previous_ = nullptr;
};

TEST(CompassDial, StepsRunClockwiseFromStraightUpAndArrowsCentreOnTheirSector) {
    // The circle has 32 steps and screen y grows downwards, so step 0 is (0, -1) and step 8, a
    // quarter turn, is (1, 0). Step 1 must match 0.195 and -0.981 to float precision, so the dial
    // holds three-decimal values and not full sines.
    struct Case {
        int32_t k;
        float dx, dy;
    } cases[] = {{0, 0.0f, -1.0f}, {8, 1.0f, 0.0f}, {16, 0.0f, 1.0f}, {24, -1.0f, 0.0f}, {1, 0.195f, -0.981f}};
    for (const Case& c : cases) {
        float dx, dy;
        UICompass::DialStep(c.k, dx, dy);
        EXPECT_FLOAT_EQ(dx, c.dx) << c.k;
        EXPECT_FLOAT_EQ(dy, c.dy) << c.k;
    }
    const GVector eye{0, 0, 0};
    // One sector is a 32nd of a turn, 11.25 degrees. Frame 0 reaches half a sector to each side,
    // 5.625 degrees, so 0.49 of a sector is still inside it and 0.51 is not.
    const float sector = 3.14159265f / 16.0f;
    EXPECT_EQ(UICompass::ArrowFrame(eye, {0, 0, 100}, 0.0f), 0) << "straight ahead";
    EXPECT_EQ(UICompass::ArrowFrame(eye, {0, 50, 100}, 0.0f), 0) << "height does not turn the arrow";
    // Just inside either edge of sector 0 and just past its right edge.
    EXPECT_EQ(UICompass::ArrowFrame(eye, {std::sin(sector * 0.49f) * 100, 0, std::cos(sector * 0.49f) * 100}, 0.0f), 0);
    EXPECT_EQ(UICompass::ArrowFrame(eye, {-std::sin(sector * 0.49f) * 100, 0, std::cos(sector * 0.49f) * 100}, 0.0f),
              0);
    // Both directions fall in the neighbouring sector, which runs from 0.5 to 1.5. They are
    // compared with each other, so this checks where the sector ends and not which number it has.
    EXPECT_EQ(UICompass::ArrowFrame(eye, {std::sin(sector * 0.51f) * 100, 0, std::cos(sector * 0.51f) * 100}, 0.0f),
              UICompass::ArrowFrame(eye, {std::sin(sector * 1.4f) * 100, 0, std::cos(sector * 1.4f) * 100}, 0.0f));
    // The target is still along +z but the heading has turned by pi, and half a turn is 16 of the
    // 32 frames.
    EXPECT_EQ(UICompass::ArrowFrame(eye, {0, 0, 100}, 3.14159265f), 16) << "behind the heading";
}

TEST_F(CompassTargetTest, ACommandPointInSightShowsTheStraightDistanceAndBothArrowsAlike) {
    auto* compass = dynamic_cast<UICompass*>(root->FindHudElement(18));
    ASSERT_NE(compass, nullptr);
    const GVector target{ViewFoot().x, ViewFoot().y, ViewFoot().z + 120.0f};
    // In these tests command 1 stands for no order, and 4 is an order with a point to go to.
    teams.command[0] = 4;
    teams.point[0] = target;
    teams.rolePoint = target;
    compass->Update();
    EXPECT_TRUE(compass->HasTarget());
    // Units are inches and the distance is in feet: 120 / 12 = 10.
    EXPECT_EQ(compass->Distance(), 10) << "120 inches";
    GridPoint g;
    WorldToGrid(target, g);
    // In sight, the next waypoint is simply the grid cell of the target itself.
    EXPECT_EQ(compass->NextWaypoint().x, g.x);
    EXPECT_EQ(compass->NextWaypoint().z, g.z);
    compass->Draw();
    EXPECT_EQ(compass->Text(), "10'");
    EXPECT_EQ(compass->CurrentFrame(), UICompass::ArrowFrame(sight.eye, target, 0.0f));
    EXPECT_EQ(compass->LineCount(), 0);
    // Draw has to send a count of 0 even without a route, or lines set earlier would stay on
    // screen.
    ASSERT_FALSE(sight.lineSets.empty());
    EXPECT_EQ(sight.lineSets.back(), 0) << "no route clears the lines";
}

TEST_F(CompassTargetTest, WithoutAnOrderForTheTeamOrItsElementNothingShows) {
    auto* compass = dynamic_cast<UICompass*>(root->FindHudElement(18));
    ASSERT_NE(compass, nullptr);
    // A role point alone must not bring up the compass; without an order there is no target.
    teams.rolePoint = {10, 0, 10};
    compass->Update();
    compass->Draw();
    EXPECT_FALSE(compass->HasTarget());
    EXPECT_EQ(compass->Text(), "");
    // The element's order stands in for the team's own.
    teams.command[2] = 4;
    // The player's team 0 still has no order, so the compass falls back to team 2. Its point is
    // 240 inches to the side, which reads as 20 feet.
    teams.point[2] = {ViewFoot().x + 240.0f, ViewFoot().y, ViewFoot().z};
    compass->Update();
    EXPECT_TRUE(compass->HasTarget());
    EXPECT_EQ(compass->Distance(), 20);
}

TEST_F(CompassTargetTest, BehindAWallWithoutNavigationOrForALeaderNoRouteIsSearched) {
    auto* compass = dynamic_cast<UICompass*>(root->FindHudElement(18));
    ASSERT_NE(compass, nullptr);
    // The wall at 50 stands between the player and the point at 120, so the straight distance may
    // not be used.
    sight.wall = WallAt(ViewFoot().z + 50.0f);
    teams.command[0] = teams.command[2] = 4;
    teams.point[0] = teams.point[2] = {ViewFoot().x, ViewFoot().y, ViewFoot().z + 120.0f};
    // Without a cell map no route can be searched, and a distance of 0 then means the way is
    // unknown, not that the player has arrived.
    ASSERT_EQ(gCubeCellMap, nullptr);
    compass->Update();
    EXPECT_TRUE(compass->HasTarget()) << "the point is known, only the way is not";
    EXPECT_EQ(compass->Distance(), 0);
    EXPECT_FALSE(IsGridPointSet(compass->NextWaypoint()));
    EXPECT_EQ(compass->LineCount(), 0);
}

// The compass over the three-room building's cell map: from the lobby to the store.
class CompassRouteTest : public CompassTargetTest {
protected:
    void SetUp() override {
        CompassTargetTest::SetUp();
        // Tuning and the path failure report are global, so they are reset to keep an earlier test
        // from changing this search.
        ResetAITuning();
        ResetPathFailureReport();
        nav = std::make_unique<FakeNavWorld>();
        // The map name decides which file is loaded: "test" here goes with the "test.ccm" stored
        // below.
        nav->mapName = "test";
        ThreeRoomTest::BuildThreeRooms(*nav);
        std::ifstream in(std::string(VESK_NAV_FIXTURES) + "/three_rooms.ccm", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // A fixture file that cannot be opened leaves the buffer empty, so the setup stops here
        // instead of at a less clear failure in Load.
        ASSERT_FALSE(bytes.str().empty());
        Put("test.ccm", bytes.str());
        gCubeCellMap = &map;
        ASSERT_TRUE(map.Load(false));
        player->mPos.value = {40.2f, 16.7f + 36.0f, 36.2f};
        // The player has just been moved, so the eye taken in the base SetUp is out of date and
        // must be read again.
        sight.eye = root->PlayerEyePoint();
        // The lobby's wall with the door stands between the player and the store.
        sight.wall = [](const GVector& a, const GVector& b, GVector& point, GameEntity*&) {
            // Any line that crosses x 108 is blocked, even through the doorway. From x 40 to 220
            // the product is -68 * 112, negative, so it is a hit; from 40 to 100 it is positive
            // and clear.
            if ((a.x - 108.0f) * (b.x - 108.0f) > 0.0f) return false;
            point = {108.0f, a.y, a.z};
            return true;
        };
        teams.command[0] = 4;
        teams.point[0] = {220.2f, 16.7f, 36.2f};
        teams.rolePoint = teams.point[0];
    }
    void TearDown() override {
        // The global pointer is cleared first because the map belongs to this fixture, and other
        // tests here assert that no map is set.
        gCubeCellMap = nullptr;
        nav.reset();
        CompassTargetTest::TearDown();
    }
    UICompass& Compass() { return *dynamic_cast<UICompass*>(root->FindHudElement(18)); }
    // Frames until the sliced search is done.
    void Search() {
        // The search runs in slices over several updates, and a distance above 0 marks its end.
        // The limit of 50 keeps a failed search from looping forever; the distance then stays 0
        // for the test to catch.
        for (int i = 0; i < 50 && Compass().Distance() == 0; ++i)
            Compass().Update();
    }

    std::unique_ptr<FakeNavWorld> nav;
    CubeCellMap map;
};

TEST_F(CompassRouteTest, BehindAWallTheDistanceIsTheRouteLengthAndTheArrowTheNextWaypoint) {
    Search();
    // Player and goal have the same z, so the difference in x is the whole straight line: about
    // 180 inches, or 15 feet.
    const int32_t straight = static_cast<int32_t>((220.2f - ViewFoot().x) / 12.0f);
    ASSERT_GT(Compass().Distance(), 0) << "the route was found";
    EXPECT_GE(Compass().Distance(), straight) << "a route is never shorter than the straight line";
    ASSERT_TRUE(IsGridPointSet(Compass().NextWaypoint()));
    GridPoint goal;
    WorldToGrid(teams.point[0], goal);
    EXPECT_NE(Compass().NextWaypoint().x, goal.x) << "the arrow points along the way, not at the goal";
    // The lines: separate red segments from the player on, never more than 100 points.
    ASSERT_GE(Compass().LineCount(), 2);
    EXPECT_LE(Compass().LineCount(), kCompassLinePoints);
    // The points are drawn in pairs, two to a segment, so an odd count would leave a segment
    // without an end.
    EXPECT_EQ(Compass().LineCount() % 2, 0);
    EXPECT_EQ(Compass().Lines()[0].diffuse, kCompassLineColour);
    EXPECT_FLOAT_EQ(Compass().Lines()[0].x, ViewFoot().x);
    for (int32_t i = 2; i < Compass().LineCount(); i += 2)
        EXPECT_FLOAT_EQ(Compass().Lines()[i].x, Compass().Lines()[i - 1].x) << "segments join end to start";
    Compass().Draw();
    EXPECT_EQ(sight.lineSets.back(), Compass().LineCount());
    // `path` hides the route; a second press shows it again.
    EXPECT_EQ(Compass().OnGameButton(43, 1), 1);
    EXPECT_EQ(Compass().OnGameButton(43, 0), 0) << "only a press toggles";
    // The press only changes a setting; the next Update and Draw are what take the lines off the
    // screen.
    Compass().Update();
    Compass().Draw();
    EXPECT_EQ(sight.lineSets.back(), 0);
    EXPECT_GT(Compass().Distance(), 0) << "the distance stays";
}

TEST_F(CompassRouteTest, ALeadersCompassNeverSearches) {
    // This compass is built outside the root's layout, with 255 as its team to make it a leader's.
    // It gets the same goal behind the same wall that the test above finds a route to.
    UICompass leader(*root, 99, kIndCompass, "UIOfficer.dat", 255);
    teams.command[2] = 4;
    teams.point[2] = teams.point[0];
    // Several updates are run because a search is sliced and might not show after one.
    for (int i = 0; i < 5; ++i)
        leader.Update();
    EXPECT_TRUE(leader.HasTarget());
    EXPECT_EQ(leader.Distance(), 0);
    EXPECT_EQ(leader.LineCount(), 0);
}

TEST_F(CompassTargetTest, TheMarksFollowTheOwnTeamElseTheElementAndLeadersNeverGetCornerMarks) {
    // Each row gives the indicator's team, a command for teams 0 to 5 and the team expected. Teams
    // 0 and 1 fall back to 2, and 3 and 4 fall back to 5. For example, team 1 with an order only
    // at 5 gives -1. A leader's 255 looks at team 2 alone and comes back as 255, so orders for all
    // the other teams still give -1.
    struct Case {
        int32_t team;
        int32_t commands[6];
        int32_t want;
    } cases[] = {
        {0, {4, 1, 1, 1, 1, 1}, 0},   {0, {1, 1, 4, 1, 1, 1}, 2},   {1, {1, 1, 1, 1, 1, 4}, -1},
        {3, {1, 1, 4, 1, 1, 1}, -1},  {3, {1, 1, 1, 1, 1, 4}, 5},   {4, {1, 1, 1, 1, 4, 4}, 4},
        {255, {1, 1, 4, 1, 1, 1}, 255}, {255, {4, 4, 1, 4, 4, 4}, -1},
    };
    for (const Case& c : cases) {
        FakeTeams t;
        for (int i = 0; i < 6; ++i)
            t.command[i] = c.commands[i];
        EXPECT_EQ(UITargetIndicator::ChooseTeam(t, c.team), c.want) << c.team;
    }
    // Door orders form two ranges, 8 to 17 and 28 to 33. These are their ends, and the loop below
    // tries the numbers just outside them.
    for (int32_t command : {8, 17, 28, 33})
        EXPECT_TRUE(UITargetIndicator::IsDoorOrder(command)) << command;
    for (int32_t command : {1, 7, 18, 27, 34})
        EXPECT_FALSE(UITargetIndicator::IsDoorOrder(command)) << command;

    // A leader's character mark: the element has an order about a character, yet it never shows.
    UITargetCharacterIndicator leader(*root, 98, kIndTargetCharacter, "UIOfficer.dat", 255);
    // Everything a corner mark needs is present, an order and a character, so only the leader's
    // team keeps it hidden.
    teams.command[2] = 22;
    teams.character[2] = player;
    leader.Update();
    EXPECT_FALSE(leader.IsVisible());
}

// The marker's screen point: set by SetPosition, recorded.
class RecordingObject : public UITargetObjectIndicator {
public:
    using UITargetObjectIndicator::UITargetObjectIndicator;
    // The point is copied before it is passed on. Tests empty the list right before Draw, so what
    // it holds afterwards was placed by that Draw alone.
    void SetPosition(const plat::Point* p) override {
        placed.push_back(*p);
        UITargetObjectIndicator::SetPosition(p);
    }
    std::vector<plat::Point> placed;
};
class RecordingCharacter : public UITargetCharacterIndicator {
public:
    using UITargetCharacterIndicator::UITargetCharacterIndicator;
    void SetPosition(const plat::Point* p) override {
        placed.push_back(*p);
        // The frame is noted as each corner is placed, because one indicator draws all the corners
        // and changes its frame between them.
        frames.push_back(CurrentFrame());
        UITargetCharacterIndicator::SetPosition(p);
    }
    std::vector<plat::Point> placed;
    std::vector<int32_t> frames;
};

TEST_F(CompassTargetTest, ADoorPointInViewIsMarked24AboveAndNothingBehindTheEyeOrTooClose) {
    RecordingObject marker(*root, 97, kIndTargetObject, "UIOfficer.dat", 0);
    const GVector eye = sight.eye;
    teams.command[0] = 10; // a door order
    // The point lies 24 below the eye, so raising it by 24 brings it level with the eye and onto
    // the middle line of the screen, y 240.
    teams.point[0] = {eye.x + 100.0f, eye.y - 24.0f, eye.z + 200.0f};
    marker.Update();
    ASSERT_TRUE(marker.IsVisible());
    EXPECT_FLOAT_EQ(marker.Marker().y, eye.y) << "raised 24";
    marker.placed.clear();
    marker.Draw();
    ASSERT_EQ(marker.placed.size(), 1u);
    // The offset is 320 * 100 / 200 = 160. The marker is placed at the projected point itself,
    // with no half frame taken off as there is for a centred marker.
    EXPECT_EQ(marker.placed[0].x, 320 + 160) << "x 100 at depth 200";
    EXPECT_EQ(marker.placed[0].y, 240);
    EXPECT_EQ(sight.traces.back(), 0xF10080u) << "no room given: only the sight trace";

    // Not a door order: no raise.
    teams.command[0] = 4;
    marker.Update();
    EXPECT_FLOAT_EQ(marker.Marker().y, eye.y - 24.0f);

    // Behind the eye, and within 36 units: shown, yet not drawn.
    for (const GVector& p : {GVector{eye.x, eye.y, eye.z - 200.0f}, GVector{eye.x + 20.0f, eye.y, eye.z + 20.0f}}) {
        // The first point is 200 behind the eye; the second is 20 across and 20 ahead, about 28
        // away and so inside the limit of 36. Nothing blocks either one, so Update keeps the
        // marker visible and it is Draw that leaves it out.
        teams.point[0] = p;
        marker.Update();
        EXPECT_TRUE(marker.IsVisible());
        marker.placed.clear();
        marker.Draw();
        EXPECT_TRUE(marker.placed.empty()) << p.z;
    }

    // Behind a wall, with no room in view: hidden.
    teams.point[0] = {eye.x, eye.y, eye.z + 200.0f};
    sight.wall = WallAt(eye.z + 100.0f);
    marker.Update();
    EXPECT_FALSE(marker.IsVisible());

    // An order about a character: no object marker.
    sight.wall = nullptr;
    // The wall is taken away first, so that the character is the only reason left for hiding the
    // marker.
    teams.character[0] = player;
    marker.Update();
    EXPECT_FALSE(marker.IsVisible());
}

TEST_F(CompassTargetTest, LookingIntoTheDoorOrdersRoomCentresTheMarkerEvenBehindAWall) {
    RecordingObject marker(*root, 97, kIndTargetObject, "UIOfficer.dat", 0);
    const GVector eye = sight.eye;
    GameEntity* room = SpawnChar("VSK"); // any entity with a name stands for the room
    room->SetName("Office");
    GameEntity* other = SpawnChar("VSK");
    other->SetName("hall");
    // Order 12 is in the door range, and the last cell set below names the room it is about.
    teams.command[0] = 12;
    teams.point[0] = {eye.x + 300.0f, eye.y, eye.z};
    teams.lastCell[0] = room;
    sight.wall = [](const GVector& a, const GVector& b, GVector& point, GameEntity*&) {
        // A wall to the right; the way ahead is open.
        if (b.x - a.x < 100.0f) return false;
        point = {a.x + 50.0f, a.y, a.z};
        return true;
    };
    // The game reports this as the room at the look point. It differs from the order's room, so
    // neither sight nor room can show the marker.
    sight.room = other;
    marker.Update();
    EXPECT_FALSE(marker.IsVisible()) << "the look point is in another room";
    sight.room = room;
    marker.Update();
    ASSERT_TRUE(marker.IsVisible());
    EXPECT_TRUE(marker.MarkerCentred());
    marker.placed.clear();
    marker.Draw();
    ASSERT_EQ(marker.placed.size(), 1u);
    // Half the frame is taken off each way, so the middle of the marker, not its corner, sits at
    // the screen centre 320, 240.
    EXPECT_EQ(marker.placed[0].x, 320 - marker.FrameWidth() / 2);
    EXPECT_EQ(marker.placed[0].y, 240 - marker.FrameHeight() / 2);
}

TEST_F(CompassTargetTest, CornerMarksFrameTheCharacterAndLeaveOutCornersBehindTheCamera) {
    RecordingCharacter marks(*root, 96, kIndTargetCharacter, "UIOfficer.dat", 0);
    Char* suspect = SpawnChar("VSK");
    suspect->mCharBoundRadius.value = 12.0f;
    suspect->mBoundBoxHeight.value = 36.0f;
    const GVector eye = sight.eye;
    teams.command[0] = 22;
    // The object marker hides for an order about a character; the corner marks need one.
    teams.character[0] = suspect;
    // In front: all four corners drawn, top left first, bottom right last.
    suspect->mPos.value = {eye.x, eye.y, eye.z + 200.0f};
    marks.Update();
    ASSERT_TRUE(marks.IsVisible());
    marks.placed.clear();
    marks.frames.clear();
    marks.Draw();
    ASSERT_EQ(marks.placed.size(), 4u);
    EXPECT_LT(marks.placed[0].x, marks.placed[1].x) << "top left, then top right";
    EXPECT_LT(marks.placed[0].y, marks.placed[2].y) << "top left above bottom left";
    EXPECT_EQ(marks.CurrentFrame(), 1) << "the bottom right's frame stays";

    // Straddling the camera plane: the corners behind it are left out.
    const GBounds b = suspect->GetBounds();
    // Only the size of the box is used, so it does not matter that the bounds were taken before
    // the move below.
    const float halfDepth = (b.max.z - b.min.z) / 2.0f;
    // The centre is a quarter of the box's depth ahead of the eye. With bounds centred on the
    // position and a half depth of 12, the centre is at 6, the near side at -6 behind the camera
    // and the far side at 18 in front.
    suspect->mPos.value = {eye.x + 40.0f, eye.y, eye.z + halfDepth * 0.5f};
    marks.Update();
    marks.placed.clear();
    marks.Draw();
    // Some corners must be drawn and some left out; the exact number is not fixed here.
    EXPECT_GT(marks.placed.size(), 0u);
    EXPECT_LT(marks.placed.size(), 4u);

    // A wall between: hidden.
    suspect->mPos.value = {eye.x, eye.y, eye.z + 200.0f};
    // The wall stands halfway to the character, who is back at 200 straight ahead, where all four
    // corners were drawn before.
    sight.wall = WallAt(eye.z + 100.0f);
    marks.Update();
    EXPECT_FALSE(marks.IsVisible());
}

} // namespace
} // namespace hudtest
