#pragma once
// Internal to the platform layer: the OpenGL device behind a Direct3DDevice.
// The Direct3DDevice keeps every state; this draws its calls into a frame
// buffer of the target's size and holds the target and its z-buffer: their
// memory is brought up to date (read back) only when someone else touches it,
// and what 2-D code wrote there is uploaded before the next 3-D call.
#include <GL/glcorearb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/device3d.h"

namespace plat::detail {

struct GlShared;

class GlDevice final : public SurfaceHolder {
public:
    // Null with why set when no context can be made.
    static std::unique_ptr<GlDevice> Make(Direct3DDevice& device, std::string* why);
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    D3DResult Draw(uint32_t type, uint32_t fvf, const uint8_t* vertices, uint32_t vertexCount, const uint16_t* indices,
                   uint32_t indexCount);
    D3DResult Clear(uint32_t count, const Rect* rects, uint32_t flags, uint32_t colour, float depth);
    void Settle(DDSurface& surface) override;

private:
    explicit GlDevice(Direct3DDevice& device) : device_(device) {}
    // The context current, the frame buffer of the target's size, and what 2-D code wrote uploaded.
    D3DResult Prepare(bool needColour, bool needDepth);
    bool MakeFrame(uint32_t width, uint32_t height);
    void Upload(DDSurface& surface, bool depth);
    void ReadBack(DDSurface& surface, bool depth);
    void DrawPoints(const std::vector<float>& points);

    Direct3DDevice& device_;
    uint64_t generation_ = 0; // of the context the objects below belong to
    GLuint frame_ = 0, colour_ = 0, depth_ = 0, packFrame_ = 0, packColour_ = 0, uploadTexture_ = 0;
    uint32_t width_ = 0, height_ = 0;
    bool hasDepth_ = false;
    // Memory stamps equal to these mean memory and the frame buffer agree, unless dirty (the frame buffer is newer).
    uint64_t colourStamp_ = 0, depthStamp_ = 0;
    bool colourDirty_ = false, depthDirty_ = false;
    std::vector<uint32_t> indices_;
    std::vector<float> points_;
};

} // namespace plat::detail
