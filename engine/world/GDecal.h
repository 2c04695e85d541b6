#pragma once
// Decals: a box in the world whose texture is stamped onto the faces it
// reaches. Applying one clips each face against the box and leaves the pieces
// (GDecalFragment) on the faces; the scene's registry keeps each decal's look
// as a DecalRecord, and a fragment lives while the record its handle names does.
#include <cstdint>

#include "engine/Memory.h"
#include "engine/math/GTransform.h"
#include "engine/math/GVector.h"

class GDSolid;
class GRenderContext;
class GResource;
class GTexture;
class GTextureSurface;
class GWorldScene;
struct GSolidFace;

// The look of one decal, kept by the scene's registry; it reports 12 bytes.
struct DecalRecord : TrackedObject {
    // Render modes the fragments are drawn with.
    static constexpr uint16_t kKindPlain = 2;
    static constexpr uint16_t kKindAlpha = 11;
    static constexpr uint16_t kKindBlend = 14;
    static constexpr uint16_t kKindModulate = 16;

    // Takes the next serial.
    DecalRecord(GTexture* texture, int kind, int value, int keep);

    // The render mode a requested kind is drawn with: 9/11 -> 11, 12/14 -> 14, 15/16 -> 16, else 2.
    static uint16_t FoldKind(int requested);
    // The low 16 bits of the process-wide counter, which starts at 1.
    static uint16_t NextSerial();
    // Back to 1 (tests).
    static void ResetSerialCounter();

    uint32_t MemoryUsage(uint32_t& secondBytes) const;

    GTexture* texture = nullptr;
    uint16_t kind = kKindPlain;
    uint16_t serial = 0;
    uint16_t value = 0;
    uint16_t keep = 0;
};

// (serial << 16) | (index + 1): 0 never names a decal.
inline constexpr uint32_t MakeDecalHandle(uint16_t serial, int32_t index) {
    return (static_cast<uint32_t>(serial) << 16) | ((static_cast<uint32_t>(index) + 1) & 0xFFFF);
}
inline constexpr int32_t DecalHandleIndex(uint32_t handle) {
    return static_cast<int32_t>(handle & 0xFFFF) - 1;
}
inline constexpr uint16_t DecalHandleSerial(uint32_t handle) {
    return static_cast<uint16_t>(handle >> 16);
}

// The record a handle names in the scene's registry, or null when it has gone.
DecalRecord* FindDecalRecord(GWorldScene* scene, uint32_t handle);
// The same through the scene a render context draws (its scene resource is the world scene).
DecalRecord* FindDecalRecord(const GRenderContext& context, uint32_t handle);

class GDecal {
public:
    // Faces with these flags never take ordinary decals.
    static constexpr uint16_t kOrdinarySkipFlags = 0x0100 | 0x0080 | 0x0020;
    // cos(80 degrees): a face turned further from the decal gets no fragment.
    static constexpr float kMaxFacingZ = -0.173648f;

    // A direction with every component below 0.001 in magnitude makes a wrap
    // decal, oriented afresh for each face it lands on.
    GDecal(uint32_t handle, const GVector& position, const GVector& direction, const GVector& up, float width,
           float height, float depth, float rotation, uint32_t special);

    void Orient(const GVector& direction, const GVector& up);
    // transform: the solid's frame to the world; inverse: the world to the solid's frame.
    void PrepareForSolid(const GTransform& transform, const GTransform& inverse);
    void PrepareForWorld();

    // Applies the decal to a movable solid's faces.
    static void ProjectOntoSolid(GDSolid& solid, GDecal& decal);

    // Decal texture coordinates of a point in decal space.
    float U(float x) const { return x / width; }
    float V(float y) const { return 1.0f - y / height; }

    GVector position{0, 0, 0};
    float width = 0, height = 0, depth = 0;
    float rotation = 0;
    GTransform worldToDecal = kIdentityTransform;
    GTransform decalToWorld = kIdentityTransform;
    GTransform solidToDecal{};
    GTransform decalToSolid{};
    GVector solidBoxMin{0, 0, 0};
    GVector solidBoxMax{0, 0, 0};
    GVector worldBoxMin{0, 0, 0};
    GVector worldBoxMax{0, 0, 0};
    uint32_t wrap = 0;
    uint32_t handle = 0;
    uint32_t special = 0;
};

// Draws a face's fragments in list order right after the face: page null the
// single-texture form, else the two-stage form with the lightmap page.
// Fragments whose record has gone are unlinked and freed on the way.
void DrawDecalFragments(GRenderContext& context, GSolidFace& face, bool clip, GTextureSurface* page);
