// The actor's looks: its skins, solid or sprite, the render objects the
// client draws, and the ray tests of the traces against them.
#include <cmath>
#include <cstdio>

#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "engine/math/Intersect.h"
#include "game/characters/Actor.h"
#include "game/characters/ShotPath.h"
#include "game/data/SkinDataTable.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/NetVarBBox.h"
#include "game/entity/Trace.h"

namespace {

// A received index beyond its table shows nothing.
bool SkinRowExists(uint16_t index) {
    // A missing table counts as having no rows, so every index is refused. With 40 rows, index 39
    // passes and 40 does not.
    SkinDataTable* table = GetSkinTable();
    return table && index < table->Count();
}

bool SpriteRowExists(uint16_t index) {
    SpriteDataTable* table = GetSpriteTable();
    return table && index < table->Count();
}

// Skin 2 gives "grip2". PlaceSkins looks the same name up twice, as a grip on the body and as a
// gripper on the linked skin.
void GripName(int32_t skin, char* out, size_t size) {
    std::snprintf(out, size, "grip%d", static_cast<int>(skin));
}

} // namespace

void actor::SetSkin(int32_t skin, const char* name) {
    if (skin < 0 || skin >= kActorSkins) {
        Error("Invalid skin index %d", static_cast<int>(skin));
        return;
    }
    // A false return alone does not stop here. Only a slot that also holds no index is logged as
    // not found; a slot with an index goes on to the lines below.
    if (!mSkins[skin].SetSkinByName(name ? name : "", GetSerial()) && mSkins[skin].skinIndex < 0) {
        Log("skin %s not found", name ? name : "");
        return;
    }
    // A negative index must not reach the cast: -1 would narrow to 65535 and be published as if it
    // were a row.
    if (mSkins[skin].skinIndex < 0) return;
    mSkinIndex[skin].value = static_cast<uint16_t>(mSkins[skin].skinIndex);
    mSkinIndex[skin].NoticeChange();
}

// A nonzero value hangs the skin on the body and zero takes it off. Linking needs an index in
// mSkinIndex first, so SetSkin comes before LinkSkin; unlinking has no such condition.
void actor::LinkSkin(int32_t skin, uint16_t value) {
    if (skin < 0 || skin >= kActorSkins) return;
    if (value && mSkinIndex[skin].value == kNoSkin) {
        Log("Skin %d has not been set -- cannot link to it.", static_cast<int>(skin));
        return;
    }
    mSkinLinks[skin].value = value;
    mSkinLinks[skin].NoticeChange();
}

// Works in two passes: every slot with an index is loaded, then the body in slot 0 is placed and
// the linked slots are hung on it. The body has to be placed before anything is attached to it.
void actor::PlaceSkins() {
    for (int32_t n = 0; n < kActorSkins; ++n) {
        const uint16_t index = mSkinIndex[n].value;
        if (index == kNoSkin) continue;
        // The row test comes first, so SetSkinIndex is not called with an index outside the table.
        // A failure is only logged, and the other slots still load.
        if (!SkinRowExists(index) || !mSkins[n].SetSkinIndex(index, GetSerial()) || !mSkins[n].Skin())
            Log("skin %d not found", static_cast<int>(n));
    }
    NetVarSkin& body = mSkins[0];
    if (!body.Skin()) return;
    GVector at;
    mPos.value.Add(mRenderOffset.value, at);
    body.SetPlacement(at, mOrigin.value, mRotationAxis.value, mAngle.value);
    for (int32_t n = 1; n < kActorSkins; ++n) {
        if (!mSkinLinks[n].value || mSkinIndex[n].value == kNoSkin || !mSkins[n].Skin()) continue;
        char grip[16];
        GripName(n, grip, sizeof grip);
        // Links arrive from the server: a body without that grip shows the skin unattached.
        if (body.FindGrip(grip) < 0) {
            Log("skin %d has no grip %s", 0, grip);
            continue;
        }
        // What the attachment itself looks up (the body's grip, the linked skin's gripper), so that
        // no pair of meshes stops the game.
        if (!mSkins[n].Data() || !mSkins[n].Data()->FindGripper(grip) || !body.Data() ||
            !body.Data()->FindGrip(grip)) {
            Log("skin %d cannot hang at %s", static_cast<int>(n), grip);
            continue;
        }
        body.AttachToGrip(mSkins[n], grip);
    }
}

