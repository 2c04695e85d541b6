// Where characters start and respawn: a cell chosen away from the places
// already handed out and weighted by its size, then a free cube in it with
// the best cover toward the nearest passage, facing the nearest waypoint in
// sight. The roulettes take the first index whose running sum exceeds the
// draw, so a weight of 0 (an avoided cell) is never chosen.
#include <cmath>
#include <vector>

#include "ai/nav/AITuning.h"
#include "ai/nav/Compass.h"
#include "ai/nav/CubeCell.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridQueries.h"
#include "ai/nav/NavCube.h"
#include "ai/nav/NavWorld.h"
#include "ai/nav/WaypointNodeRecord.h"
#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/data/Random.h"

namespace {

constexpr int32_t kSpawnAttempts = 5;
constexpr int32_t kSpawnRetries = 3;
constexpr float kBoxRadius = 18.0f;
constexpr float kBoxBelow = 16.0f;
constexpr float kBoxAbove = 20.0f;
constexpr int32_t kStartCellCubes = 15;

// The first index whose running sum exceeds a draw below the total; -1 for a total of 0.
int32_t Roulette(const std::vector<int64_t>& weights) {
    // With weights {0, 3, 2} the total is 5: draws 0 to 2 give index 1 and draws 3 and 4 give
    // index 2.
    int64_t total = 0;
    for (int64_t w : weights)
        total += w;
    if (total <= 0) return -1;
    const int64_t r = static_cast<int64_t>(GameRand()) % total;
    int64_t sum = 0;
    for (size_t k = 0; k < weights.size(); ++k) {
        sum += weights[k];
        if (sum > r) return static_cast<int32_t>(k);
    }
    // The draw is below the total, so the last running sum already exceeds it inside the loop;
    // this only gives the function a value on its closing path.
    return static_cast<int32_t>(weights.size()) - 1;
}

bool HasUsablePoint(const NavCube& cube) {
    for (int p = 0; p <= 8; ++p)
        if (cube.IsPointUsable(p)) return true;
    return false;
}

} // namespace

// Cell and cube must both match, since cube numbers are counted from 0 within their own cell.
bool SpawnUsage::Contains(uint16_t cell, uint32_t cube) const {
    for (int i = 0; i < count_; ++i)
        if (entries_[i].cell == cell && entries_[i].cube == cube) return true;
    return false;
}

// The outputs are cleared before the early return, so a cell without cubes hands back a cleared
// point, which PickSpawnCell tests with IsSet before accepting the place.
void CubeCell::PickSpawnPoint(int32_t, const SpawnUsage& usage, GridPoint& outPoint, float& outFacing,
                              uint32_t& outCube) const {
    outPoint.Clear();
    outFacing = 0.0f;
    outCube = 0xFFFFFFFFu;
    if (!cubes || cubeCount <= 0) return;
    // Cubes skipped below keep weight 0, so the roulette cannot land on one while another cube is
    // free.
    std::vector<int64_t> weights(static_cast<size_t>(cubeCount), 0);
    for (int32_t i = 0; i < cubeCount; ++i) {
        const NavCube& cube = cubes[i];
        if (!HasUsablePoint(cube) || usage.Contains(cellIndex, static_cast<uint32_t>(i))) continue;
        GridPoint passage;
        uint16_t farCell = 65535;
        FindDoorNear(cube.centre, passage, farCell, nullptr);
        DirStep a, b;
        DirStep::Between(a, cube.centre, passage, b);
        // A cover value of 3 weighs 31 against 1 for a value of 0, so cover is strongly favoured
        // without ruling the open cubes out.
        bool flag = false;
        // Every free usable cube weighs at least 1.
        weights[static_cast<size_t>(i)] = static_cast<int64_t>(cube.CoverValue(a, b, flag)) * 10 + 1;
    }
    GridPoint point;
    int32_t chosen = 0;
    // The weights stay the same between attempts, so a rejected cube can be drawn again. After
    // five results of 2 the last cube drawn is kept.
    for (int attempt = 0; attempt < kSpawnAttempts; ++attempt) {
        chosen = Roulette(weights);
        // The total is 0 when each cube is in use or has no usable point; the first cube then
        // serves.
        if (chosen < 0) chosen = 0;
        point = cubes[chosen].centre;
        // The centre itself may not be usable, so the point is moved before the box is tested at
        // it.
        MoveToNearestUsable(point);
        GVector world;
        GridToWorld(point, world);
        GVector pushed;
        if (TheNavWorld().PushBoxOutOfWorld(world, kBoxRadius, kBoxBelow, kBoxAbove, kCharacterWorldMask, pushed) !=
            2)
            break;
    }
    outPoint = point;
    outCube = static_cast<uint32_t>(chosen);
    // Facing the nearest waypoint of the cell in sight, within the use range.
    uint32_t best = static_cast<uint32_t>(gAITuning.MaxWaypointUseRange) *
                    static_cast<uint32_t>(gAITuning.MaxWaypointUseRange);
    const WaypointNodeRecord* taken = nullptr;
    for (int i = 0; i < waypointCount; ++i) {
        const WaypointNodeRecord* node = waypoints[i];
        if (!node) continue;
        // Measured from a copy, so the point already handed out is not touched by the distance
        // call.
        GridPoint from = point;
        const uint32_t d = UpdateDistanceSq(from, node->point);
        // The limit is the square of a whole root, slightly tighter than best itself: a best of 50
        // gives root 7, so the next node must have d below 49. The distance is tested first, which
        // saves the line test for nodes that are too far.
        const uint32_t root = static_cast<uint32_t>(TruncatedRoot(best));
        if (d < root * root && IsGridLineClear(point, node->point, true, true)) {
            taken = node;
            best = d;
        }
    }
    // The facing is the angle of a compass direction, not the exact bearing to the node. With no
    // node taken it stays 0.
    if (taken) {
        int8_t dir = kDirNone;
        DirStep::FromPoints(dir, point, taken->point);
        DirToAngle(dir, outFacing);
    }
}

