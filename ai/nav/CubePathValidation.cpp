// The map author's check that every cube of a cell reaches every waypoint
// node of the cell.
#include <cstdio>

#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/AIPath.h"
#include "game/entity/GameError.h"

namespace {

// While this is empty, ValidateCubePaths uses SearchLeg below; once set, it replaces that search
// for each leg.
CubeLegSearch gLegSearch;

// A fresh leg search of the whole path in the cell, as a path request makes it.
bool SearchLeg(const CubeCell& cell, const GridPoint& from, const GridPoint& to) {
    CubeCell* c = const_cast<CubeCell*>(&cell);
    CubePathSearch search(c);
    PathPointArray noAvoid(20);
    const GridPoint none;
    // Any result but -1 counts as reaching the node.
    return AIPath::SearchCubeLeg(search, c, from, to, none, none, &noAvoid, 1, 3, false, false) != -1;
}

} // namespace

void SetCubeLegSearch(CubeLegSearch search) { gLegSearch = std::move(search); }

void ValidateCubePaths(CubeCellMap& map) {
    // Copied before the overwrite below, so that Restore's destructor puts both settings back on
    // each way out, including the early returns.
    const int16_t depth = gAITuning.MaxPathDepth, iterations = gAITuning.MaxPathIterations;
    struct Restore {
        int16_t depth, iterations;
        ~Restore() {
            gAITuning.MaxPathDepth = depth;
            gAITuning.MaxPathIterations = iterations;
        }
    } restore{depth, iterations};
    // The whole budget goes into a single round: a depth of 50 with 20 iterations becomes 1000
    // with 1.
    gAITuning.MaxPathDepth = static_cast<int16_t>(depth * iterations);
    gAITuning.MaxPathIterations = 1;
    if (map.cellCount <= 0) return;
    char text[200];
    for (int c = 0; c < map.cellCount; ++c) {
        CubeCell& cell = map.cells[c];
        // Kept per cell, so the first failure in each cell carries the hint about the log and
        // later ones print the bare text.
        bool failed = false;
        for (int32_t i = 0; i < cell.cubeCount; ++i) {
            const NavCube& cube = cell.cubes[i];
            if (!cube.IsPointUsable(9)) continue;
            std::snprintf(text, sizeof text, "Path Validation for Cube %d of %d", i, cell.cubeCount);
            // A false answer ends the validation for all remaining cells, not just this one.
            if (!map.ShowBuildProgress(cell.Primary(), c, text)) return;
            GridPoint s;
            cube.PickStandPoint(s);
            for (int n = 0; n < cell.waypointCount; ++n) {
                const GridPoint& to = cell.waypoints[n]->point;
                bool found = gLegSearch ? gLegSearch(cell, s, to) : SearchLeg(cell, s, to);
                if (found) continue;
                // Grid units become world units, and the cast drops the fraction: grid 7 gives
                // 10.7 and prints 10.
                std::snprintf(text, sizeof text, "Could not find path from %d, %d, %d, to %d, %d, %d in cell %s.",
                              int(s.x * 1.5 + 0.2), int(s.y * 1.5 + 0.2), int(s.z * 1.5 + 0.2), int(to.x * 1.5 + 0.2),
                              int(to.y * 1.5 + 0.2), int(to.z * 1.5 + 0.2), cell.PrimaryName());
                if (!failed) EntityDebugPrint("%s.  Check veskerror.txt for others.", text);
                else EntityDebugPrint("%s", text);
                failed = true;
            }
        }
    }
}
