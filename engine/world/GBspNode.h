#pragma once
// A node of a solid's plane tree, 16 bytes in the file and in memory. An
// interior node names its plane and two children; a leaf (plane 0xFFFF) holds
// a contents word, a run of faces, its cell and its group.
#include <cstdint>

inline constexpr uint16_t kLeafMark = 0xFFFF;
inline constexpr uint16_t kNoCell = 0xFFFF;

// Contents word bits of a leaf.
inline constexpr uint32_t kContentClassBits = 0xFF;
inline constexpr uint32_t kContentBlocksShadows = 0x80;
inline constexpr uint32_t kContentPassesShadows = 0x800;
// A leaf whose class byte reaches this counts as solid for the sphere and box queries.
inline constexpr uint32_t kContentSolidClass = 8;

struct GBspNode {
    uint16_t plane = kLeafMark; // interior: plane index; leaf: kLeafMark
    uint16_t contents = 0;      // leaf only
    uint16_t front = 0;         // interior: front child; leaf: face count
    uint16_t back = 0;          // interior: back child; leaf: first face
    uint16_t spare8 = 0;
    uint16_t cell = kNoCell; // leaf only
    uint16_t group = 0;      // leaf only
    uint16_t spare14 = 0;

    bool IsLeaf() const { return plane == kLeafMark; }
    uint16_t FaceCount() const { return front; }
    uint16_t FirstFace() const { return back; }
};
static_assert(sizeof(GBspNode) == 16);