void CubeCellMap::PickSpawnPoint(uint16_t cell, int32_t mode, const SpawnUsage& usage, GridPoint& outPoint,
                                 float& outYaw, uint32_t& outCube) {
    // A negative cellCount counts as 0, so each index is refused. The no-cell value 65535 is
    // refused whatever the count.
    if (cell >= static_cast<uint16_t>(cellCount > 0 ? cellCount : 0)) {
        outPoint.Clear();
        outYaw = 0.0f;
        outCube = 0xFFFFFFFFu;
        return;
    }
    GetCubeCell(cell).PickSpawnPoint(mode, usage, outPoint, outYaw, outCube);
}

// On entry inOutCell names the cell to avoid, on return the cell chosen. The call repeats itself
// while the place is not accepted, counting in retries, or in a local counter when that is null; a
// counter that arrives above 0 leaves fewer repeats.
void CubeCellMap::PickSpawnCell(int32_t side, int32_t mode, const SpawnUsage& usage, GridPoint& outPoint,
                                float& outYaw, uint16_t& inOutCell, uint32_t& outCube, int32_t* retries) {
    int32_t ownRetries = 0;
    int32_t& tries = retries ? *retries : ownRetries;
    // Kept aside because inOutCell is overwritten with the choice, while a retry needs the
    // original value again.
    const uint16_t avoid = inOutCell;
    if (cellCount <= 0) {
        // No AI cells: no place, and the caller keeps the map's own start.
        outPoint.Clear();
        outYaw = 0.0f;
        inOutCell = 65535;
        outCube = 0xFFFFFFFFu;
        return;
    }
    const uint8_t team = static_cast<uint8_t>(side);
    const bool teamGame = TheMissionQueries().IsTeamGameType();
    // Two sets of weights: a holds the unused cells and is drawn from first, b holds the fallback
    // cells and is drawn from only when a totals 0.
    std::vector<int64_t> a(static_cast<size_t>(cellCount), 0), b(static_cast<size_t>(cellCount), 0);
    for (int32_t c = 0; c < cellCount; ++c) {
        int64_t score = 0;
        for (int i = 0; i < usage.Count(); ++i) {
            const SpawnUsageEntry& e = usage.At(i);
            if (e.cell != c) continue;
            // An entry of the other side costs 100 and one of the own side 1, except that kind 1
            // outside team games also costs 100. A cell of 30 usable cubes with one own entry thus
            // gets 29 in b, and with one opposing entry nothing.
            if (e.side != team)
                score += 100;
            else
                score += !teamGame && e.kind == 1 ? 100 : 1;
        }
        const int64_t size = cells[c].usableCubeCount;
        // The 100 added evens out the cells: sizes 10 and 100 weigh 110 and 200. The avoided cell,
        // if unused, goes to b with its plain size.
        if (score == 0 && c != avoid)
            a[static_cast<size_t>(c)] = size + 100;
        else if (size > score)
            b[static_cast<size_t>(c)] = size - score;
        // The side's own start cell leaves the first draw and counts half in the second. Side 0
        // goes with slot 0, other values with slot 1.
        if ((c == teamStartCells[0] && team == 0) || (c == teamStartCells[1] && team != 0)) {
            a[static_cast<size_t>(c)] = 0;
            b[static_cast<size_t>(c)] /= 2;
        }
    }
    int32_t chosen = Roulette(a);
    if (chosen < 0) chosen = Roulette(b);
    // Both sets empty: each cell is a candidate, whatever its use or size.
    if (chosen < 0) chosen = GameRand() % cellCount;
    inOutCell = static_cast<uint16_t>(chosen);
    cells[chosen].PickSpawnPoint(mode, usage, outPoint, outYaw, outCube);
    // The place is accepted only if its world position is found in a cell, though not necessarily
    // the chosen one.
    if (outPoint.IsSet()) {
        GVector world;
        GridToWorld(outPoint, world);
        if (FindCellForPoint(world.x, world.y, world.z) != 65535) return;
    }
    // Three retries make four tries in all when the counter starts at 0. After the last one the
    // outputs stay as they are, accepted or not.
    if (tries < kSpawnRetries) {
        ++tries;
        inOutCell = avoid;
        PickSpawnCell(side, mode, usage, outPoint, outYaw, inOutCell, outCube, &tries);
    }
}

