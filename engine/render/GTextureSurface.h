#pragma once
// One mip level of a texture: a surface in the driver's managed texture memory,
// in the opaque or the alpha texture format, with the Direct3D texture
// interface the device binds. GTexture owns them.
#include <cstdint>

#include "engine/2d/GSurface.h"
#include "engine/render/PixelFormats.h"

class GMemStream;

class GTextureSurface : public GSurface {
public:
    static constexpr uint16_t kOpaqueKind = 2;
    static constexpr uint16_t kAlphaKind = 4;
    static constexpr uint16_t kSecondStage = 8; // bound to the second texture stage

    // What the 3-D device provides: the texture interface of a surface and its
    // release, and whether the engine has a multitexture shader. Unset: no
    // interface (null) and no shader.
    struct DeviceHooks {
        void* (*queryTexture)(plat::DDSurface* surface) = nullptr;
        void (*releaseTexture)(void* texture) = nullptr;
        bool (*multitextureShader)() = nullptr;
    };
    static DeviceHooks& Device();

    ~GTextureSurface() override;

    // Wraps the DirectDraw surface now held: a new texture interface, the
    // second-stage bit and the size and pitch from the surface. The kinds make
    // the surface first (empty pixels of the given size); false on failure.
    virtual bool CreateTexture(int width, int height, bool secondStage);
    // One image from a memory stream at the start of the file; 1, or 0 when refused.
    virtual int LoadBMP(GMemStream& stream, bool secondStage) = 0;
    virtual int LoadTGA(GMemStream& stream, bool secondStage) = 0;
    // This surface becomes the source filtered to half its width and height.
    virtual void BuildHalfSize(GTextureSurface& source) = 0;

    void Release() override;

    void* texture = nullptr; // the texture interface, owned

protected:
    // Makes the surface in the format with the kind's caps, then wraps it.
    bool CreateIn(const plat::PixelFormat& format, uint32_t caps2, uint16_t kind, int width, int height,
                  bool secondStage);
    // The BMP reader of both kinds, packing with f (alpha 255 for the alpha kind).
    int ReadBMP(GMemStream& stream, bool secondStage, const TexelFormat& f);
    // The colour key as a texel of format f, unpacked; 0 when none is set.
    uint32_t ReadColorKey(const TexelFormat& f);
    void WriteColorKey(uint16_t texel);
};

// The two conversions GTexture makes alpha textures with: destination becomes
// an alpha surface of the source's size.
void ConvertToShadowAlpha(GTextureSurface& destination, GTextureSurface& source);
void ConvertToLuminanceAlpha(GTextureSurface& destination, GTextureSurface& source);
// The same colours, opaque except the engine's transparent colour, which gets alpha 0.
void ConvertToKeyedAlpha(GTextureSurface& destination, GTextureSurface& source);
