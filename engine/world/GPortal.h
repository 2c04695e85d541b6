#pragma once
// A doorway or window of a cell into its neighbour, or a mirror (no
// neighbour). Doors close it through its open count.
#include <cstdint>

#include "engine/Memory.h"
#include "engine/math/GPlane.h"
#include "engine/math/GVector.h"

class GCell;
class GStream;

class GPortal : public TrackedObject {
public:
    static constexpr uint32_t kRecordSize = 84;
    static constexpr uint32_t kMirror = 65535;
    // Most corners a portal may have: its view polygon is clipped in fixed buffers.
    static constexpr uint32_t kMaxCorners = 98;

    GPortal() = default;
    ~GPortal();
    GPortal(const GPortal&) = delete;
    GPortal& operator=(const GPortal&) = delete;

    // The record and its corners; 0 on a short read or too many corners.
    int Read(GStream& stream);
    // Open: the count goes up by one; closed: down by one, never below 0.
    void SetOpen(bool open);
    bool IsOpen() const { return openCount > 0; }
    bool IsMirror() const { return neighbourIndex == kMirror; }
    bool Contains(const GVector& p) const {
        return p.x >= boxMin.x && p.x <= boxMax.x && p.y >= boxMin.y && p.y <= boxMax.y && p.z >= boxMin.z &&
               p.z <= boxMax.z;
    }

    char name[32] = {};
    uint32_t vertexCount = 0;
    GVector* vertices = nullptr; // owned
    GCell* neighbour = nullptr;
    uint32_t neighbourIndex = kMirror; // as read; LinkPortals turns it into the neighbour
    GPlane plane{{0, 0, 0}, 0};        // its front faces into the portal's own cell
    int32_t openCount = 1;
    uint32_t sealOff = 0;
    GVector boxMin{1e8f, 1e8f, 1e8f};
    GVector boxMax{-1e8f, -1e8f, -1e8f};
    uint32_t viewPassStamp = 0;
    uint32_t mirrorPassStamp = 0;
};
