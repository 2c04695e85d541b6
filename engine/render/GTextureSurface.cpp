/*
 * Creates the DirectDraw surface behind one mip level, pairs it with the device's texture
 * interface and fills it from a bitmap. CreateIn makes an empty surface in a given format and
 * hands it to CreateTexture, which wraps the surface now held. ReadBMP calls CreateTexture
 * virtually, so the derived kind picks the format before the texels are packed. The device hooks
 * are shared by all surfaces and tested before each call, so surfaces can be made with none
 * installed.
 */
#include "engine/render/GTextureSurface.h"

#include "engine/DirectXError.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "engine/2d/BmpFile.h"

GTextureSurface::DeviceHooks& GTextureSurface::Device() {
    static DeviceHooks hooks;
    return hooks;
}

GTextureSurface::~GTextureSurface() {
    GTextureSurface::Release();
}

// Nulling the pointer lets Release run again, as it does from the destructor, without releasing
// the interface twice.
void GTextureSurface::Release() {
    GSurface::Release();
    if (texture && Device().releaseTexture) Device().releaseTexture(texture);
    texture = nullptr;
}

// The size arguments are ignored: the surface's own description is the authority, and it alone
// gives the pitch. True means a surface was wrapped; texture can still be null when no query hook
// is set.
bool GTextureSurface::CreateTexture(int, int, bool secondStage) {
    if (texture && Device().releaseTexture) Device().releaseTexture(texture);
    texture = nullptr;
    if (!surface) return false;
    if (Device().queryTexture) texture = Device().queryTexture(surface);
    const bool shader = Device().multitextureShader && Device().multitextureShader();
    // The else branch matters when a surface is reused, since the bit from its earlier use would
    // otherwise stay.
    if (secondStage && shader)
        flags |= kSecondStage;
    else
        flags &= static_cast<uint16_t>(~kSecondStage);
    plat::SurfaceDesc d;
    DirectXError(surface->GetSurfaceDesc(&d), __FILE__, __LINE__);
    width = static_cast<uint16_t>(d.width);
    height = static_cast<uint16_t>(d.height);
    pitch = static_cast<uint16_t>(d.pitch);
    return true;
}

bool GTextureSurface::CreateIn(const plat::PixelFormat& format, uint32_t caps2, uint16_t kind, int w, int h,
                               bool secondStage) {
    // Releasing before the checks means a failed call leaves no old surface behind.
    Release();
    GEngine* engine = gEngineGlobals->game;
    if (!engine || !engine->directDraw || w <= 0 || h <= 0) return false;
    const bool shader = Device().multitextureShader && Device().multitextureShader();
    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS | plat::DDSD_WIDTH | plat::DDSD_HEIGHT | plat::DDSD_PIXELFORMAT |
                 plat::DDSD_TEXTURESTAGE;
    desc.width = static_cast<uint32_t>(w);
    desc.height = static_cast<uint32_t>(h);
    desc.caps = plat::DDSCAPS_TEXTURE;
    desc.caps2 = caps2;
    desc.format = format;
    desc.textureStage = secondStage && shader ? 1 : 0;
    plat::DDResult r = engine->directDraw->CreateSurface(desc, &surface);
    DirectXError(r, __FILE__, __LINE__);
    if (r != plat::DD_OK || !surface) {
        surface = nullptr;
        return false;
    }
    // Qualified on purpose: a virtual call would go to the kind's override, which makes a surface
    // itself.
    GTextureSurface::CreateTexture(w, h, secondStage);
    flags = static_cast<uint16_t>((flags & ~(kOpaqueKind | kAlphaKind)) | kind);
    return true;
}

int GTextureSurface::ReadBMP(GMemStream& stream, bool secondStage, const TexelFormat& f) {
    Release();
    const uint8_t* data = stream.Data();
    const uint32_t start = stream.Tell(), size = stream.Size();
    BmpImage image;
    // The start <= size test keeps the unsigned subtraction from wrapping to a huge length.
    const char* fault = data && start <= size ? ParseBmp(data + start, size - start, &image) : "no data";
    if (fault) {
        if (GEngine* engine = gEngineGlobals->game) engine->Print("BMP refused: %s", fault);
        return 0;
    }
    stream.Seek(start + static_cast<uint32_t>(kBmpHeaderBytes));
    if (!CreateTexture(image.width, image.height, secondStage)) return 0;
    uint16_t* out = Lock();
    if (!out) {
        Unlock();
        return 0;
    }
    for (int y = 0; y < image.height; ++y) {
        // Pitch is in bytes and a texel takes two, so a pitch of 32 puts rows 16 texels apart even
        // when the image is 10 wide.
        uint16_t* row = out + static_cast<size_t>(y) * (pitch / 2);
        for (int x = 0; x < image.width; ++x) {
            const uint32_t c = image.Pixel(x, y);
            row[x] = PackTexel(f, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, 255);
        }
    }
    Unlock();
    return 1;
}

// A result of 0 can also be a black key, so callers cannot tell the two apart.
uint32_t GTextureSurface::ReadColorKey(const TexelFormat& f) {
    if (!surface) return 0;
    plat::ColorKey key;
    plat::DDResult r = surface->GetColorKey(plat::DDCKEY_SRCBLT, &key);
    if (r == plat::DDERR_NOCOLORKEY) return 0; // none set: nothing to report
    DirectXError(r, __FILE__, __LINE__);
    return r == plat::DD_OK ? UnpackColour(f, static_cast<uint16_t>(key.low)) : 0;
}

void GTextureSurface::WriteColorKey(uint16_t texel) {
    if (!surface) return;
    // Equal low and high bounds make a range of exactly one texel value.
    plat::ColorKey key{texel, texel};
    DirectXError(surface->SetColorKey(plat::DDCKEY_SRCBLT, &key), __FILE__, __LINE__);
}
