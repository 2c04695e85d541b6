/*
 * Answers three questions about places from grid distances and room or cell lookups, reading
 * shared tuning, map and nav world data. Two of the queries also write: the ring test stores
 * distances in its two reference points, and the trigger search can move a trigger.
 */
#include "ai/core/AIQueries.h"

#include "ai/nav/GridDistance64.h"
#include "ai/nav/AITuning.h"
#include "ai/nav/CubeCellMap.h"
#include "ai/nav/NavWorld.h"
#include "game/level/Door.h"
#include "game/level/Trigger.h"

bool IsInStandingRing(const GridPoint& p, GridPoint& a, GridPoint& b, uint8_t shortened) {
    UpdateDistanceSqPlain(a, p);
    UpdateDistanceSqPlain(b, p);
    const int64_t da = PlainDistanceSq64(a, p), db = PlainDistanceSq64(b, p);
    const int64_t clearance = gAITuning.CharacterClearance;
    int64_t limit = gAITuning.MaxFollowRange;
    if (shortened) limit -= 2 * int64_t(gAITuning.CharacterProximity);
    // Every bound is strict. With a clearance of 50 and b 200 away, a must be nearer than 250. The
    // root is truncated, so this bound can fall short by less than one unit.
    return da > Squared64(clearance) && db > Squared64(clearance) &&
           da < Squared64(TruncatedRoot64(db) + clearance) && da < Squared64(limit);
}

bool DoorJoinsTwoCells(const EntityHandle& handle) {
    door* d = AsDoor(handle.GetServerEntity());
    CubeCellMap* map = gCubeCellMap;
    if (!d || !map) return false;
    const GVector origin = d->mOrigin.value;
    GVector front = origin;
    d->GetSwingSide(origin, &front);
    GridPoint c, f, g;
    WorldToGrid(origin, c);
    WorldToGrid(front, f);
    if (!IsGridPointSet(c) || !IsGridPointSet(f)) return false;
    // Reaches from the front back through the origin and 5 grid units past it: a front 40 away
    // gives 45, which puts g on the far side.
    const int64_t r = TruncatedRoot64(PlainDistanceSq64(f, c)) + 5;
    GridPoint::PointToward(f, c, static_cast<int32_t>(r), g);
    auto cellOf = [map](const GridPoint& p) -> uint16_t {
        if (!IsGridPointSet(p)) return 65535;
        GVector w;
        GridToWorld(p, w);
        return map->FindCellForPoint(w.x, w.y, w.z);
    };
    const uint16_t cf = cellOf(f), cg = cellOf(g);
    return cf != 65535 && cg != 65535 && cf != cg;
}

// out is written only on success. A trigger may be raised even when its room then proves to lie
// outside this cell.
bool FindTriggerInCell(const CubeCell& cell, EntityHandle& result, GridPoint& out) {
    result.Clear();
    EntityHandle cursor;
    while (GameEntity* entity = cursor.NextActorOfClass("trigger")) {
        trigger* t = dynamic_cast<trigger*>(entity);
        if (!t || !t->CanUseToolkit(nullptr)) continue;
        GVector origin = t->mOrigin.value;
        NavRoom* room = TheNavWorld().FindCellEntityAt(origin);
        if (!room) {
            const GVector raised{origin.x, origin.y + t->mBoundBoxHeight.value, origin.z};
            room = TheNavWorld().FindCellEntityAt(raised);
            // A trigger set into the floor is lifted to where its room finds it.
            if (room) {
                t->mOrigin.NoticeChange();
                t->mOrigin.value = raised;
                origin = raised;
            }
        }
        if (room && cell.HasCellEntity(room)) {
            result.SetFromEntity(t);
            WorldToGrid(origin, out);
            return true;
        }
    }
    return false;
}
