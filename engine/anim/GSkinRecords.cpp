/*
 * Reads material and grip records of a mesh from a stream, field by field through an AnimReader.
 * Both readers return false at the first failed read and leave the fields read so far changed, so
 * a failed record must not be used.
 */
#include "engine/anim/GSkinRecords.h"

#include "engine/anim/AnimReader.h"
#include "engine/math/FloatControl.h"

namespace {

// Each colour component as a byte: rounded, kept modulo 256.
uint32_t ColourByte(float c) {
    // Values above 1 wrap: 1.2 gives 306, kept as 50.
    return static_cast<uint32_t>(RoundToInt(c * 255.0f)) & 0xFF;
}

} // namespace

bool GSkinMaterial::ReadFrom(GStream& stream, const GResource* const* textures, uint32_t textureCount) {
    AnimReader in(stream);
    uint16_t references;
    if (!in.Name(name, sizeof name) || !in.U16(references)) return false;
    for (uint16_t r = 0; r < references; ++r) {
        uint16_t map, index;
        if (!in.U16(map) || !in.U16(index)) return false;
        // Later references are still read, to bring the stream to the fields that follow.
        if (r > 0) continue; // only the first reference counts
        if (index >= textureCount) return false;
        texture = const_cast<GResource*>(textures[index]);
        mapping = map;
    }
    uint16_t styleWord;
    float c[3], ignored[7], transparency;
    uint8_t byte;
    if (!in.U16(styleWord) || !in.F32s(c, 3) || !in.F32s(ignored, 7) || !in.F32(transparency) || !in.U8(byte) ||
        !in.F32s(ignored, 3))
        return false;
    style = styleWord;
    colour = ColourByte(c[0]) + ColourByte(c[1]) * 0x100 + ColourByte(c[2]) * 0x10000;
    // Kept within 0..255 so that a transparency outside 0..1 cannot wrap the alpha byte.
    const float alpha = (1.0f - transparency) * 255.0f;
    // A transparency of 0.25 gives 191.25, stored as 191.
    opacity = alpha >= 255.0f ? 255u : alpha > 0.0f ? static_cast<uint32_t>(alpha) : 0u;
    return true;
}

bool GSkinGrip::ReadFrom(GStream& stream) {
    AnimReader in(stream);
    return in.Name(name, sizeof name) && in.F32s(&placement.m[0][0], 12) && in.U16(bone);
}
