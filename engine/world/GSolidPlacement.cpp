// The 28-byte lightmap placement record of every face, in face order.
#include <cstring>

#include "engine/GStream.h"
#include "engine/world/RecordCursor.h"
#include "engine/world/GSolid.h"

namespace {

// Two 16-bit fields, one 32-bit field, two more 16-bit fields and four floats: 4 + 4 + 4 + 16
// bytes.
constexpr uint32_t kPlacementSize = 28;

// Low byte first whatever the host's byte order, so 0x1234 is stored as 34 12.
void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int b = 0; b < 4; ++b)
        p[b] = static_cast<uint8_t>(v >> (8 * b));
}

void PutF32(uint8_t* p, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutU32(p, bits);
}

} // namespace

// Writes no face count, so the records fit only a solid with the same faces in the same order. The
// layout must stay in step with ReadLightmapPlacement.
int GSolid::WriteLightmapPlacement(GStream& stream) {
    for (uint32_t i = 0; i < faces.Size(); ++i) {
        const GSolidFace& face = faces[i];
        uint8_t raw[kPlacementSize] = {};
        PutU16(raw, face.pageTexelOffset);
        PutU16(raw + 2, 0);
        PutU32(raw + 4, face.lightmapDataOffset);
        PutU16(raw + 8, face.lightmapCell);
        // Narrowed to 16 bits: -1, a face without a page, is stored as FFFF and read back as -1.
        PutU16(raw + 10, static_cast<uint16_t>(static_cast<int16_t>(face.pageIndex)));
        PutF32(raw + 12, face.lightmapScaleU);
        PutF32(raw + 16, face.lightmapScaleV);
        PutF32(raw + 20, face.lightmapOffsetU);
        PutF32(raw + 24, face.lightmapOffsetV);
        if (stream.Write(raw, kPlacementSize) != kPlacementSize) return 0;
    }
    return 1;
}

// The faces must already be loaded, since their number decides how much is read. When a record is
// cut short, the faces before it keep their new values.
int GSolid::ReadLightmapPlacement(GStream& stream) {
    for (uint32_t i = 0; i < faces.Size(); ++i) {
        uint8_t raw[kPlacementSize];
        if (!ReadExactly(stream, raw, kPlacementSize))
            return Problem("the lightmap placement of face %u is cut short", i);
        RecordCursor c(raw, kPlacementSize);
        GSolidFace& face = faces[i];
        face.pageTexelOffset = c.U16();
        c.Skip(2);
        face.lightmapDataOffset = c.U32();
        face.lightmapCell = c.U16();
        face.pageIndex = c.I16();
        face.lightmapScaleU = c.F32();
        face.lightmapScaleV = c.F32();
        face.lightmapOffsetU = c.F32();
        face.lightmapOffsetV = c.F32();
    }
    return 1;
}
