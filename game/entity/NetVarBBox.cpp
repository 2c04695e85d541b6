/*
 * Moves a bounding box between memory, save stream, wire and text as six floats in one fixed
 * order: minimum x, y, z, then maximum x, y, z. The current box is compared with the last
 * committed one to decide whether it needs sending. Saves carry both boxes, while the wire and the
 * text carry only the current one.
 */
#include "game/entity/NetVarBBox.h"

#include <cmath>

#include "engine/math/Intersect.h"
#include "game/entity/StreamIO.h"
#include "game/entity/VarText.h"
#include "game/entity/WireBytes.h"

namespace {

void BoxToFloats(const GBounds& box, float out[6]) {
    out[0] = box.min.x;
    out[1] = box.min.y;
    out[2] = box.min.z;
    out[3] = box.max.x;
    out[4] = box.max.y;
    out[5] = box.max.z;
}

void FloatsToBox(const float in[6], GBounds& box) {
    box.min.Set(in[0], in[1], in[2]);
    box.max.Set(in[3], in[4], in[5]);
}

bool SaveBox(GStream& stream, const GBounds& box) {
    float f[6];
    BoxToFloats(box, f);
    bool ok = true;
    for (float v : f)
        ok = WriteF32(stream, v);
    return ok;
}

bool LoadBox(GStream& stream, GBounds& box) {
    float f[6];
    // Filling the array from the box first means a read that stores nothing leaves the old number
    // in place.
    BoxToFloats(box, f);
    bool ok = true;
    for (float& v : f)
        ok = ReadF32(stream, v);
    FloatsToBox(f, box);
    return ok;
}

} // namespace

bool NetVarBBox::Load(GStream& stream) {
    LoadBox(stream, value);
    return LoadBox(stream, last);
}

bool NetVarBBox::Save(GStream& stream) {
    SaveBox(stream, value);
    return SaveBox(stream, last);
}

uint32_t NetVarBBox::Pack(uint8_t* buffer, uint32_t capacity) {
    // 2 bytes of index and 6 floats of 4 bytes make 26. The last float starts at 2 + 4 * 5 = 22.
    if (capacity < 26) return 0;
    PackIndex(buffer, capacity);
    float f[6];
    BoxToFloats(value, f);
    for (int i = 0; i < 6; ++i)
        PutF32(buffer + 2 + 4 * i, f[i]);
    return 26;
}

uint32_t NetVarBBox::Unpack(const uint8_t* data, uint32_t available) {
    // The data starts after the index, so 24 bytes are needed here against 26 in Pack.
    if (available < 24) return 0;
    float f[6];
    for (int i = 0; i < 6; ++i)
        f[i] = GetF32(data + 4 * i);
    FloatsToBox(f, value);
    // A received box counts as committed, so TestAndCommit does not report it as a local change.
    last = value;
    return 24;
}

int NetVarBBox::FromText(const char* text) {
    float f[6];
    // Fewer than six numbers leave the box untouched.
    if (ScanFloats(text, f, 6) != 6) return 0;
    FloatsToBox(f, value);
    NoticeChange();
    return 1;
}

int NetVarBBox::ToText(char* buffer, size_t size) {
    float f[6];
    BoxToFloats(value, f);
    return FormatVarText(buffer, size, "%f %f %f %f %f %f", static_cast<double>(f[0]), static_cast<double>(f[1]),
                         static_cast<double>(f[2]), static_cast<double>(f[3]), static_cast<double>(f[4]),
                         static_cast<double>(f[5]));
}

bool NetVarBBox::TestAndCommit() {
    float now[6], sent[6];
    BoxToFloats(value, now);
    BoxToFloats(last, sent);
    for (int i = 0; i < 6; ++i) {
        // The comparison is with the last committed box, so slow drift adds up: steps of 0.0004
        // are reported at the third, when the sum is 0.0012.
        if (std::fabs(now[i] - sent[i]) >= 0.001f) {
            last = value;
            return true;
        }
    }
    return false;
}

bool NetVarBBox::RayTest(const GVector& start, const GVector& end, SegmentHit& hit) const {
    return SegmentBoxIntersect(start, end, value, &hit.point) != 0;
}
