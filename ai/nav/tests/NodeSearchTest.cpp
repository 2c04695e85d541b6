/*
 * Checks the route search over linked waypoint nodes on graphs small enough to work out by hand.
 * The fixture makes cells with one room each, puts node records in them and joins the nodes by
 * numbered directions; a test then searches between two cells and compares the points left in the
 * route with the nodes it expects. Cells has to run before Node, and Node before Link, because
 * each writes into what the one before it made. Further tests cover the search inside one cell,
 * reuse of a route object, validation of the graph and trimming of route ends.
 */
#include "NavTestSupport.h"
#include "ai/nav/NodeList.h"

namespace {

GridPoint P(int x, int y, int z) {
    return MakeGridPoint(x, y, z);
}

// A hand-made node graph: cells with one room each, records placed and linked by hand.
class NodeGraphTest : public NavMapTest {
protected:
    // The clock stands still at 1000 with the deadline far above it, so a search cannot run out of
    // time unless a test lowers the deadline. The 40 records are the room for a test's whole
    // graph, since Node hands them out in order.
    void SetUp() override {
        NavMapTest::SetUp();
        gCubeCellMap = &map;
        map.waypointNodes.reset(new WaypointNodeRecord[40]);
        plat::headless::FreezeClock(1000);
        map.searchDeadline = 100000;
    }
    // Replaces the map's cells but only appends to rooms. So rooms[i] is the room of cell i only
    // if rooms was empty before the call, which is why tests that build a graph repeatedly clear
    // it first.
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
    // Takes the record at waypointCount, so setting that count back to 0 starts again at the first
    // record, and blanking the record drops links left by an earlier graph. The height is fixed at
    // 11, so path lengths here depend on x and z alone.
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
    // Links both ways. Directions 0 to 7 form a ring in which the opposite lies four steps on, so
    // 2 pairs with 6 and 3 with 7; from 8 upward the way back is stored in link 8.
    static void Link(WaypointNodeRecord* a, int dir, WaypointNodeRecord* b) {
        a->links[dir] = b;
        b->links[dir < 8 ? (dir + 4) % 8 : 8] = a;
    }
    // Reads from the head and not from the cursor, so the whole route is compared however far the
    // cursor has moved.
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
    // This point is put in beforehand to show that a refused search leaves the old route as it
    // was.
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
    // Equal cells and the cell number 65535 answer 0, while an unset start point between two
    // usable cells answers -1.
    for (const Case& c : cases) {
        EXPECT_EQ(SearchNodePath(route, c.s, c.g, c.start, P(30, 11, 0), true, false), c.result) << c.s << c.g;
        EXPECT_EQ(Route().size(), 1u);
    }
    // A search that succeeds replaces the old contents: the earlier point is gone and the cursor
    // stands at the new head.
    EXPECT_EQ(SearchNodePath(route, 0, 1, P(0, 11, 0), P(30, 11, 0), true, false), 1);
    EXPECT_TRUE(Same(Route(), {a, b}));
    EXPECT_EQ(route.route.cursor, route.route.head);
}

// Node a does have a link, but it ends in the same cell. Nothing crosses into cell 1, so the
// answer is -1 and not 0.
TEST_F(NodeGraphTest, AStartCellWithoutLinksOutGivesNoRoute) {
    Cells(2);
    WaypointNodeRecord* a = Node(0, 0, 0);
    WaypointNodeRecord* a2 = Node(0, 10, 0);
    Node(1, 30, 0);
    Link(a, 2, a2); // inside the cell only
    EXPECT_EQ(SearchNodePath(route, 0, 1, P(0, 11, 0), P(30, 11, 0), true, false), -1);
    EXPECT_EQ(SearchNodePath(route, 1, 0, P(30, 11, 0), P(0, 11, 0), true, false), -1); // no nodes linked at all
}

// The factor of 3 for the uncleared room falls on the short leg from d to g, not on the leg of 90
// that leads to d; otherwise that way would cost about 280 and lose both cases. With a bend of 50
// each cleared leg is about 70.7 long, so the cleared way's 141 loses to 120.
TEST_F(NodeGraphTest, AnUnclearedRoomWinsOnlyWhenTheClearedWayIsMoreThanThreeTimesLonger) {
    struct Case {
        int bendOfClearedWay;
        bool throughCleared;
    } cases[] = {{0, true}, {50, false}};
    for (const Case& c : cases) {
        // The graph is rebuilt for each case, so the node count and both room lists go back to
        // empty; otherwise rooms[3] below would still be a room of the first case.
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
        // Without this link the cells still connect, because cell 1 has a link to each neighbour,
        // but on different nodes. The search then succeeds all the same and only b2 is missing
        // from the route.
        if (linked) Link(b1, 1, b2);
        ASSERT_EQ(SearchNodePath(route, 0, 2, a->point, c->point, true, false), 1);
        EXPECT_TRUE(Same(Route(), linked ? std::vector{a, b1, b2, c} : std::vector{a, b1, c})) << linked;
    }
}

// The way over m1 has two legs of about 64, 128 together, against 100 over m2, so both have the
// same number of nodes and only the length decides.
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
    // The chain is seeded with its start node, and the search appends the rest behind it, the
    // target included. A failed search leaves just that seed, hence the count of 1 below.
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

// A route kept between searches reuses its candidate lists and visited flags: each search must still
// answer what a fresh route answers, with nothing of the one before (a cell left marked visited would
// close the way through it).
TEST_F(NodeGraphTest, ARouteSearchedAgainAnswersAsAFreshOne) {
    Cells(5); // 0 start, 1 and 3 two ways to 2, 4 beyond 2
    rooms[3]->good = 0;
    // Both ways from a to g are equally long, about 102, so the uncleared room of cell 3 alone
    // makes the way over b the better one.
    WaypointNodeRecord* a = Node(0, 0, 0);
    WaypointNodeRecord* b = Node(1, 50, 10);
    WaypointNodeRecord* g = Node(2, 100, 0);
    WaypointNodeRecord* d = Node(3, 50, -10);
    WaypointNodeRecord* e = Node(4, 150, 0);
    WaypointNodeRecord* loose = Node(4, 300, 300);
    Link(a, 1, b);
    Link(b, 3, g);
    Link(a, 3, d);
    Link(d, 1, g);
    Link(g, 2, e);
    // The list mixes directions, a start point that lies on no node and a goal node without links,
    // so that each search leaves different remains in the kept route for the next.
    struct Search {
        uint16_t s, g;
        GridPoint start, goal;
        bool side;
    } searches[] = {
        {0, 2, a->point, g->point, true},   {0, 4, a->point, e->point, true},  {4, 0, e->point, a->point, false},
        {1, 3, b->point, d->point, true},   {0, 2, P(0, 11, 40), g->point, false},
        {2, 0, g->point, a->point, true},   {0, 4, a->point, loose->point, false},
    };
    // Declared outside the pass loop on purpose: its flags, sized for five cells in the first
    // pass, meet seven cells in the second.
    AIRoute kept;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // The same graph in a larger map: the flags are made again for the new cell count.
            CubeCell* old = map.cells.release();
            map.cells.reset(new CubeCell[7]);
            for (int i = 0; i < 5; ++i) {
                map.cells[i].entities[0] = old[i].entities[0];
                map.cells[i].entityCount = 1;
                map.cells[i].cellIndex = static_cast<uint16_t>(i);
                for (int n = 0; n < old[i].waypointCount; ++n) map.cells[i].waypoints[n] = old[i].waypoints[n];
                map.cells[i].waypointCount = old[i].waypointCount;
            }
            map.cellCount = 7;
            delete[] old;
        }
        for (const Search& q : searches) {
            AIRoute fresh;
            const int8_t want = SearchNodePath(fresh, q.s, q.g, q.start, q.goal, q.side, false);
            const int8_t got = SearchNodePath(kept, q.s, q.g, q.start, q.goal, q.side, false);
            ASSERT_EQ(got, want) << pass << ": " << q.s << " to " << q.g;
            // Without a route only the result is compared, as there are no points to check.
            if (want != 1) continue;
            std::vector<GridPoint> wantRoute, gotRoute;
            for (PathNode* n = fresh.route.head; n; n = n->next) wantRoute.push_back(n->point);
            for (PathNode* n = kept.route.head; n; n = n->next) gotRoute.push_back(n->point);
            ASSERT_EQ(gotRoute.size(), wantRoute.size()) << pass << ": " << q.s << " to " << q.g;
            for (size_t i = 0; i < wantRoute.size(); ++i)
                EXPECT_TRUE(GridPointsMatch(gotRoute[i], wantRoute[i])) << pass << ": " << q.s << " to " << q.g;
            EXPECT_EQ(kept.bestLength, fresh.bestLength);
            EXPECT_EQ(kept.open.Count(), 0);
        }
    }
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
    // The deadline is not moved and the clock is frozen, so this call completes although the time
    // is still up. The 0 above therefore means stopped, with an empty route, and not that no way
    // exists.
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
    // Counts lines that contain the text, so a line with two matches adds one.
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

// Both trims take their point by reference and overwrite it with the point of the node where the
// route now ends or starts, so p has to be set again before the second trim.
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
