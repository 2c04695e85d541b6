/*
 * Converts the scene file header between its 152 bytes and the struct. Decode and Encode must use
 * the same offsets, and both go byte by byte, so the result depends on neither the machine's byte
 * order nor struct padding.
 */
#include "engine/scene/SceneFileHeader.h"

#include <cstring>

namespace {

// Lowest byte first: 0D 01 00 00 gives 0x10D.
uint32_t Get(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void Put(uint8_t* p, uint32_t v) {
    for (int b = 0; b < 4; ++b)
        p[b] = static_cast<uint8_t>(v >> (8 * b));
}

} // namespace

void SceneFileHeader::Decode(const uint8_t (&b)[kSize]) {
    magic = Get(b);
    version = Get(b + 4);
    lengthAfterHeader = Get(b + 8);
    entityCount = Get(b + 12);
    solidCount = Get(b + 16);
    // Covers bytes 20 to 59, up to the light link count.
    std::memcpy(reserved20, b + 20, sizeof reserved20);
    lightLinkCount = Get(b + 60);
    lightmapOffset = Get(b + 64);
    std::memcpy(reserved68, b + 68, sizeof reserved68);
}

void SceneFileHeader::Encode(uint8_t (&b)[kSize]) const {
    Put(b, magic);
    Put(b + 4, version);
    Put(b + 8, lengthAfterHeader);
    Put(b + 12, entityCount);
    Put(b + 16, solidCount);
    std::memcpy(b + 20, reserved20, sizeof reserved20);
    Put(b + 60, lightLinkCount);
    Put(b + 64, lightmapOffset);
    std::memcpy(b + 68, reserved68, sizeof reserved68);
}
