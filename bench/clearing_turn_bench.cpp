// A clearing turn of four officers in a 30 by 30 cube room: each takes a
// clearing point from the team, the place to stand and the point to look at,
// and marks what it sees of the room's points; beside it the raw traces that
// turn issued, recorded once and replayed through the same world.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "ai/nav/NavWorld.h"
#include "ai/team/tests/ClearingHall.h"
#include "platform/files.h"

namespace {

struct Segment {
    GVector start, end;
    GameEntity* ignore;
    uint32_t flags;
};

// The room's world, noting every trace while it records.
class RecordingWorld : public FakeNavWorld {
public:
    NavTraceResult Trace(const GVector& s, const GVector& e, GameEntity* ignore, uint32_t flags) override {
        if (recording) segments.push_back({s, e, ignore, flags});
        return FakeNavWorld::Trace(s, e, ignore, flags);
    }
    bool recording = false;
    std::vector<Segment> segments;
};

// Twenty points in a hall of 25 pillars, the team at its west wall.
const ClearingHallLayout kHall{1079, 5, 20, 5, {90, 20, 150}, 210, 230, {540, 20, 540}, {40, 20, 540}, {40, 20, 500}};

// The hall (its cubes built once in a scratch folder) and the element's four officers at its entry.
struct ClearingRoom {
    ClearingRoom() {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vesk_clearing_bench";
        std::filesystem::create_directories(folder);
        plat::SetCurrentDirectory(folder.string());
        world.mapName = "clearing";
        BuildClearingHall(world, kHall);
        gCubeCellMap = &map;
        ok = map.Load(true) && map.cellCount == 1;
        if (!ok) return;
        SeatClearingTeam(map, team, officers, kHall);
        points.CopyFrom(map.GetCubeCell(0).SidePoints(0));
    }
    ~ClearingRoom() { gCubeCellMap = nullptr; }

    // One turn of the four, from the same start each time.
    void Turn() {
        map.GetCubeCell(0).SidePoints(0).CopyFrom(points);
        for (AIOfficer& o : officers) {
            GridPoint roomPoint;
            PathPoint clearing;
            if (!team.ChooseClearPoint(o.position, roomPoint, &o, clearing)) continue;
            o.clearPoint = clearing;
            int8_t side = 0;
            o.ChooseClearStandPoint(clearing, 1, side);
            GridPoint look;
            o.ChooseClearLookPoint(o.position, o.holdPoint, clearing.point, look);
            DirStep facing;
            DirStep::FromPoints(facing.dir, o.holdPoint, clearing.point);
            GridPoint at = o.holdPoint;
            map.GetCubeCell(0).SidePoints(0).MarkSeen(at, facing, GridPoint{});
        }
    }

    RecordingWorld world;
    CubeCellMap map;
    SidePointList points;
    OfficerTeam team{kTeamElement};
    AIOfficer officers[4];
    bool ok = false;
};

ClearingRoom& Room() {
    static ClearingRoom room;
    static const bool recorded = [] {
        if (!room.ok) return false;
        room.world.recording = true;
        room.Turn();
        room.world.recording = false;
        return true;
    }();
    (void)recorded;
    return room;
}

void ClearingOurs(benchmark::State& state) {
    ClearingRoom& room = Room();
    if (!room.ok) {
        state.SkipWithError("the room's cell map was not built");
        return;
    }
    for (auto _ : state) room.Turn();
    int seen = 0;
    for (int i = 0; i < room.map.GetCubeCell(0).SidePoints(0).points.Count(); ++i)
        seen += room.map.GetCubeCell(0).SidePoints(0).points.At(i).visited;
    state.counters["seen"] = seen;
    state.counters["traces"] = static_cast<double>(room.world.segments.size());
}

void ClearingTraces(benchmark::State& state) {
    ClearingRoom& room = Room();
    if (!room.ok) {
        state.SkipWithError("the room's cell map was not built");
        return;
    }
    for (auto _ : state) {
        int clear = 0;
        for (const Segment& s : room.world.segments)
            clear += room.world.FakeNavWorld::Trace(s.start, s.end, s.ignore, s.flags).distance == 1e8f ? 1 : 0;
        benchmark::DoNotOptimize(clear);
    }
}

} // namespace

BENCHMARK(ClearingOurs)->Name("clearing_turn/ours");
BENCHMARK(ClearingTraces)->Name("clearing_turn/traces");
BENCHMARK_MAIN();
