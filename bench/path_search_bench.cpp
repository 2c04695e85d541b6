// Path requests beside a textbook A* on the same graph: cubes joined by the
// cube search's own neighbour test (step costs 5 and 7, the goal a point
// within the character clearance), and between rooms the waypoint nodes with
// the node search's weights. The A*'s cube legs get the same expansion and
// smoothing, so both sides do the same work. Every request is also run on
// both sides once and the answers compared: the counters say how often the
// bounded search's cost differs from A*'s, by how much, and how often it
// gives up where A* finds a path. It is not always A*'s: equal truncated
// scores keep the earlier compass direction, so a straight run may take a
// diagonal and back (4 more), and a search ends after 63 expansions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "ai/nav/AIPath.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCell.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/tests/FakeNavWorld.h"
#include "platform/files.h"

namespace {

// ---------------------------------------------------------------------------
// Scenes

struct Request {
    GridPoint from, to;
};

struct Scene {
    explicit Scene(const std::string& name) {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk_path_bench";
        std::filesystem::create_directories(folder);
        plat::SetCurrentDirectory(folder.string());
        world.mapName = name;
    }
    void Activate() {
        SetNavWorld(&world);
        gCubeCellMap = &map;
        map.searchDeadline = 0;
    }
    void Build() {
        Activate();
        LoadAITuning();
        std::filesystem::remove(world.mapName + ".ccm");
        if (!map.Load(true)) {
            std::fprintf(stderr, "path_search_bench: the %s cell map could not be built\n", world.mapName.c_str());
            std::exit(1);
        }
    }
    // A floor under a room, world units.
    void Floor(const std::string& room, float x0, float z0, float x1, float z1, float height = 100) {
        world.AddBox({x0 - 40, -10, z0 - 40}, {x1 + 40, 0.2f, z1 + 40}, 0);
        world.AddRoom(room, {x0, 0, z0}, {x1, height, z1});
    }
    void Wall(float x0, float z0, float x1, float z1, float height = 120) {
        world.AddBox({x0, 0, z0}, {x1, height, z1}, 128);
    }
    // A usable stand point of a seeded cube of a seeded cell.
    GridPoint RandomPoint(std::mt19937& random, int onlyCell = -1) {
        for (;;) {
            const int c = onlyCell >= 0 ? onlyCell : int(random() % uint32_t(map.cellCount));
            const CubeCell& cell = map.cells[c];
            if (cell.cubeCount <= 0) continue;
            const NavCube& cube = cell.cubes[random() % uint32_t(cell.cubeCount)];
            GridPoint p;
            if (cube.PickStandPoint(p)) return p;
        }
    }
    std::vector<Request> Requests(int count, bool crossRoom, uint32_t seed) {
        Activate();
        std::mt19937 random(seed);
        std::vector<Request> out;
        while (int(out.size()) < count) {
            Request r;
            r.from = RandomPoint(random);
            const uint16_t from = CellOf(r.from);
            if (from >= map.cellCount) continue;
            r.to = crossRoom ? RandomPoint(random) : RandomPoint(random, from);
            if (crossRoom && CellOf(r.to) == from && map.cellCount > 1) continue;
            out.push_back(r);
        }
        return out;
    }
    uint16_t CellOf(const GridPoint& g) const {
        GVector w;
        GridToWorld(g, w);
        return map.FindCellForPoint(w.x, w.y, w.z);
    }