// Uses the same sum of position and render offset as the body skin, so both looks sit at the same
// place for the same fields.
void actor::PlaceSolid() {
    GVector at;
    mPos.value.Add(mRenderOffset.value, at);
    mSolid.SetPlacement(at, mOrigin.value, mRotationAxis.value, mAngle.value);
}

void actor::ClientStart() {
    mSolid.SetHandle(static_cast<uint32_t>(mSolidHandle.value));
    if (mRender.value == kLookSkins) {
        // The skins are loaded from their indexes here, so this has to come before the Deform
        // calls.
        PlaceSkins();
        for (int32_t n = 0; n < kActorSkins; ++n)
            if (mSkinIndex[n].value != kNoSkin) mSkins[n].Deform();
    }
    // Starts the last position one unit off on each axis, so it differs from the current one until
    // UpdateRenderObject copies it: (10, 20, 30) gives (11, 21, 31).
    mPos.value.Add({1, 1, 1}, mLastPos.value);
}

void actor::UpdateRenderObject(float) {
    mLastPos.value = mPos.value;
    switch (mRender.value) {
    case kLookSkins:
        PlaceSkins();
        break;
    case kLookSolid:
        PlaceSolid();
        break;
    case kLookSprite:
        // The sprite index is stored one higher than its row, with 0 for no sprite: 5 shows row 4.
        // Zero is tested before the subtraction, because 0 - 1 would narrow to 65535.
        if (mSpriteIndex.value == 0 || !SpriteRowExists(static_cast<uint16_t>(mSpriteIndex.value - 1))) break;
        mSprite.SetSprite(mSpriteIndex.value - 1);
        mSprite.SetPosition(mPos.value);
        break;
    default:
        break;
    }
}

// Fills the caller's array and returns how many entries were used. Each call gets the array from
// the next free entry and only the room left, so n must grow by exactly what each call returns.
int32_t actor::GetRenderObjects(GRenderable** out, int32_t room) {
    if (!mVisible.value || !out) return 0;
    int32_t n = 0;
    if (mShowBounds.value) {
        const GVector& p = mPos.value;
        // One circle lies mBoundHeightA above the position and the other mBoundHeightB below it.
        // At y 50 with heights 30 and 40 they are drawn at 80 and 10.
        mBoundCircle1.SetCircle({p.x, p.y + mBoundHeightA.value, p.z}, mBoundRadius.value);
        mBoundCircle2.SetCircle({p.x, p.y - mBoundHeightB.value, p.z}, mBoundRadius.value);
        NetVarBBox box;
        box.value = GetBounds();
        mBoundBoxLines.SetBox({0, 0, 0}, box);
        n += mBoundCircle1.GetRenderObject(out + n, room - n);
        n += mBoundCircle2.GetRenderObject(out + n, room - n);
        n += mBoundBoxLines.GetRenderObject(out + n, room - n);
    }
    switch (mRender.value) {
    case kLookSkins:
        // The body is asked for without a link test, since slot 0 is what the others hang on.
        // Other slots need both a link and an index.
        n += mSkins[0].GetSkinObject(out + n, room - n);
        for (int32_t s = 1; s < kActorSkins; ++s)
            if (mSkinLinks[s].value && mSkinIndex[s].value != kNoSkin) n += mSkins[s].GetSkinObject(out + n, room - n);
        break;
    case kLookSolid:
        n += mSolid.GetSolid(out + n, room - n);
        break;
    case kLookSprite:
        n += mSprite.GetRenderObject(out + n, room - n);
        break;
    default:
        break;
    }
    return n;
}

