/*
 * Reads, holds and measures a tree of boxes over face indices. Read takes a node's record and its
 * face list, then recurses into its children one by one, so the stream holds the tree depth first.
 * A node owns its faces and children, and deleting it also frees a subtree left half read by a
 * failure.
 */
#include "engine/world/GCollisionNode.h"

#include <cstring>

#include "engine/GStream.h"
#include "engine/world/RecordCursor.h"

namespace {
// Two vectors of 12 bytes and two 16-bit counts.
constexpr uint32_t kNodeRecordSize = 28;
}

GCollisionNode::GCollisionNode() {
    children.SetOwnsElements(true);
}

GCollisionNode::~GCollisionNode() {
    TrackedDelete(faces);
}

// indices must not point into this node's own list, which is freed before the copy.
void GCollisionNode::SetFaces(const uint16_t* indices, uint32_t count) {
    TrackedDelete(faces);
    faces = nullptr;
    faceCount = count;
    if (count == 0) return;
    faces = static_cast<uint16_t*>(TrackedNew(sizeof(uint16_t) * count));
    std::memcpy(faces, indices, sizeof(uint16_t) * count);
}

int GCollisionNode::Read(GStream& stream, uint32_t faceLimit, int depth) {
    if (depth >= kMaxDepth) return 0;
    uint8_t record[kNodeRecordSize];
    if (!ReadExactly(stream, record, kNodeRecordSize)) return 0;
    RecordCursor cursor(record, kNodeRecordSize);
    min = cursor.Vector();
    max = cursor.Vector();
    const uint16_t childCount = cursor.U16();
    const uint16_t listed = cursor.U16();

    TrackedDelete(faces);
    faces = nullptr;
    faceCount = 0;
    if (listed) {
        // Checked before allocating: a count can claim more than the file holds.
        if (uint32_t{listed} * 2 > StreamRemaining(stream)) return 0;
        faces = static_cast<uint16_t*>(TrackedNew(sizeof(uint16_t) * listed));
        faceCount = listed;
        // In small pieces: the reading recurses, so the stack stays small.
        uint8_t raw[128];
        for (uint32_t done = 0; done < listed;) {
            // A list of 150 indices is read as 64, 64 and 22; 64 indices just fill the 128 bytes
            // of raw.
            const uint32_t n = listed - done < 64 ? listed - done : 64;
            if (!ReadExactly(stream, raw, n * 2)) return 0;
            RecordCursor piece(raw, n * 2);
            for (uint32_t i = 0; i < n; ++i, ++done) {
                faces[done] = piece.U16();
                if (faces[done] >= faceLimit) return 0;
            }
        }
    }
    for (uint16_t i = 0; i < childCount; ++i) {
        if (StreamRemaining(stream) < kNodeRecordSize) return 0;
        auto* child = new GCollisionNode;
        // Handed to the parent before reading, so a child whose Read fails is still freed.
        children.Add(child);
        if (!child->Read(stream, faceLimit, depth + 1)) return 0;
    }
    return 1;
}

uint32_t GCollisionNode::MemoryUsage(uint32_t& secondBytes) const {
    secondBytes = 0;
    uint32_t bytes = 64 + 2 * faceCount;
    for (int32_t i = 0; i < children.Count(); ++i) {
        uint32_t ignored = 0;
        bytes += children.At(i)->MemoryUsage(ignored);
    }
    return bytes;
}