    FakeNavWorld world;
    CubeCellMap map;
};

// The demo building: lobby, office and store room with their two doorways and
// the nine waypoint nodes of the demo content.
Scene& Demo() {
    static Scene* scene = [] {
        auto* s = new Scene("bench_demo");
        s->Floor("lobby", 0, 0, 384, 320, 128);
        s->Floor("office", 400, 0, 688, 256, 128);
        s->Floor("storeroom", 400, 272, 592, 464, 112);
        s->Wall(-16, -16, 704, 0);   // south
        s->Wall(-16, 320, 400, 336); // lobby north
        s->Wall(-16, -16, 0, 336);   // lobby west
        s->Wall(688, -16, 704, 272); // office east
        s->Wall(384, -16, 400, 96);  // lobby-office, south of the doorway
        s->Wall(384, 160, 400, 336); // lobby-office, north of it
        s->Wall(400, 256, 448, 272); // office-store, west of the arch
        s->Wall(512, 256, 704, 272); // office-store, east of it
        s->Wall(384, 464, 608, 480); // store north
        s->Wall(384, 272, 400, 480); // store west
        s->Wall(592, 272, 608, 480); // store east
        const struct {
            const char* name;
            float x, z;
        } nodes[] = {{"lobby_front", 96, 240},  {"lobby_cover", 300, 250},    {"lobby_escape", 48, 48},
                     {"lobby_door", 372, 128},  {"office_door_in", 412, 128}, {"office_desk", 600, 64},
                     {"office_arch", 480, 244}, {"store_arch_in", 480, 284},  {"store_back", 540, 420}};
        for (const auto& n : nodes)
            s->world.AddWaypoint(n.name, {n.x, 16, n.z});
        s->Build();
        return s;
    }();
    return *scene;
}

// An open room of 30 by 30 cubes.
Scene& OpenRoom() {
    static Scene* scene = [] {
        auto* s = new Scene("bench_room");
        s->Floor("hall", 0, 0, 1079, 1079);
        s->world.AddWaypoint("w", {100.2f, 16.7f, 100.2f});
        s->Build();
        return s;
    }();
    return *scene;
}

// Rooms of 5 by 5 cubes on a grid of side x side, joined by doorways: along
// every row, and down the first column (a tree), or between every pair of
// neighbours (loops). Five nodes a room: the middle and one by each wall.
Scene& Rooms(const std::string& name, int side, bool loops, bool pillars) {
    auto* s = new Scene(name);
    const float size = 180, wall = 12, gap = 20;
    auto origin = [&](int i) { return i * (size + wall); };
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            const float x0 = origin(c), z0 = origin(r), x1 = x0 + size - 1, z1 = z0 + size - 1;
            s->Floor("room" + std::to_string(r * side + c), x0, z0, x1, z1);
            if (pillars) s->Wall(x0 + 70, z0 + 70, x0 + 110, z0 + 110, 90);
            const float mx = x0 + size / 2, mz = z0 + size / 2;
            s->world.AddWaypoint("m", {mx + 0.2f, 16.7f, mz + 0.2f});
            s->world.AddWaypoint("e", {x1 - 14, 16.7f, mz + 0.2f});
            s->world.AddWaypoint("w", {x0 + 14, 16.7f, mz + 0.2f});
            s->world.AddWaypoint("n", {mx + 0.2f, 16.7f, z1 - 14});
            s->world.AddWaypoint("s", {mx + 0.2f, 16.7f, z0 + 14});
            // The wall east of the room, with a doorway when joined.
            const bool east = c + 1 < side;
            const bool north = r + 1 < side && (loops || c == 0);
            const float ex = x1 + 1;
            if (east) {
                s->Wall(ex, z0 - wall, ex + wall, mz - gap);
                s->Wall(ex, mz + gap, ex + wall, z1 + wall);
            } else {
                s->Wall(ex, z0 - wall, ex + wall, z1 + wall);
            }
            const float nz = z1 + 1;
            if (north) {
                s->Wall(x0 - wall, nz, mx - gap, nz + wall);
                s->Wall(mx + gap, nz, x1 + wall, nz + wall);
            } else {
                s->Wall(x0 - wall, nz, x1 + wall, nz + wall);
            }
            if (c == 0) s->Wall(x0 - wall, z0 - wall, x0, z1 + wall);
            if (r == 0) s->Wall(x0 - wall, z0 - wall, x1 + wall, z0);
        }
    s->Build();
    return *s;
}

Scene& TreeBuilding() {
    static Scene& scene = Rooms("bench_tree", 10, false, false);
    return scene;
}
Scene& PillarRooms() {
    static Scene& scene = Rooms("bench_pillars", 4, false, true);
    return scene;
}
Scene& LoopBuilding() {
    static Scene& scene = Rooms("bench_loops", 5, true, false);
    return scene;
}

// ---------------------------------------------------------------------------
// Ours: a request to a ready state.

struct Result {
    bool found = false;
    int32_t nodeCost = -1;          // the node route's weighted length; -1 within one cell
    int32_t firstCost = -1;         // the first leg's step costs; -1 when it was not searched
    int32_t lastCost = -1;          // the last (or only) leg's step costs
    GridPoint routeHead, routeTail; // the route's ends, for the A*'s legs
};

