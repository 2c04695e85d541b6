/*
 * Creates 16-bit alpha textures in the device's format and fills them from image files. A TGA
 * passes its header and size checks before a texture is created, then its pixels are packed into
 * the locked surface row by row. Colour keys go through the same packing, so they match the
 * texels.
 */
#include "engine/render/GAlphaTextureSurface.h"

#include "engine/EngineGlobals.h"
#include "engine/GMemStream.h"

namespace {

constexpr size_t kTgaHeaderBytes = 18;
constexpr int kTgaMinSide = 4, kTgaMaxSide = 256;

uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

} // namespace

void GAlphaTextureSurface::SetColorKey(uint32_t colour) {
    // The colour holds red in its low byte, then green, then blue: 0x0000FF is pure red.
    WriteColorKey(PackTexel(AlphaTexelFormat(), colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, 255));
}

uint32_t GAlphaTextureSurface::GetColorKey() {
    return ReadColorKey(AlphaTexelFormat());
}

bool GAlphaTextureSurface::CreateTexture(int w, int h, bool secondStage) {
    const EngineGlobals& g = *gEngineGlobals;
    plat::PixelFormat format;
    format.flags = plat::DDPF_RGB | (g.texAlphaMask ? plat::DDPF_ALPHAPIXELS : 0);
    format.bitCount = 16;
    format.alphaMask = g.texAlphaMask;
    format.redMask = g.texRedMask;
    format.greenMask = g.texGreenMask;
    format.blueMask = g.texBlueMask;
    return CreateIn(format, plat::DDSCAPS2_TEXTUREMANAGE | plat::DDSCAPS2_HINTSTATIC, kAlphaKind, w, h, secondStage);
}

int GAlphaTextureSurface::LoadBMP(GMemStream& stream, bool secondStage) {
    return ReadBMP(stream, secondStage, AlphaTexelFormat());
}

int GAlphaTextureSurface::LoadTGA(GMemStream& stream, bool secondStage) {
    Release();
    const uint8_t* data = stream.Data();
    const uint32_t start = stream.Tell(), size = stream.Size();
    // The start is compared first because the sizes are unsigned, and size - start would wrap to a
    // huge number if the position were past the end.
    if (!data || start > size || size - start < kTgaHeaderBytes) return 0;
    const uint8_t* header = data + start;
    const uint8_t imageType = header[2], depth = header[16];
    const uint16_t mapLength = U16(header + 5), w = U16(header + 12), h = U16(header + 14);
    if (imageType != 2 || depth != 32 || mapLength != 0) return 0;
    // These limits also bound the pixel data to 256 * 256 * 4 = 262144 bytes, so the product below
    // cannot overflow.
    if (w < kTgaMinSide || w > kTgaMaxSide || h < kTgaMinSide || h > kTgaMaxSide) return 0;
    // The pixels follow the header directly (the identification field is not skipped).
    const size_t pixelBytes = static_cast<size_t>(w) * h * 4;
    if (size - start - kTgaHeaderBytes < pixelBytes) return 0;
    stream.Seek(start + static_cast<uint32_t>(kTgaHeaderBytes));
    if (!CreateTexture(w, h, secondStage)) return 0;
    const TexelFormat f = AlphaTexelFormat();
    const uint8_t* in = header + kTgaHeaderBytes;
    uint16_t* out = Lock();
    if (out) {
        for (int fileRow = 0; fileRow < h; ++fileRow) {
            // File rows run bottom-up, so with h = 4 row 0 lands in texture row 3. The pitch is in
            // bytes and is halved to step in 16-bit texels, and it may be wider than the image.
            uint16_t* row = out + static_cast<size_t>(h - 1 - fileRow) * (pitch / 2);
            for (int x = 0; x < w; ++x, in += 4)
                row[x] = PackTexel(f, in[2], in[1], in[0], in[3]);
        }
    }
    Unlock();
    return out ? 1 : 0;
}
