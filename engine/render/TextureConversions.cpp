// The alpha textures GTexture derives from an existing level.
#include "engine/render/GAlphaTextureSurface.h"

namespace {

// Reads each texel in the source's own format and hands it to texelOf, whose result is stored in
// the alpha format, whatever the source was.
template <typename TexelOf>
void Convert(GTextureSurface& destination, GTextureSurface& source, TexelOf texelOf) {
    const TexelFormat in = (source.flags & GTextureSurface::kOpaqueKind) ? OpaqueTexelFormat() : AlphaTexelFormat();
    const TexelFormat out = AlphaTexelFormat();
    // The destination must exist before it can be locked. On failure neither surface has been
    // locked yet, so there is nothing to undo.
    if (!destination.CreateTexture(source.width, source.height, (source.flags & GTextureSurface::kSecondStage) != 0))
        return;
    const uint16_t* from = source.Lock();
    uint16_t* to = destination.Lock();
    if (from && to) {
        for (int y = 0; y < source.height; ++y) {
            // The pitch is in bytes and a texel takes two, hence the half. Rows may be padded: a
            // pitch of 160 steps 80 texels even if the width is 64.
            const uint16_t* src = from + static_cast<size_t>(y) * (source.pitch / 2);
            uint16_t* dst = to + static_cast<size_t>(y) * (destination.pitch / 2);
            for (int x = 0; x < source.width; ++x)
                dst[x] = texelOf(out, UnpackTexel(in, src[x]));
        }
    }
    destination.Unlock();
    source.Unlock();
}

} // namespace

// Green 200 and blue 100 give alpha 255 - 150 = 105; white gives 0 and black 255.
void ConvertToShadowAlpha(GTextureSurface& destination, GTextureSurface& source) {
    // Black, more transparent the brighter the source (red does not count).
    Convert(destination, source,
            [](const TexelFormat& f, const Rgba& c) { return PackTexel(f, 0, 0, 0, 255 - (c.g + c.b) / 2); });
}

// The key is packed and unpacked in the source's format, so it has the same rounding as the texels
// and can be matched exactly. The source's own alpha is dropped: the result is either 0 or 255.
void ConvertToKeyedAlpha(GTextureSurface& destination, GTextureSurface& source) {
    const TexelFormat in = (source.flags & GTextureSurface::kOpaqueKind) ? OpaqueTexelFormat() : AlphaTexelFormat();
    // The engine's transparent colour as the source stores it.
    const Rgba key = UnpackTexel(in, PackTexel(in, 248, 0, 248, 255));
    Convert(destination, source, [key](const TexelFormat& f, const Rgba& c) {
        const bool keyed = c.r == key.r && c.g == key.g && c.b == key.b;
        return PackTexel(f, c.r, c.g, c.b, keyed ? 0 : 255);
    });
}

// The weights add up to 100, so white keeps 255; pure green gives 59 * 255 / 100 = 150.
void ConvertToLuminanceAlpha(GTextureSurface& destination, GTextureSurface& source) {
    Convert(destination, source, [](const TexelFormat& f, const Rgba& c) {
        return PackTexel(f, c.r, c.g, c.b, (30 * c.r + 59 * c.g + 11 * c.b) / 100);
    });
}
