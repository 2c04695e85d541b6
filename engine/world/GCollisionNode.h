#pragma once
// A node of a collision tree: a box over faces of one solid, with children.
// A world cell owns one tree over its faces; a movable solid one flat node.
#include <cstdint>

#include "engine/PtrArray.h"
#include "engine/math/GBounds.h"
#include "engine/math/GVector.h"

class GStream;

class GCollisionNode : public TrackedObject {
public:
    // Deepest tree a file may hold; the queries walk it recursively.
    static constexpr int kMaxDepth = 256;

    GCollisionNode();
    ~GCollisionNode();
    GCollisionNode(const GCollisionNode&) = delete;
    GCollisionNode& operator=(const GCollisionNode&) = delete;

    // Reads the pre-order records of this node and its subtree. Fails (0) on a
    // short read, on a face index not below faceLimit, and below kMaxDepth levels.
    int Read(GStream& stream, uint32_t faceLimit, int depth = 0);
    uint32_t MemoryUsage(uint32_t& secondBytes) const;

    // Replaces the face list with a copy of the given indices.
    void SetFaces(const uint16_t* indices, uint32_t count);
    void AddChild(GCollisionNode* child) { children.Add(child); }
    GCollisionNode* Child(int32_t i) const { return children.At(i); }
    int32_t ChildCount() const { return children.Count(); }
    GBounds Box() const { return {min, max}; }

    GVector min{0, 0, 0};
    GVector max{0, 0, 0};
    ObjectPtrArray<GCollisionNode> children{20};
    uint16_t* faces = nullptr; // owned
    uint32_t faceCount = 0;
    uint32_t viewPassStamp = 0;
    uint32_t mirrorPassStamp = 0;
};

// Boxes that touch count as overlapping.
inline bool BoxesOverlap(const GVector& aMin, const GVector& aMax, const GVector& bMin, const GVector& bMax) {
    return aMax.x >= bMin.x && aMin.x <= bMax.x && aMax.y >= bMin.y && aMin.y <= bMax.y && aMax.z >= bMin.z &&
           aMin.z <= bMax.z;
}
