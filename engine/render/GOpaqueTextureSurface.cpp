/*
 * Creates, fills, keys and saves one level of a 16-bit texture without alpha. CreateTexture takes
 * its channel masks from the engine globals, and BuildHalfSize relies on it for the new surface
 * before writing any texels. The filtering itself runs on the CPU over both locked surfaces, or is
 * left to a driver stretch for small sources. SaveBMP only handles the file and leaves the picture
 * to WriteBMP, which accepts any stream.
 */
#include "engine/render/GOpaqueTextureSurface.h"

#include "engine/DirectXError.h"
#include "engine/EngineGlobals.h"
#include "engine/GFileStream.h"
#include "engine/2d/BmpFile.h"
#include "engine/display/PixelMasks.h"

namespace {
constexpr int kSmallestFilteredWidth = 16;
}

int GOpaqueTextureSurface::SaveBMP(const char* fileName) {
    GFileStream file;
    if (!fileName || !file.Open(fileName, GStream::kWrite)) return 0;
    int result = WriteBMP(file);
    file.Close();
    return result;
}

// A level without a surface writes nothing and returns 0, which SaveBMP passes on after closing
// the file.
int GOpaqueTextureSurface::WriteBMP(GStream& stream) {
    return surface ? WriteBmp24(*this, stream) : 0;
}

void GOpaqueTextureSurface::SetColorKey(uint32_t colour) {
    WriteColorKey(ColorToDisplayPixel(colour));
}

uint32_t GOpaqueTextureSurface::GetColorKey() {
    return ReadColorKey(OpaqueTexelFormat());
}

bool GOpaqueTextureSurface::CreateTexture(int w, int h, bool secondStage) {
    const EngineGlobals& g = *gEngineGlobals;
    plat::PixelFormat format;
    format.flags = plat::DDPF_RGB;
    format.bitCount = 16;
    format.redMask = g.redMask;
    format.greenMask = g.greenMask;
    format.blueMask = g.blueMask;
    return CreateIn(format, plat::DDSCAPS2_TEXTUREMANAGE, kOpaqueKind, w, h, secondStage);
}

int GOpaqueTextureSurface::LoadBMP(GMemStream& stream, bool secondStage) {
    return ReadBMP(stream, secondStage, OpaqueTexelFormat());
}

int GOpaqueTextureSurface::LoadTGA(GMemStream&, bool) {
    return 0;
}

// The source must be another object, because this level is released before the source is read. The
// new level takes over the source's second-stage flag.
void GOpaqueTextureSurface::BuildHalfSize(GTextureSurface& source) {
    Release();
    const int w = source.width, h = source.height;
    const bool secondStage = (source.flags & kSecondStage) != 0;
    // A level is never smaller than one texel.
    const int halfW = w / 2 > 0 ? w / 2 : 1, halfH = h / 2 > 0 ? h / 2 : 1;
    if (!CreateTexture(halfW, halfH, secondStage)) return;
    // The height test also protects the loop below, which reads two source rows for each row
    // written; a 256x1 source has no second row.
    if (w < kSmallestFilteredWidth || h < 2) {
        // Too small to be worth filtering; the driver scales the whole level (key ignored).
        BltWithRetry(surface, nullptr, source.surface, nullptr, 0);
        return;
    }
    const TexelFormat f = OpaqueTexelFormat();
    const uint16_t* in = source.Lock();
    uint16_t* out = Lock();
    if (in && out) {
        // Pitch counts bytes and texels take two, hence the halves. Each surface has its own
        // pitch, which may be wider than its row of texels.
        const size_t inStride = source.pitch / 2, outStride = pitch / 2;
        for (int y = 0; y < halfH; ++y) {
            const uint16_t* top = in + static_cast<size_t>(2 * y) * inStride;
            const uint16_t* bottom = top + inStride;
            uint16_t* row = out + static_cast<size_t>(y) * outStride;
            // An odd last column or row is left out: a width of 17 gives 8 texels, made from
            // source columns 0 to 15.
            for (int x = 0; x < halfW; ++x) {
                const Rgba a = UnpackTexel(f, top[2 * x]), b = UnpackTexel(f, top[2 * x + 1]);
                const Rgba c = UnpackTexel(f, bottom[2 * x]), d = UnpackTexel(f, bottom[2 * x + 1]);
                // Channels are averaged apart so that no carry spills into a neighbour: 31, 31, 30
                // and 30 sum to 122 and give 30.
                row[x] = PackTexel(f, (a.r + b.r + c.r + d.r) / 4, (a.g + b.g + c.g + d.g) / 4,
                                   (a.b + b.b + c.b + d.b) / 4);
            }
        }
    }
    Unlock();
    source.Unlock();
}
