#include "NavTestSupport.h"
#include "ai/nav/NodeList.h"

namespace {

GridPoint P(int x, int y, int z) {
    return MakeGridPoint(x, y, z);
}

// A hand-made node graph: cells with one room each, records placed and linked by hand.
class NodeGraphTest : public NavMapTest {
protected:
    void SetUp() override {
        NavMapTest::SetUp();
        gCubeCellMap = &map;
        map.waypointNodes.reset(new WaypointNodeRecord[40]);
        plat::headless::FreezeClock(1000);
        map.searchDeadline = 100000;
    }
    void Cells(int n) {
        map.cells.reset(new CubeCell[size_t(n)]);
        map.cellCount = static_cast<int16_t>(n);
        for (int i = 0; i < n; ++i) {
            FakeRoom& room = world.AddRoom("cell" + std::to_string(i), {0, 0, 0}, {1, 1, 1});
            room.good = 1;
            map.cells[i].entities[0] = &room;
            map.cells[i].entityCount = 1;
            map.cells[i].cellIndex = static_cast<uint16_t>(i);
            rooms.push_back(&room);
        }
    }
    WaypointNodeRecord* Node(int cell, int x, int z) {
        WaypointNodeRecord& r = map.waypointNodes[map.waypointCount];
        r = WaypointNodeRecord{};
        r.index = static_cast<uint16_t>(map.waypointCount++);
        r.point = P(x, 11, z);
        r.cell = static_cast<uint16_t>(cell);
        CubeCell& c = map.cells[cell];
        r.slot = static_cast<uint8_t>(c.waypointCount);
        c.waypoints[c.waypointCount++] = &r;
        return &r;
    }
    static void Link(WaypointNodeRecord* a, int dir, WaypointNodeRecord* b) {
        a->links[dir] = b;
        b->links[dir < 8 ? (dir + 4) % 8 : 8] = a;
    }
    std::vector<GridPoint> Route() {
        std::vector<GridPoint> out;
        for (PathNode* n = route.route.head; n; n = n->next)
            out.push_back(n->point);
        return out;
    }
    static bool Same(const std::vector<GridPoint>& got, const std::vector<WaypointNodeRecord*>& want) {
        if (got.size() != want.size()) return false;
        for (size_t i = 0; i < got.size(); ++i)
            if (!GridPointsMatch(got[i], want[i]->point)) return false;
        return true;
    }
    AIRoute route;
    std::vector<FakeRoom*> rooms;
};

TEST_F(NodeGraphTest, EqualOrMissingCellsAndUnsetPointsGiveNoSearch) {
    Cells(2);
    WaypointNodeRecord* a = Node(0, 0, 0);
    WaypointNodeRecord* b = Node(1, 30, 0);
    Link(a, 2, b);
    route.route.Append(P(1, 2, 3), 0, 0);
    struct Case {
        uint16_t s, g;
        GridPoint start;
        int8_t result;
        bool untouched;
    } cases[] = {
        {0, 0, P(0, 11, 0), 0, true},
        {65535, 1, P(0, 11, 0), 0, true},
        {0, 65535, P(0, 11, 0), 0, true},
        {0, 1, GridPoint{}, -1, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchNodePath(route, c.s, c.g, c.start, P(30, 11, 0), true, false), c.result) << c.s << c.g;
        EXPECT_EQ(Route().size(), 1u);
    }
    EXPECT_EQ(SearchNodePath(route, 0, 1, P(0, 11, 0), P(30, 11, 0), true, false), 1);
    EXPECT_TRUE(Same(Route(), {a, b}));
    EXPECT_EQ(route.route.cursor, route.route.head);
}

TEST_F(NodeGraphTest, AStartCellWithoutLinksOutGivesNoRoute) {
    Cells(2);
    WaypointNodeRecord* a = Node(0, 0, 0);
    WaypointNodeRecord* a2 = Node(0, 10, 0);
    Node(1, 30, 0);
    Link(a, 2, a2); // inside the cell only
    EXPECT_EQ(SearchNodePath(route, 0, 1, P(0, 11, 0), P(30, 11, 0), true, false), -1);
    EXPECT_EQ(SearchNodePath(route, 1, 0, P(30, 11, 0), P(0, 11, 0), true, false), -1); // no nodes linked at all
}

TEST_F(NodeGraphTest, AnUnclearedRoomWinsOnlyWhenTheClearedWayIsMoreThanThreeTimesLonger) {
    struct Case {
        int bendOfClearedWay;
        bool throughCleared;
    } cases[] = {{0, true}, {50, false}};
    for (const Case& c : cases) {
        map.waypointCount = 0;
        rooms.clear();
        world.rooms.clear();
        Cells(4); // 0 start, 1 cleared, 2 goal, 3 not cleared
        rooms[3]->good = 0;
        WaypointNodeRecord* a = Node(0, 0, 0);
        WaypointNodeRecord* b = Node(1, 50, c.bendOfClearedWay);
        WaypointNodeRecord* g = Node(2, 100, 0);
        WaypointNodeRecord* d = Node(3, 90, -1);
        Link(a, 1, b);
        Link(b, 3, g);
        Link(a, 2, d);
        Link(d, 0, g);
        // Cleared way 100 or 141; the other 90 + 3 x 10 = 120.
        ASSERT_EQ(SearchNodePath(route, 0, 2, a->point, g->point, true, false), 1);
        EXPECT_TRUE(Same(Route(), c.throughCleared ? std::vector{a, b, g} : std::vector{a, d, g}))
            << c.bendOfClearedWay;
    }
}

TEST_F(NodeGraphTest, ConsecutiveNodesOfOneCellAreJoinedByItsLinksOrTheSecondIsLeftOut) {
    for (bool linked : {true, false}) {
        map.waypointCount = 0;
        world.rooms.clear();
        rooms.clear();
        Cells(3);
        WaypointNodeRecord* a = Node(0, 0, 0);
        WaypointNodeRecord* b1 = Node(1, 30, 0);
        WaypointNodeRecord* b2 = Node(1, 60, 0);
        WaypointNodeRecord* c = Node(2, 90, 0);
        a->links[2] = b1;
        b1->links[6] = a;
        b2->links[2] = c;
        c->links[6] = b2;
        if (linked) Link(b1, 1, b2);
        ASSERT_EQ(SearchNodePath(route, 0, 2, a->point, c->point, true, false), 1);
        EXPECT_TRUE(Same(Route(), linked ? std::vector{a, b1, b2, c} : std::vector{a, b1, c})) << linked;
    }
}

TEST_F(NodeGraphTest, TheLinksInsideACellFindTheShortestChain) {
    Cells(1);
    WaypointNodeRecord* s = Node(0, 0, 0);
    WaypointNodeRecord* m1 = Node(0, 50, 40);
    WaypointNodeRecord* m2 = Node(0, 50, 0);
    WaypointNodeRecord* t = Node(0, 100, 0);
    Link(s, 1, m1);
    Link(m1, 3, t);
    Link(s, 2, m2);
    Link(m2, 2, t);
    NodeList chain(20);
    chain.Add(s, true);
    ASSERT_TRUE(SearchWithinCell(chain, t, true));
    ASSERT_EQ(chain.Count(), 3);
    EXPECT_EQ(chain.Node(1), m2);
    EXPECT_EQ(chain.Node(2), t);
    NodeList alone(20);
    WaypointNodeRecord* loose = Node(0, 300, 300);
    alone.Add(s, true);
    EXPECT_FALSE(SearchWithinCell(alone, loose, true));
    EXPECT_EQ(alone.Count(), 1);
}

TEST_F(NodeGraphTest, ASearchStoppedByTheDeadlineFinishesInOneContinue) {
    Cells(3);
    WaypointNodeRecord* a = Node(0, 0, 0);
    WaypointNodeRecord* b = Node(1, 30, 0);
    WaypointNodeRecord* c = Node(2, 60, 0);
    Link(a, 2, b);
    Link(b, 2, c);
    map.searchDeadline = 1000; // reached already
    EXPECT_EQ(SearchNodePath(route, 0, 2, a->point, c->point, true, true), 0);
    EXPECT_TRUE(route.route.IsEmpty());
    EXPECT_EQ(ContinueNodeSearch(route, 0, 2, a->point, c->point, true), 1);
    EXPECT_TRUE(Same(Route(), {a, b, c}));
    EXPECT_EQ(route.open.Count(), 0);
}

TEST_F(NodeGraphTest, TheFullNodeValidationReportsUnlinkedNodesAndCells) {
    Cells(3);
    WaypointNodeRecord* a = Node(0, 0, 0);
    WaypointNodeRecord* a2 = Node(0, 0, 30);
    WaypointNodeRecord* b = Node(1, 30, 0);
    Node(2, 300, 0);
    Link(a, 2, b);
    (void)a2;
    ASSERT_TRUE(ValidateWaypointNodes(true));
    auto count = [](const std::string& text) {
        int n = 0;
        for (const std::string& line : DebugLines()) n += line.find(text) != std::string::npos;
        return n;
    };
    // a and a2 share a cell without a link, both ways; the third cell is cut off from both others, both ways.
    EXPECT_EQ(count("could not path to waypoint"), 2);
    EXPECT_EQ(count("Could not path from Cell"), 4);
    EXPECT_EQ(count("Could not path from Cell cell0 to Cell cell1."), 0);
}

TEST_F(NodeGraphTest, TrimmingTheRouteEndsFollowsTheLinesOfSight) {
    PathNodeList list;
    for (int x : {0, 100, 200})
        list.Append(P(x, 11, 0), 0, 0);
    GridPoint p = P(200, 11, 100);
    AIRoute::TrimRouteEnd(list, p);
    EXPECT_TRUE(GridPointsMatch(p, P(100, 11, 0)));
    EXPECT_FALSE(GridPointsMatch(list.tail->point, P(200, 11, 0)));
    // A wall between p and the node before the tail keeps the tail.
    list.Append(P(200, 11, 0), 0, 0);
    world.AddBox({200, -50, 60}, {260, 100, 62}, 128);
    p = P(200, 11, 100);
    AIRoute::TrimRouteEnd(list, p);
    EXPECT_TRUE(GridPointsMatch(p, P(200, 11, 0)));
    EXPECT_TRUE(GridPointsMatch(list.tail->point, P(200, 11, 0)));
    // The start: the cursor node goes when its successor is in sight.
    GridPoint q = P(-50, 11, 0);
    AIRoute::TrimRouteStart(list, q);
    EXPECT_TRUE(GridPointsMatch(q, P(100, 11, 0)));
    EXPECT_TRUE(GridPointsMatch(list.cursor->point, P(100, 11, 0)));
}

} // namespace
