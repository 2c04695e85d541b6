#pragma once
// One face of a solid: its polygon, look and lighting state, and the records
// it is stored in.
#include <cstdint>

#include "engine/PtrArray.h"
#include "engine/math/GVector.h"

class GResource;
class GLightLink;
struct GDecalFragment;

// Face flag bits.
inline constexpr uint16_t kFaceLightmapDirty = 0x0004;
inline constexpr uint16_t kFaceNoLightmap = 0x0008;
inline constexpr uint16_t kFaceGroupValid = 0x0010;
inline constexpr uint16_t kFaceHidden = 0x0020;
inline constexpr uint16_t kFaceMirror = 0x0040;
inline constexpr uint16_t kFaceFlowing = 0x0080;
inline constexpr uint16_t kFaceSpecialDecals = 0x0100;
inline constexpr uint16_t kFaceTranslucent = 0x0200;
inline constexpr uint16_t kFaceNoContact = 0x0400;

// A dynamic link word with no light.
inline constexpr uint32_t kNoDynamicLinks = 0xFFFFFFFF;

// Most corners a face may have: the sphere and box tests and the clippers copy
// a face's corners into fixed buffers, and a clip against two planes adds two.
inline constexpr int kMaxFaceCorners = 98;

// The polygon of a face, 8 bytes in the file.
struct GFacePolygon {
    uint32_t firstCorner = 0;
    uint16_t plane = 0;
    uint8_t cornerCount = 0;
    uint8_t spare = 0;
};

// Lightmap plane of a face: world point = origin + u·uAxis + v·vAxis. 36 bytes in the file.
struct GLightmapMapping {
    GVector uAxis;
    GVector vAxis;
    GVector origin;
};

// The static light links of a face; the light owns them.
class LightLinkList : public PtrArray {
public:
    LightLinkList() : PtrArray(2) {}
    ~LightLinkList() override { Reset(true); }
    void DeleteElement(void*) override {}
    GLightLink* At(int32_t i) const { return static_cast<GLightLink*>(PtrArray::At(i)); }
};

struct GSolidFace {
    GSolidFace() = default;
    ~GSolidFace();
    GSolidFace(const GSolidFace&) = delete;
    GSolidFace& operator=(const GSolidFace&) = delete;

    // The texture object, locked while the solid lives; null in scenes without textures.
    GResource* texture = nullptr;
    float lightmapOriginU = 0.0f, lightmapOriginV = 0.0f;
    float lightmapScaleU = 0.0f, lightmapScaleV = 0.0f;
    float lightmapOffsetU = 0.0f, lightmapOffsetV = 0.0f;
    uint16_t flags = 0;
    uint16_t alpha = 255;
    uint16_t lightmapScaleSU = 0, lightmapScaleSV = 0;
    uint8_t lightmapWidth = 0, lightmapHeight = 0;
    uint16_t pageTexelOffset = 0;
    uint32_t lightmapDataOffset = 0;
    GDecalFragment* decals = nullptr; // owned, oldest first
    LightLinkList staticLinks;
    uint32_t dynamicLinks = kNoDynamicLinks;
    uint16_t groupId = 0;
    uint16_t lightmapCell = 0;
    int32_t pageIndex = -1;
};