// The height is applied both up and down, so the box is twice mBoundBoxHeight tall: y 50 with
// height 36 spans 14 to 86.
GBounds actor::GetBounds() const {
    const GVector& p = mPos.value;
    const float r = mBoundRadius.value, h = mBoundBoxHeight.value;
    return {{p.x - r, p.y - h, p.z - r}, {p.x + r, p.y + h, p.z + r}};
}

// Changes the result only for a hit nearer than the one it already holds, so one result can be
// passed through many actors. The look must match a flag of the trace; a sprite is never hit.
void actor::RayTest(const GVector& start, const GVector& end, uint32_t flags, TraceResult& result, uintptr_t) {
    if (!mCollideActors.value) return;
    if (mRender.value == kLookSkins && (flags & kTraceSkins)) {
        // With this flag the box stands in for the mesh, so the hit carries a zero normal and
        // colour 0.
        if (flags & kTraceBoxes) {
            NetVarBBox box;
            box.value = GetBounds();
            SegmentHit hit;
            if (!box.RayTest(start, end, hit)) return;
            GVector d;
            hit.point.Subtract(start, d);
            // The result keeps squared distances, so this stays squared too: a hit 30 units away
            // compares as 900.
            const float d2 = d.LengthSquared();
            if (d2 >= result.distance) return;
            result.SetFromSkinHit(hit.point, d2, {0, 0, 0}, 0);
            result.hitEntity = this;
            return;
        }
        GSkinHit hit;
        // Seeded with the nearest distance so far. If the skin test does not lower it, the
        // comparison below leaves the result untouched.
        hit.distanceSquared = result.distance;
        mSkins[0].RayTest(start, end, flags, hit);
        if (hit.distanceSquared >= result.distance) return;
        result.SetFromSkinHit(hit.point, hit.distanceSquared, hit.normal, hit.colour & 0xFFFFFF);
        result.hitEntity = this;
    } else if (mRender.value == kLookSolid && (flags & kTraceSolids)) {
        GSolidHit hit;
        hit.distanceSquared = result.distance;
        mSolid.RayTest(start, end, flags & kTraceContentMask, hit);
        if (!hit.IsHit() || hit.distanceSquared >= result.distance) return;
        result.SetFromWorldHit(hit);
        result.hitEntity = this;
    }
}

// Returns 0 without writing entry or exit when the actor does not collide, its look is not asked
// for, or its bounds are empty.
int actor::SegmentTestBoundSphere(const GVector& start, const GVector& end, uint32_t flags, uintptr_t, float& entry,
                                  float& exit) {
    if (!mCollideActors.value) return 0;
    GBounds b = GBounds::Empty();
    if (mRender.value == kLookSkins && (flags & kTraceSkins))
        mSkins[0].GetBounds(b);
    else if (mRender.value == kLookSolid && (flags & kTraceSolids))
        mSolid.GetBounds(b.min, b.max);
    else
        return 0;
    // Nothing loaded has no bounds, and no sphere.
    if (b.IsEmpty()) return 0;
    // The sphere is centred on the box and reaches its corners, so it encloses the whole box. A
    // box of 2 by 4 by 4 has a diagonal of 6, a radius of 3, and 9 is passed as the squared
    // radius.
    GVector centre, diagonal;
    b.min.Add(b.max, centre);
    centre.Scale(0.5f, centre);
    b.max.Subtract(b.min, diagonal);
    const float radius = diagonal.Length() * 0.5f;
    return SegmentSphereIntersect(start, end, centre, radius * radius, &entry, &exit);
}

void actor::Shot(const TraceResult& hit, ShotPath& shot) {
    // A solid (a door, a crate) takes the bullet as a wall would: through by its thickness and material, or not.
    if (mRender.value == kLookSolid) shot.Penetrate(hit);
}