// -1 not searched; -2 a leg the search made of the cell's own nodes between two cube legs, which A* has no
// counterpart for.
int32_t LegCost(const CubePathSearch& leg, const GridPoint& from, const GridPoint& to) {
    if (leg.result.IsEmpty() || !leg.cell) return -1;
    if (leg.bestCost != 65535) return leg.bestCost;
    // One cube gives its two points at once, without a step.
    return leg.cell->CubeIndexAt(from) == leg.cell->CubeIndexAt(to) ? 0 : -2;
}

Result Ours(AIPath& path, const Request& r) {
    static const PathPointArray noAvoid(20);
    const GridPoint none;
    Result out;
    bool ok = path.FindPath(r.from, r.to, none, none, noAvoid, true);
    while (ok && path.state >= 4)
        ok = path.Continue();
    out.found = ok && path.state >= 1 && path.state <= 3;
    if (!out.found) return out;
    if (path.startCell != path.goalCell) out.nodeCost = path.nodeRoute.bestLength;
    const GridPoint tail = path.nodeRoute.route.tail ? path.nodeRoute.route.tail->point : path.start;
    const GridPoint head = path.nodeRoute.route.head ? path.nodeRoute.route.head->point : path.goal;
    out.firstCost = LegCost(path.firstLeg, path.start, head);
    out.lastCost = LegCost(path.lastLeg, path.startCell == path.goalCell ? path.start : tail, path.goal);
    return out;
}

// ---------------------------------------------------------------------------
// The textbook A*.

int32_t Plain(const GridPoint& a, const GridPoint& b) {
    GridPoint s = a;
    return TruncatedRoot(UpdateDistanceSqPlain(s, b));
}

struct HeapEntry {
    int32_t f, g;
    int32_t state;
    bool operator<(const HeapEntry& o) const { return f != o.f ? f > o.f : state > o.state; }
};

// States are (cube, entry side 0..8); a state's point is the cube's stand
// point, or the start point for the start state.
class CubeAStar {
public:
    // The step-cost sum of the cheapest accepted path, -1 when none; the path in `leg.result`.
    int32_t Run(CubeCell& cell, const GridPoint& start, const GridPoint& goal, CubePathSearch& leg) {
        leg.cell = &cell;
        leg.result.Clear();
        const int32_t a = cell.CubeIndexAt(start), g = cell.CubeIndexAt(goal);
        if (a < 0 || g < 0) return -1;
        if (a == g) {
            leg.result.Append(start, 0, 0);
            leg.result.Append(goal, 0, 0);
            leg.ExpandPath(true);
            return 0;
        }
        const size_t states = size_t(cell.cubeCount) * 9;
        if (best.size() < states) {
            best.assign(states, 0);
            stamp.assign(states, 0);
            parent.assign(states, -1);
        }
        if (++generation == 0) {
            std::fill(stamp.begin(), stamp.end(), 0);
            generation = 1;
        }
        const int32_t clearance = gAITuning.CharacterClearance * gAITuning.CharacterClearance;
        int gx, gy, gz;
        cell.LocateInCell(goal, gx, gy, gz);
        auto h = [&](int32_t cube) {
            // Octile over cube steps, one step short: the goal may be accepted a cube early.
            const NavCube& c = cell.cubes[cube];
            const int dx = std::max(0, std::abs(c.ix - gx) - 1), dz = std::max(0, std::abs(c.iz - gz) - 1);
            return 5 * std::max(dx, dz) + 2 * std::min(dx, dz);
        };
        std::priority_queue<HeapEntry> open;
        const int32_t s0 = a * 9 + 8;
        Visit(s0, 0, -1);
        open.push({h(a), 0, s0});
        int32_t reached = -1, reachedCost = -1;
        while (!open.empty()) {
            const HeapEntry e = open.top();
            open.pop();
            if (stamp[size_t(e.state)] == generation + kClosedBit || e.g != best[size_t(e.state)]) continue;
            stamp[size_t(e.state)] = generation + kClosedBit;
            const int32_t K = e.state / 9;
            const int8_t entry = int8_t(e.state % 9);
            if (K != a || entry != 8) {
                GridPoint p;
                cell.cubes[K].PickStandPoint(p);
                p.y -= 7;
                GridPoint w = p;
                if (int64_t(UpdateDistanceSq(w, goal)) < int64_t(clearance)) {
                    reached = e.state;
                    reachedCost = e.g;
                    break;
                }
            }
            GridPoint p = start;
            if (K != a || entry != 8) {
                cell.cubes[K].PickStandPoint(p);
                p.y -= 7;
            }
            const NavCube& here = cell.cubes[K];
            GridPoint probe = p;
            int8_t q = 8;
            here.NearestPoint(probe, q);
            for (int d = 0; d < 8; ++d) {
                const int32_t N = cell.NeighbourCube(K, d);
                if (N < 0 || N == a) continue;
                const NavCube& next = cell.cubes[N];
                if (!next.HasAnyFloor(9)) continue;
                if (here.CanStepDown(9, d) && !cell.CanStepDownToward(K, d)) continue;
                if (next.iy != here.iy && (d & 1)) continue;
                if (!here.CanCrossFrom(entry < 8 ? entry : kDirNone, d, q)) continue;
                GridPoint P;
                if (!next.PickStandPoint(P)) continue;
                const int32_t state = N * 9 + OppositeDir(int8_t(d));
                const int32_t g2 = e.g + ((d & 1) ? 7 : 5);
                if (stamp[size_t(state)] == generation + kClosedBit) continue;
                if (stamp[size_t(state)] == generation && best[size_t(state)] <= g2) continue;
                Visit(state, g2, e.state);
                open.push({g2 + h(N), g2, state});
            }
        }
        if (reached < 0) return -1;
        std::vector<GridPoint> points;
        for (int32_t s = reached; s >= 0; s = parent[size_t(s)]) {
            GridPoint p = start;
            if (s != s0) {
                cell.cubes[s / 9].PickStandPoint(p);
                p.y -= 7;
            }
            points.push_back(p);
        }
        for (auto it = points.rbegin(); it != points.rend(); ++it)
            leg.result.Append(*it, 0, 0);
        if (!GridPointsMatch(goal, leg.result.tail->point) && cell.CanWalkStraight(leg.result.tail->point, goal))
            leg.result.Append(goal, 0, 0);
        if (leg.ExpandPath(true)) leg.SmoothPath(0, GridPoint(), GridPoint());
        return reachedCost;
    }

private:
    static constexpr uint32_t kClosedBit = 0x80000000u;
    void Visit(int32_t state, int32_t g, int32_t from) {
        stamp[size_t(state)] = generation;
        best[size_t(state)] = g;
        parent[size_t(state)] = from;
    }
    std::vector<int32_t> best;
    std::vector<uint32_t> stamp;
    std::vector<int32_t> parent;
    uint32_t generation = 0;
};

