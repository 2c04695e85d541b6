/*
 * Loads a portal's fixed record and the corner list behind it, and keeps the count that decides
 * whether it is open.
 */
#include "engine/world/GPortal.h"

#include "engine/GStream.h"
#include "engine/world/RecordCursor.h"

GPortal::~GPortal() {
    TrackedDelete(vertices);
}

int GPortal::Read(GStream& stream) {
    uint8_t raw[kRecordSize];
    if (!ReadExactly(stream, raw, kRecordSize)) return 0;
    RecordCursor c(raw, kRecordSize);
    CopyNameField(name, raw, sizeof name);
    c.Skip(32);
    neighbourIndex = c.U32();
    plane = c.Plane();
    sealOff = c.U32();
    const uint32_t count = c.U32();
    boxMin = c.Vector();
    boxMax = c.Vector();
    // Testing count first keeps the product from overflowing: 98 corners make 1176 bytes, the size
    // of the buffer below.
    if (count > kMaxCorners || count * 12 > StreamRemaining(stream)) return 0;

    TrackedDelete(vertices);
    vertices = nullptr;
    vertexCount = 0;
    if (count == 0) return 1;
    uint8_t corners[kMaxCorners * 12];
    if (!ReadExactly(stream, corners, count * 12)) return 0;
    vertices = static_cast<GVector*>(TrackedNew(sizeof(GVector) * count));
    vertexCount = count;
    RecordCursor list(corners, count * 12);
    for (uint32_t i = 0; i < count; ++i)
        vertices[i] = list.Vector();
    return 1;
}

// The count starts at 1, so one close shuts the portal; further closes stay at 0 and one open
// reopens it.
void GPortal::SetOpen(bool open) {
    if (open)
        ++openCount;
    else if (openCount > 0)
        --openCount;
}
