#pragma once
// Internal to the OpenGL device: the reference device's pixel pipeline as
// GLSL, one fragment shader per set of states that changes its code (the
// values that do not, such as the alpha reference, are uniforms).
#include <cstdint>
#include <string>

#include "platform/device3d.h"

namespace plat::detail {

struct GlStage {
    uint32_t colorOp = D3DTOP_DISABLE, colorArg1 = 0, colorArg2 = 0;
    uint32_t alphaOp = D3DTOP_DISABLE, alphaArg1 = 0, alphaArg2 = 0;
    uint32_t coordSet = 0, addressU = D3DTADDRESS_WRAP, addressV = D3DTADDRESS_WRAP;
    bool sample = false;     // an argument reads the texture and one is bound
    bool keyed = false;      // colour keying is on and the texture has a key
    bool powerOfTwo = false; // both sides are: wrapping is a mask, not a division
    PixelFormat format;      // of the texture
};

struct GlPixelSetup {
    int stageCount = 0;
    GlStage stages[kTextureStages];
    bool flat = false, specular = false, readsSpecular = false, fog = false, alphaTest = false, blend = false;
    uint32_t alphaFunc = D3DCMP_ALWAYS;
    PixelFormat target;
};

// Identifies the shader a setup needs.
std::string PixelKey(const GlPixelSetup& setup);
std::string PixelShader(const GlPixelSetup& setup);
// Positions (pixels, shifted to GL's pixel centres), colours and coordinates for PixelShader.
const char* VertexShader();

// A triangle over the whole target, for the passes below.
const char* FullScreenVertexShader();
// The target's 16-bit pixels (an unsigned texture) into the frame buffer as the device decodes them.
std::string UploadShader(const PixelFormat& target);
// The 16-bit z values into the depth buffer.
const char* DepthUploadShader();
// The frame buffer into 16-bit pixels of the target's format, each channel's top bits.
std::string PackShader(const PixelFormat& target);

} // namespace plat::detail