// Over the waypoint node records: a state is the node a route arrives at in
// a cell; from it the route goes to any node of that cell that links into
// other cells, and across. The legs weigh as the node search's lists do.
class NodeAStar {
public:
    int32_t Run(CubeCellMap& map, uint16_t startCell, uint16_t goalCell, const GridPoint& start, const GridPoint& goal,
                std::vector<WaypointNodeRecord*>& route) {
        route.clear();
        const int n = map.waypointCount;
        if (int(best.size()) < n + 1) {
            best.assign(size_t(n) + 1, 0);
            stamp.assign(size_t(n) + 1, 0);
            parent.assign(size_t(n) + 1, -1);
            via.assign(size_t(n) + 1, -1);
        }
        ++generation;
        WaypointNodeRecord* nodes = map.waypointNodes.get();
        auto index = [&](const WaypointNodeRecord* r) { return int32_t(r - nodes); };
        auto weight = [&](uint16_t cell) { return map.GetCubeCell(cell).IsCleared(1) ? 1 : 3; };
        auto h = [&](const WaypointNodeRecord* r) { return Plain(r->point, goal) * 9 / 10; };
        std::priority_queue<HeapEntry> open;
        auto push = [&](WaypointNodeRecord* r, int32_t g, int32_t from, int32_t through) {
            const int32_t i = index(r);
            if (stamp[size_t(i)] == generation + kClosedBit) return;
            if (stamp[size_t(i)] == generation && best[size_t(i)] <= g) return;
            stamp[size_t(i)] = generation;
            best[size_t(i)] = g;
            parent[size_t(i)] = from;
            via[size_t(i)] = through;
            open.push({g + h(r), g, i});
        };
        const CubeCell& first = map.GetCubeCell(startCell);
        for (int k = 0; k < first.waypointCount && k < kMaxCellNodes; ++k) {
            WaypointNodeRecord* w = first.waypoints[k];
            if (!w) continue;
            for (WaypointNodeRecord* link : w->links) {
                if (!link || link->cell == startCell) continue;
                int32_t g = Plain(start, w->point) + weight(startCell) * Plain(w->point, link->point);
                // Arriving straight in the goal cell, the search weighs the last leg by that cell.
                if (link->cell == goalCell) g += (weight(goalCell) - 1) * Plain(link->point, goal);
                push(link, g, -1, index(w));
            }
        }
        int32_t reached = -1, cost = -1;
        while (!open.empty()) {
            const HeapEntry e = open.top();
            open.pop();
            const int32_t i = e.state;
            if (stamp[size_t(i)] == generation + kClosedBit || e.g != best[size_t(i)]) continue;
            stamp[size_t(i)] = generation + kClosedBit;
            WaypointNodeRecord* X = &nodes[i];
            if (X->cell == goalCell) {
                reached = i;
                cost = e.g + Plain(X->point, goal);
                break;
            }
            const CubeCell& cell = map.GetCubeCell(X->cell);
            const int k3 = weight(X->cell);
            for (int k = 0; k < cell.waypointCount && k < kMaxCellNodes; ++k) {
                WaypointNodeRecord* w = cell.waypoints[k];
                if (!w) continue;
                WaypointNodeRecord *a = nullptr, *b = nullptr;
                w->FindLinksToOtherCells(a, b);
                for (WaypointNodeRecord* Y : {a, b}) {
                    if (!Y || Y->cell == startCell) continue;
                    const int32_t g = e.g + k3 * (Plain(X->point, w->point) + Plain(w->point, Y->point));
                    push(Y, g, i, index(w));
                }
            }
        }
        if (reached < 0) return -1;
        for (int32_t i = reached; i >= 0; i = parent[size_t(i)]) {
            route.push_back(&nodes[i]);
            if (via[size_t(i)] >= 0 && via[size_t(i)] != i) route.push_back(&nodes[via[size_t(i)]]);
        }
        std::reverse(route.begin(), route.end());
        return cost;
    }

private:
    static constexpr uint32_t kClosedBit = 0x80000000u;
    std::vector<int32_t> best;
    std::vector<uint32_t> stamp;
    std::vector<int32_t> parent, via;
    uint32_t generation = 0;
};

