#pragma once
// A square hall of pillars for a clearing turn: a grid of points to clear and
// the element's four officers at its entry, shared by the turn's test and its
// benchmark.
#include "ai/core/AICharacter.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/SidePointList.h"
#include "ai/nav/tests/FakeNavWorld.h"
#include "ai/team/OfficerTeam.h"

struct ClearingHallLayout {
    float size;              // the hall runs from 0 to size on x and z
    int pillarsPerSide;      // pillars 180 apart, 20 wide, inside the hall
    int points, columns;     // the points to clear, row by row
    GVector firstPoint;      // the first point; the rest step by these
    float pointStepX, pointStepZ;
    GVector target, entry;   // the team's target and entry points
    GVector firstOfficer;    // the others stand 15 and 25 farther on
};

// The floor (surface 0), the pillars, the room and its one node.
inline void BuildClearingHall(FakeNavWorld& world, const ClearingHallLayout& l) {
    world.AddBox({-40, -10, -40}, {l.size + 40, 0.2f, l.size + 40}, 0);
    for (int i = 1; i <= l.pillarsPerSide; ++i)
        for (int j = 1; j <= l.pillarsPerSide; ++j)
            world.AddBox({180.0f * i, 0, 180.0f * j}, {180.0f * i + 20, 80, 180.0f * j + 20});
    world.AddRoom("hall", {0, 0, 0}, {l.size, 100, l.size});
    world.AddWaypoint("w", {100.2f, 16.7f, 100.2f});
}

// The hall's points (ratings 3, 4, 5 in turn) into cell 0's list, and the four seated in the team.
inline void SeatClearingTeam(CubeCellMap& map, OfficerTeam& team, AIOfficer* officers, const ClearingHallLayout& l) {
    SidePointList& list = map.GetCubeCell(0).SidePoints(0);
    list.points.SetCount(0);
    for (int i = 0; i < l.points; ++i) {
        GridPoint p;
        WorldToGrid({l.firstPoint.x + l.pointStepX * (i % l.columns), l.firstPoint.y,
                     l.firstPoint.z + l.pointStepZ * (i / l.columns)},
                    p);
        list.Insert(p, 3.0 + i % 3, true);
    }
    WorldToGrid(l.target, team.targetPoint);
    WorldToGrid(l.entry, team.entryPoint);
    team.targetCell = 0;
    for (int i = 0; i < 4; ++i) {
        AIOfficer& o = officers[i];
        o.kind = kBrainOfficer;
        o.index = static_cast<int8_t>(i);
        WorldToGrid({l.firstOfficer.x + 15 * i, l.firstOfficer.y, l.firstOfficer.z + 25 * i}, o.position);
        o.cell = 0;
        team.AddMember(&o, 0);
    }
}
