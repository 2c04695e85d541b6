/*
 * Builds the coordinate frames a decal is projected with and finds the record its handle names. A
 * decal with a direction is oriented once, in the constructor; a wrap decal keeps identity frames
 * until Orient is called for a face. The Prepare methods then join those frames with a solid's
 * placement, so they must run again after each Orient or change of solid. Decal space has its
 * origin at a corner of the box, with x across, y up and z along the projection.
 */
#include "engine/world/GDecal.h"

#include <algorithm>
#include <cmath>

#include "engine/render/GRenderContext.h"
#include "engine/world/GSolid.h"
#include "engine/world/GWorldScene.h"

namespace {

uint32_t gDecalSerials = 1;

} // namespace

DecalRecord::DecalRecord(GTexture* tex, int requestedKind, int val, int keepIt)
    : texture(tex), kind(FoldKind(requestedKind)), serial(NextSerial()), value(static_cast<uint16_t>(val)),
      keep(static_cast<uint16_t>(keepIt)) {}

uint16_t DecalRecord::FoldKind(int requested) {
    switch (requested) {
    case 9:
    case 11:
        return kKindAlpha;
    case 12:
    case 14:
        return kKindBlend;
    case 15:
    case 16:
        return kKindModulate;
    default:
        return kKindPlain;
    }
}

uint16_t DecalRecord::NextSerial() {
    // The counter is 32 bits wide and the serial 16, so the 65536th serial is 0. Its handles can
    // still be told from 0, because their low half holds the index plus one.
    return static_cast<uint16_t>(gDecalSerials++);
}

void DecalRecord::ResetSerialCounter() {
    gDecalSerials = 1;
}

uint32_t DecalRecord::MemoryUsage(uint32_t& secondBytes) const {
    secondBytes = 0;
    return 12;
}

DecalRecord* FindDecalRecord(GWorldScene* scene, uint32_t handle) {
    return scene && handle ? scene->FindDecal(handle) : nullptr;
}

DecalRecord* FindDecalRecord(const GRenderContext& context, uint32_t handle) {
    // The scene resource is the world scene; without one, the world solid knows its scene.
    if (auto* scene = dynamic_cast<GWorldScene*>(context.scene)) return FindDecalRecord(scene, handle);
    if (auto* solid = dynamic_cast<GSolid*>(context.world)) return FindDecalRecord(solid->Scene(), handle);
    return nullptr;
}

GDecal::GDecal(uint32_t decalHandle, const GVector& at, const GVector& direction, const GVector& up, float w, float h,
               float d, float angle, uint32_t specialFlag)
    : position(at), width(w), height(h), depth(d), rotation(angle), handle(decalHandle), special(specialFlag) {
    solidToDecal.SetUnset();
    decalToSolid.SetUnset();
    wrap = std::fabs(direction.x) < 0.001f && std::fabs(direction.y) < 0.001f && std::fabs(direction.z) < 0.001f;
    if (!wrap) Orient(direction, up);
    // The box is a cube about the position, not the tight bounds of the tilted decal: 32 by 16 by
    // 8 reaches 32 each way. It does not depend on the orientation, so re-orienting a wrap decal
    // leaves it alone.
    const float reach = std::max({width, height, depth});
    worldBoxMin = {position.x - reach, position.y - reach, position.z - reach};
    worldBoxMax = {position.x + reach, position.y + reach, position.z + reach};
}

void GDecal::Orient(const GVector& direction, const GVector& up) {
    GVector d = direction;
    // A longer direction would stretch the box along the projection.
    d.Normalize();
    GVector along, upright;
    // Removes from up its part along the direction, leaving it square to the projection. With up
    // (0, 1, 0) and d (0, -0.6, 0.8) the rest is (0, 0.64, 0.48), which normalizes to (0, 0.8,
    // 0.6).
    d.Scale(up.Dot(d), along);
    up.Subtract(along, upright);
    upright.Normalize();
    if (std::fabs(rotation) >= 0.001f) {
        GTransform turn = kIdentityTransform;
        turn.RotateAxis(d, rotation);
        turn.TransformPoint(upright, upright);
    }
    GVector right;
    GVector::Cross(right, upright, d);
    // Two square unit vectors give a cross product of length 1, so a short one means up ran nearly
    // along the direction and left no usable upright.
    if (right.LengthSquared() < 0.25f) {
        const GVector w = std::fabs(d.y) > 0.5f ? GVector{0, 0, 1} : GVector{0, 1, 0};
        GVector::Cross(right, w, d);
        // The fallback axis is not square to the direction: keep the frame unit-sized.
        right.Normalize();
        GVector::Cross(upright, d, right);
        upright.Normalize();
    }
    const GVector axes[3] = {right, upright, d};
    // The offsets put the position at (width / 2, height / 2, 0). With width 32 and
    // position.Dot(right) at 100 the offset is -84, so the position lands at x = 16.
    const float offsets[3] = {width * 0.5f - position.Dot(right), height * 0.5f - position.Dot(upright),
                              -position.Dot(d)};
    for (int i = 0; i < 3; ++i) {
        worldToDecal.m[0][i] = axes[i].x;
        worldToDecal.m[1][i] = axes[i].y;
        worldToDecal.m[2][i] = axes[i].z;
        worldToDecal.m[3][i] = offsets[i];
        decalToWorld.m[i][0] = axes[i].x;
        decalToWorld.m[i][1] = axes[i].y;
        decalToWorld.m[i][2] = axes[i].z;
    }
    // The rotation's inverse is its transpose, as the axes are unit-sized and square to each
    // other. The translation is where decal space's origin lies in the world: the position moved
    // back by half the width and half the height.
    decalToWorld.m[3][0] = position.x - width * 0.5f * right.x - height * 0.5f * upright.x;
    decalToWorld.m[3][1] = position.y - width * 0.5f * right.y - height * 0.5f * upright.y;
    decalToWorld.m[3][2] = position.z - width * 0.5f * right.z - height * 0.5f * upright.z;
}

void GDecal::PrepareForSolid(const GTransform& transform, const GTransform& inverse) {
    // Points are row vectors, so the left matrix acts first: solid to world, then world to decal.
    // The way back below reverses both steps.
    solidToDecal = transform;
    solidToDecal.Multiply(worldToDecal);
    decalToSolid = decalToWorld;
    decalToSolid.Multiply(inverse);
    solidBoxMin = {kUnset, kUnset, kUnset};
    solidBoxMax = {-kUnset, -kUnset, -kUnset};
    for (int k = 0; k < 8; ++k) {
        // The bits of k pick the corner: k = 5 gives (width, 0, depth). All eight are needed
        // because the box may lie at an angle in the solid's frame.
        const GVector corner{k & 4 ? width : 0.0f, k & 2 ? height : 0.0f, k & 1 ? depth : 0.0f};
        GVector p;
        decalToSolid.TransformPoint(p, corner);
        solidBoxMin = {std::min(solidBoxMin.x, p.x), std::min(solidBoxMin.y, p.y), std::min(solidBoxMin.z, p.z)};
        solidBoxMax = {std::max(solidBoxMax.x, p.x), std::max(solidBoxMax.y, p.y), std::max(solidBoxMax.z, p.z)};
    }
}

void GDecal::PrepareForWorld() {
    PrepareForSolid(kIdentityTransform, kIdentityTransform);
}