struct AStar {
    Result Run(Scene& s, const Request& r) {
        Result out;
        const uint16_t sc = s.CellOf(r.from), gc = s.CellOf(r.to);
        if (sc == 65535 || gc == 65535) return out;
        GridPoint a = r.from, b = r.to;
        CubeCell& from = s.map.GetCubeCell(sc);
        CubeCell& to = s.map.GetCubeCell(gc);
        if (!from.SnapToUsable(a) && !from.FindNearestUsablePoint(a)) return out;
        if (!to.SnapToUsable(b) && !to.FindNearestUsablePoint(b)) return out;
        if (sc == gc) {
            out.lastCost = cubes.Run(to, a, b, lastLeg);
            out.found = out.lastCost >= 0;
            return out;
        }
        out.nodeCost = nodes.Run(s.map, sc, gc, a, b, route);
        if (out.nodeCost < 0) return out;
        out.firstCost = cubes.Run(from, a, route.front()->point, firstLeg);
        out.lastCost = cubes.Run(to, route.back()->point, b, lastLeg);
        out.found = out.firstCost >= 0 && out.lastCost >= 0;
        return out;
    }
    CubeAStar cubes;
    NodeAStar nodes;
    std::vector<WaypointNodeRecord*> route;
    CubePathSearch firstLeg, lastLeg;
};

// ---------------------------------------------------------------------------
// Comparison and timing.

// The costs that both sides answer for: the node route's, and a leg's when ours searched it from the same place.
bool SameCosts(const Result& ours, const Result& astar) {
    if (ours.found != astar.found) return false;
    if (!ours.found) return true;
    if (ours.nodeCost != astar.nodeCost) return false;
    if (ours.nodeCost < 0 && ours.lastCost != -2) return ours.lastCost == astar.lastCost;
    return true;
}

