/*
 * Moves and queries one solid of the current scene through a stored handle. Methods that need the
 * solid resolve that handle afresh through Solid(), and an unresolved handle makes setters do
 * nothing and queries return neutral values. The placement setters build a complete transform from
 * identity, so each call replaces the last placement instead of adding to it.
 */
#include "game/entity/NetVarSolid.h"

#include <cmath>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/world/GCell.h"
#include "engine/world/GDSolid.h"
#include "game/entity/StreamIO.h"
#include "game/entity/VarServices.h"
#include "game/entity/VarText.h"

GDSolid* NetVarSolid::Solid() const {
    return handle_ ? TheVarServices().SceneSolid(handle_) : nullptr;
}

bool NetVarSolid::Save(GStream& stream) {
    bool ok = WriteU32(stream, handle_);
    if (!handle_) return ok;
    GDSolid* solid = Solid();
    // A handle that finds no solid still writes a full identity transform, because Load expects
    // one after each non-zero handle and would otherwise read into the next variable's data.
    const GTransform t = solid ? solid->transform : kIdentityTransform;
    for (const auto& row : t.m)
        for (float v : row)
            ok = WriteF32(stream, v);
    return ok;
}

bool NetVarSolid::Load(GStream& stream) {
    bool ok = ReadU32(stream, handle_);
    if (!ok || !handle_) return ok;
    GTransform t = kIdentityTransform;
    for (auto& row : t.m)
        for (float& v : row)
            ok = ReadF32(stream, v);
    if (!ok) return false;
    // The lookup comes after the whole transform has been read, so a handle with no solid in this
    // scene still leaves the stream at the end of the record.
    if (GDSolid* solid = Solid()) solid->SetTransform(t);
    return ok;
}

int NetVarSolid::ToText(char* buffer, size_t size) {
    return FormatVarText(buffer, size, "%u", handle_);
}

GTransform NetVarSolid::Placement(const GVector& position, const GVector& pivot, const GVector& axis, float angle,
                                  const GVector& origin) {
    GTransform t = kIdentityTransform;
    // For a near-zero angle the pivot is left out too: moving to it and back with no turn between
    // would cancel.
    if (std::fabs(angle) >= 0.0001f) {
        t.Translate(-pivot.x, -pivot.y, -pivot.z);
        t.RotateAxis(axis, angle);
        t.Translate(pivot.x, pivot.y, pivot.z);
    }
    // The solid's own origin is subtracted because its geometry already lies there. With origin x
    // 10 and position x 12 the shift is 2, not 12.
    t.Translate(position.x - origin.x, position.y - origin.y, position.z - origin.z);
    return t;
}

void NetVarSolid::SetPlacement(const GVector& position, const GVector& pivot, const GVector& axis, float angle) {
    if (GDSolid* solid = Solid()) solid->SetTransform(Placement(position, pivot, axis, angle, solid->centre));
}

void NetVarSolid::SetPlacementAngles(const GVector& position, const GVector& pivot, float angleY, float angleX,
                                     float angleZ, float baseY, float baseX, float baseZ) {
    GDSolid* solid = Solid();
    if (!solid) return;
    GTransform t = kIdentityTransform;
    t.Translate(-pivot.x, -pivot.y, -pivot.z);
    // The base angles are undone in Y, X, Z order and the new ones applied in the mirrored Z, X, Y
    // order. When the new angles equal the base ones, all six turns cancel and only the shift
    // remains; another order would break that.
    t.RotateY(-baseY);
    t.RotateX(-baseX);
    t.RotateZ(-baseZ);
    t.RotateZ(angleZ);
    t.RotateX(angleX);
    t.RotateY(angleY);
    t.Translate(pivot.x, pivot.y, pivot.z);
    t.Translate(position.x - solid->centre.x, position.y - solid->centre.y, position.z - solid->centre.z);
    solid->SetTransform(t);
}

int32_t NetVarSolid::GetSolid(GRenderable** out, int32_t room) const {
    GDSolid* solid = Solid();
    if (!solid || room < 1) return 0;
    out[0] = solid;
    return 1;
}

void NetVarSolid::GetBounds(GVector& outMin, GVector& outMax) const {
    GDSolid* solid = Solid();
    if (!solid) {
        outMin = {kUnset, kUnset, kUnset};
        outMax = {-kUnset, -kUnset, -kUnset};
        return;
    }
    // The solid's placement keeps its world bounds current.
    outMin = solid->boundsMin;
    outMax = solid->boundsMax;
}

GTransform NetVarSolid::GetTransform() const {
    GDSolid* solid = Solid();
    return solid ? solid->transform : kIdentityTransform;
}

void NetVarSolid::GetOrigin(GVector& out) const {
    GDSolid* solid = Solid();
    out = solid ? solid->centre : GVector{0, 0, 0};
}

int NetVarSolid::Query(const GVector& centre, float radius, float& outDistanceSquared, GVector& outPoint) const {
    GDSolid* solid = Solid();
    return solid ? solid->SphereTest(centre, radius, outDistanceSquared, outPoint) : 0;
}

int NetVarSolid::Sweep(const GVector& centre, float halfWidth, float above, float below, float& outDistanceSquared,
                       GVector& outPoint) const {
    GDSolid* solid = Solid();
    return solid ? solid->BoxTest(centre, halfWidth, above, below, outDistanceSquared, outPoint) : 0;
}

void NetVarSolid::RayTest(const GVector& start, const GVector& end, uint32_t flags, GSolidHit& hit) const {
    GDSolid* solid = Solid();
    if (!solid) return;
    GSolidHit mine;
    // The record's distance goes in as the limit, so the caller must set it before the first test.
    // The strict comparison below keeps the earlier hit on a tie: against a record of 25, a hit at
    // 16 replaces it and one at 25 does not.
    solid->RayCast(mine, start, end, hit.distanceSquared, flags);
    if (mine.IsHit() && mine.distanceSquared < hit.distanceSquared) hit = mine;
}

void NetVarSolid::SetCells(uint32_t first, uint32_t second) {
    GDSolid* solid = Solid();
    GEngine* engine = gEngineGlobals->game;
    if (!solid || !engine || !first || !second) return;
    const ResourceHandle scene = TheVarServices().CurrentScene();
    GCell* cells[2] = {engine->GetSceneCellObject(scene, first), engine->GetSceneCellObject(scene, second)};
    solid->flags &= ~(GRenderable::kPlaceByCentre | GRenderable::kPlaceByFlood);
    solid->SetCells(cells, 2);
}

void NetVarSolid::SetCellMode(int32_t mode) {
    GDSolid* solid = Solid();
    if (!solid) return;
    // Both bits are cleared first so that the modes exclude each other; a mode other than 1 or 2
    // leaves neither set.
    solid->flags &= ~(GRenderable::kPlaceByCentre | GRenderable::kPlaceByFlood);
    if (mode == 1) solid->flags |= GRenderable::kPlaceByCentre;
    if (mode == 2) solid->flags |= GRenderable::kPlaceByFlood;
}
