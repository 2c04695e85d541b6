#pragma once
// The fixed records of a skinned mesh, in the files' field order.
#include <cstdint>

#include "engine/Memory.h"
#include "engine/math/GTransform.h"

class GResource;
class GStream;

// Positions first .. first + count - 1 ride rigidly on the bone.
struct GSkinBoneRange {
    static constexpr uint16_t kNoBone = 0xeeee;
    uint16_t bone, first, count, unused;
};

// One triangle corner. The hit colour is 15-bit: red in bits 10-14, green 5-9, blue 0-4.
struct GSkinCorner {
    uint16_t texCoord, position, normal, hitColour;
};

// Visibility, written by each draw: 0 culled, 1 wholly inside the view, 2 crossing a clip plane.
struct GSkinFace {
    uint16_t corners[3];
    uint16_t visibility;
};

struct GSkinGroup {
    uint16_t material, firstFace, faceCount, unused;
};

struct GSkinTexCoord {
    float u, v;
};

// One influence of a blended vertex, decoded from the blend data.
struct GSkinInfluence {
    uint16_t position;
    float weight;
};

class GSkinMaterial : public TrackedObject {
public:
    static constexpr int kNameSize = 32;
    static constexpr uint32_t kDrawn = 1;

    // One material record; false on a short read, a name of 300 characters or more, or a
    // texture index the file's texture list lacks.
    bool ReadFrom(GStream& stream, const GResource* const* textures, uint32_t textureCount);

    char name[kNameSize] = {};
    GResource* texture = nullptr;
    // 9 or 10: texture coordinates from the view-space normals (environment mapping).
    uint32_t mapping = 1;
    uint32_t style = 1;      // kept; drawing does not use it
    uint32_t colour = 0;     // first colour, first component lowest; kept
    uint32_t opacity = 255;  // 255 opaque
    uint32_t flags = kDrawn; // bit 0: the group is drawn
};

// A named attachment point of a model: grips and grippers share the record.
class GSkinGrip : public TrackedObject {
public:
    static constexpr int kNameSize = 32;

    GSkinGrip() { placement.SetUnset(); }
    bool ReadFrom(GStream& stream);

    GTransform placement;
    char name[kNameSize] = {};
    uint16_t bone = 0;
};