// An excluded value of -1 excludes nothing; otherwise the cell and those linking to it are left
// out. Outdoor cells count four times, so 20 outdoor cubes (80) beat 40 indoor ones (40). The
// result is 65535 only for a map without cells; if no cell qualifies it is cell 0.
uint16_t CubeCellMap::PickWeightedCell(int32_t excluded) {
    if (cellCount <= 0) return 65535;
    std::vector<int64_t> weights(static_cast<size_t>(cellCount), 0);
    for (int32_t c = 0; c < cellCount; ++c) {
        const CubeCell& cell = cells[c];
        if (c == excluded || (excluded >= 0 && cell.LinksToCell(static_cast<uint16_t>(excluded)))) continue;
        if (cell.usableCubeCount > kStartCellCubes)
            weights[static_cast<size_t>(c)] = cell.usableCubeCount * (cell.outdoor ? 4 : 1);
    }
    const int32_t chosen = Roulette(weights);
    return static_cast<uint16_t>(chosen < 0 ? 0 : chosen);
}

// The second draw needs the first result, to keep the two sides apart. PickSpawnCell later reads
// the stored pair when it weighs cells.
void CubeCellMap::PickTeamStartCells(uint16_t& first, uint16_t& second) {
    first = PickWeightedCell(-1);
    second = first == 65535 ? 65535 : PickWeightedCell(first);
    teamStartCells[0] = first;
    teamStartCells[1] = second;
}

// Slots 0 to 4 belong to the first side and 5 to 9 to the second.
uint16_t CubeCellMap::GetTeamStartCell(int32_t slot) const {
    if (slot >= 0 && slot <= 4) return teamStartCells[0];
    if (slot >= 5 && slot <= 9) return teamStartCells[1];
    return 65535;
}

void CubeCellMap::ListStartCells(const std::vector<std::string>& names, std::vector<std::string>& out,
                                 bool avoidNeighbours) {
    out.clear();
    for (int pass = 0; pass < 2; ++pass) {
        // Neighbours are avoided in the first pass only, so the second pass can widen the choice.
        const bool neighbours = avoidNeighbours && pass == 0;
        for (int32_t c = 0; c < cellCount; ++c) {
            const CubeCell& cell = cells[c];
            bool skip = false;
            for (const std::string& name : names) {
                // A cell is excluded by its primary name, but as a neighbour when it links to a
                // cell holding an entity of that name.
                if (StrEqualNoCase(cell.PrimaryName(), name.c_str())) skip = true;
                if (neighbours && !skip)
                    for (int32_t n = 0; n < cellCount && !skip; ++n)
                        if (cells[n].HasEntityNamed(name.c_str()) && cell.LinksToCell(static_cast<uint16_t>(n)))
                            skip = true;
            }
            if (!skip && cell.usableCubeCount > kStartCellCubes) out.emplace_back(cell.PrimaryName());
        }
        // A pass that avoided the neighbours and found nothing runs once more without.
        if (!out.empty() || !neighbours) return;
    }
}