// How the bounded search's answers compare with A*'s over a list.
struct Comparison {
    int requests = 0, differ = 0, gaveUp = 0, extraFound = 0;
    double extra = 0; // summed relative extra cost of the differing requests
    void Add(const Result& ours, const Result& astar) {
        ++requests;
        if (astar.found && !ours.found) {
            ++gaveUp;
        } else if (ours.found && !astar.found) {
            ++extraFound;
        } else if (!SameCosts(ours, astar)) {
            ++differ;
            const int32_t o = ours.nodeCost >= 0 ? ours.nodeCost : ours.lastCost;
            const int32_t a = astar.nodeCost >= 0 ? astar.nodeCost : astar.lastCost;
            if (a > 0) extra += double(o - a) / a;
        }
    }
    Comparison& operator+=(const Comparison& o) {
        requests += o.requests, differ += o.differ, gaveUp += o.gaveUp, extraFound += o.extraFound;
        extra += o.extra;
        return *this;
    }
    void Report(benchmark::State& state) const {
        state.counters["requests"] = requests;
        state.counters["cost_differs"] = differ;
        state.counters["gave_up"] = gaveUp;
        state.counters["astar_none"] = extraFound;
        state.counters["mean_extra_cost"] = differ ? extra / differ : 0;
    }
};

Comparison Compare(Scene& s, const std::vector<Request>& list) {
    s.Activate();
    AStar astar;
    Comparison c;
    for (const Request& r : list) {
        AIPath path;
        const Result o = Ours(path, r);
        c.Add(o, astar.Run(s, r));
    }
    return c;
}

struct Lists {
    std::vector<Request> demo, room, tree;
    Comparison demoCompared, gridCompared;
};

Lists& TheLists() {
    static Lists* lists = [] {
        auto* l = new Lists;
        Scene& demo = Demo();
        l->demo = demo.Requests(500, false, 11);
        const auto cross = demo.Requests(500, true, 12);
        l->demo.insert(l->demo.end(), cross.begin(), cross.end());
        l->room = OpenRoom().Requests(500, false, 21);
        l->tree = TreeBuilding().Requests(500, true, 31);
        l->demoCompared = Compare(Demo(), l->demo);
        l->gridCompared = Compare(OpenRoom(), l->room);
        l->gridCompared += Compare(TreeBuilding(), l->tree);
        return l;
    }();
    return *lists;
}

void RunOurs(benchmark::State& state, Scene& s, const std::vector<Request>& list) {
    s.Activate();
    size_t i = 0;
    for (auto _ : state) {
        AIPath path;
        benchmark::DoNotOptimize(Ours(path, list[i++ % list.size()]).found);
    }
}

void RunAStar(benchmark::State& state, Scene& s, const std::vector<Request>& list) {
    s.Activate();
    AStar astar;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(astar.Run(s, list[i++ % list.size()]).found);
}

void DemoOurs(benchmark::State& state) {
    RunOurs(state, Demo(), TheLists().demo);
    TheLists().demoCompared.Report(state);
}
void DemoAStar(benchmark::State& state) {
    RunAStar(state, Demo(), TheLists().demo);
}
// The grid lists alternate: a request in the open room, then one across the tree building.
template <typename Run> void RunGrid(benchmark::State& state, Run run) {
    Lists& l = TheLists();
    size_t i = 0;
    for (auto _ : state) {
        const bool room = (i & 1) == 0;
        Scene& s = room ? OpenRoom() : TreeBuilding();
        const std::vector<Request>& list = room ? l.room : l.tree;
        s.Activate();
        benchmark::DoNotOptimize(run(s, list[(i++ / 2) % list.size()]));
    }
}
void GridOurs(benchmark::State& state) {
    RunGrid(state, [](Scene&, const Request& r) {
        AIPath path;
        return Ours(path, r).found;
    });
    TheLists().gridCompared.Report(state);
}
void GridAStar(benchmark::State& state) {
    AStar astar;
    RunGrid(state, [&astar](Scene& s, const Request& r) { return astar.Run(s, r).found; });
}

// The diagnostic list: rooms with pillars, and a building whose rooms join in loops.
void Diagnostic(benchmark::State& state) {
    Comparison c;
    for (Scene* s : {&PillarRooms(), &LoopBuilding()}) {
        for (const bool cross : {false, true})
            c += Compare(*s, s->Requests(250, cross, cross ? 42 : 41));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(c.requests);
    c.Report(state);
}

} // namespace

BENCHMARK(DemoOurs)->Name("path_demo/ours");
BENCHMARK(DemoAStar)->Name("path_demo/astar");
BENCHMARK(GridOurs)->Name("path_grid/ours");
BENCHMARK(GridAStar)->Name("path_grid/astar");
BENCHMARK(Diagnostic)->Name("path_diagnostic")->Iterations(1);
BENCHMARK_MAIN();
