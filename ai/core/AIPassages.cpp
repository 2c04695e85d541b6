/*
 * Joins the cell map to the manager's live characters. MarkDoorsReached turns officer positions
 * into per-side flags on stop nodes, which this code sets but does not clear.
 * FindUnclearedNeighbourCell walks every cell by index and keeps one candidate as it goes, while
 * FindEscapePoint adds the leader's cell to the map's own search.
 */
#include "ai/core/AIPassages.h"

#include "ai/core/AIQueries.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/GridDistance64.h"
#include "game/characters/Char.h"
#include "game/data/Random.h"

void MarkDoorsReached(CubeCell& cell, uint8_t side) {
    const AI_Entity* manager = TheAIManager();
    if (!manager) return;
    const int s = side ? 1 : 0;
    for (int i = 0; i < cell.waypointCount && i < kMaxCellNodes; ++i) {
        WaypointNodeRecord* w = cell.waypoints[i];
        if (!w || !w->isStop || w->reached[s]) continue;
        // Distances are compared squared, so a stopRadius of 10 gives a limit of 20 squared, 400;
        // the widening to 64 bits comes before the doubling.
        const int64_t limit = Squared64(2 * int64_t(w->stopRadius));
        for (int k = 0; k < manager->officerCount; ++k) {
            const AIOfficer& o = manager->officers[k];
            const int32_t condition = o.Condition();
            if (!o.IsPresent() || (condition != kCharStanding && condition != kCharComplying)) continue;
            if (o.position.IsSet() && PathDistanceSq64(o.position, w->point) <= limit) {
                w->reached[s] = 1;
                break;
            }
        }
    }
}

int32_t FindUnclearedNeighbourCell(CubeCellMap& map, int32_t c, uint8_t side, bool randomise) {
    if (c < 0 || c >= map.cellCount) return -1;
    const CubeCell& from = map.cells[c];
    int32_t best = -1;
    for (int32_t k = 0; k < map.cellCount; ++k) {
        if (k == c || !from.LinksToCell(uint16_t(k)) || map.cells[k].IsCleared(side)) continue;
        // The first candidate is held as it comes and gives way only while it links beyond c, so a
        // dead end stays unless a trigger cell follows.
        if (best < 0 || map.cells[best].LinksBeyond(uint16_t(c))) {
            best = k;
            if (side == 1 && randomise && GameRand() % 3 == 0) return k;
        }
        EntityHandle trigger;
        GridPoint point;
        if (FindTriggerInCell(map.cells[k], trigger, point)) return k;
    }
    return best;
}

bool FindEscapePoint(CubeCellMap& map, const GridPoint& current, const GridPoint& threat, GridPoint& out,
                     uint8_t side) {
    return map.PickEscapePoint(current, threat, AI_Entity::GetLeaderCell(0), out, side);
}
