// The cell choices that read the manager's officers: stop nodes reached,
// the next room to clear, and where to flee.
#include <memory>

#include "MotionTestSupport.h"
#include "ai/core/AIPassages.h"
#include "ai/core/AI_Entity.h"

namespace {

class PassageChoicesTest : public MotionWorldTest {
protected:
    void SetUp() override {
        MotionWorldTest::SetUp();
        manager = std::make_unique<AI_Entity>();
    }
    AIOfficer& Officer(int i, const GridPoint& at) {
        AIOfficer& o = manager->officers[i];
        GVector w;
        GridToWorld(at, w);
        o.Init(Spawn("VSK", 1, w.x, w.z, "officer"), kBrainOfficer, int8_t(i));
        o.position = at;
        if (manager->officerCount <= i) manager->officerCount = uint8_t(i + 1);
        return o;
    }
    std::unique_ptr<AI_Entity> manager;
};

TEST_F(PassageChoicesTest, AStopNodeIsReachedWithinTwiceItsRadiusByAFreeOfficer) {
    WaypointNodeRecord& stop = map.waypointNodes[1]; // l2, in the lobby
    stop.isStop = 1;
    stop.stopRadius = 6;
    AIOfficer& o = Officer(0, G(stop.point.x - 13, stop.point.y, stop.point.z));
    MarkDoorsReached(map.cells[0], 1);
    EXPECT_EQ(stop.reached[1], 0) << "13 is beyond 12";
    o.position.x = stop.point.x - 12;
    o.character->mState.value = kCharDowned;
    MarkDoorsReached(map.cells[0], 1);
    EXPECT_EQ(stop.reached[1], 0) << "a downed officer reaches nothing";
    o.character->mState.value = kCharComplying;
    MarkDoorsReached(map.cells[0], 1);
    EXPECT_EQ(stop.reached[1], 1);
    EXPECT_EQ(stop.reached[0], 0) << "per side";
}

TEST_F(PassageChoicesTest, TheNextRoomToClearIsAnUnclearedNeighbour) {
    struct Case {
        bool lobby, store;
        int32_t from, expected;
    } cases[] = {
        {false, false, 1, 0}, // both neighbours uncleared: the first, which leads nowhere further
        {true, false, 1, 2}, {true, true, 1, -1}, {false, false, 0, 1}, {false, false, 2, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.lobby << k.store << " from " << k.from);
        for (int i = 0; i < 3; ++i) map.cells[i].ResetCleared(1);
        if (k.lobby) map.cells[0].MarkCleared(1);
        if (k.store) map.cells[2].MarkCleared(1);
        EXPECT_EQ(FindUnclearedNeighbourCell(map, k.from, 1, false), k.expected);
    }
    EXPECT_EQ(FindUnclearedNeighbourCell(map, 7, 1, false), -1);
}

TEST_F(PassageChoicesTest, FleeingAvoidsTheLeadersCell) {
    // The fleer in the lobby, the threat in the office: only the store is left, unless the leader stands there.
    GridPoint out;
    ASSERT_TRUE(FindEscapePoint(map, Node(0).point, Node(2).point, out, 0));
    EXPECT_EQ(map.CellOfGridPoint(out), 2);
    AIOfficer& leader = Officer(0, Node(3).point);
    leader.cell = 2;
    manager->sideLeader1 = 0;
    EXPECT_FALSE(FindEscapePoint(map, Node(0).point, Node(2).point, out, 0));
}

} // namespace
