#pragma once
// 3-D sprites: textured, animated quads placed in the world, each kind
// placing its quad(s) toward the viewer in its own way. The owning sprite
// variable makes the kind its sprite row asks for; the renderer gets the
// object through the entity's render objects.
#include <cstdint>
#include <string>

#include "engine/GRenderable.h"
#include "engine/math/GTransform.h"

struct SpriteData;
class GTexture;

class sprite3d : public GRenderable {
public:
    // Flag bits.
    static constexpr uint32_t kAnimating = 1, kLooping = 2, kMirrorOnly = 4;

    sprite3d(const SpriteData* row, int32_t index);
    ~sprite3d() override = default;

    const char* TypeName() const override { return "sprite3d"; }
    void Render(GRenderContext* context, GRenderable** renderables, int32_t count) override;
    // Sprites never stop shots or traces.
    int RayTest(const GVector&, const GVector&, GVector&, float&) override { return 0; }
    // A cube round the position, of half size the larger half size of the row.
    void ComputeBounds() override;

    virtual void UpdateFrame(float elapsed);
    virtual void Draw(GRenderContext&) {}
    virtual void SetFacing(const GVector&, float, float) {}
    virtual void SetAngle(float) {}
    // Moves when some component differs by 0.001 or more.
    virtual void SetPosition(const GVector& point);
    virtual void SetColor(float r, float g, float b);
    virtual void SetTransform(const GTransform&) {}
    virtual void SetText(const char*) {}

    void SetAlpha(float value);
    // A negative frame time takes the row's.
    void SetAnimation(bool on, float seconds);
    void SetLooping(bool on) { SetFlag(kLooping, on); }
    void SetMirrorOnly(bool on) { SetFlag(kMirrorOnly, on); }
    void NextFrame();

    const SpriteData* row;
    int32_t spriteIndex;
    int32_t frame = 0;
    float frameTime = 0.0f;
    float lastFrameTime = 0.0f;
    uint32_t spriteFlags = 0;
    float scale = 1.0f;
    float alpha = 1.0f;
    uint32_t alphaByte = 0;
    uint32_t colour = 0;
    GVector position{0, 0, 0};

protected:
    int32_t FrameCount() const;
    GTexture* FrameTexture() const;
    ResourceHandle FrameHandle() const;
    float HalfWidth() const;
    float HalfHeight() const;
    int32_t AlphaMode() const;
    uint32_t RowAlpha() const;
    // The game camera's position, put through a mirror view's own transform.
    static GVector Viewer(const GRenderContext& context);
    // Z the direction, Y the world's up made perpendicular, X = Y x Z, at the origin; turned about Z by spin.
    static GTransform BuildSpriteQuad(const GVector& direction, const GVector& origin, float spin);
    // The row-sized quad at that scale through the placement and the view, with the texture coordinates 0 to 1.
    void DrawSpriteQuad(GRenderContext& context, const GTransform& placement, float quadScale, uint32_t argb,
                        GTexture* texture) const;
    // Four world corners through the view, with those texture coordinates.
    void DrawWorldQuad(GRenderContext& context, const GVector corners[4], const float u[4], const float v[4]) const;

private:
    void SetFlag(uint32_t bit, bool on) { spriteFlags = on ? spriteFlags | bit : spriteFlags & ~bit; }
};

class sprite3dFacing : public sprite3d {
public:
    using sprite3d::sprite3d;
    void Draw(GRenderContext& context) override;
    void SetFacing(const GVector& direction, float cone, float turn) override;

    GVector facing{0, 0, 1};
    float coneCosine = 1.0f;
    float spin = 0.0f;
};

class sprite3dUpright : public sprite3d {
public:
    using sprite3d::sprite3d;
    void Draw(GRenderContext& context) override;
};

class sprite3dCorona : public sprite3dFacing {
public:
    // The range is the row's half width times this.
    static constexpr float kRangeFactor = 20.0f;
    static constexpr float kTraceInterval = 0.125f;
    static constexpr uint32_t kTraceFlags = 0x1310080;

    using sprite3dFacing::sprite3dFacing;
    void Draw(GRenderContext& context) override;
    void UpdateFrame(float elapsed) override;
    void SetColor(float r, float g, float b) override;

    float red = 1.0f, green = 1.0f, blue = 1.0f;
    float fade = 0.0f;
    int32_t visible = 0;
    // Far in the past, so that the first draw traces at once.
    float lastTraceTime = -1e8f;
    float lastVisibleTime = -1e8f;
};

class sprite3dXform : public sprite3d {
public:
    using sprite3d::sprite3d;
    void Draw(GRenderContext& context) override;
    void SetAngle(float angle) override;
    void SetTransform(const GTransform& transform) override;
    // The box of every corner.
    void ComputeBounds() override;

    GTransform transform = kIdentityTransform;
    GVector corners[4] = {};
    GVector planeNormal{0, 0, 1};
    float planeDistance = 0.0f;
    float coneCosine = 0.0f;

protected:
    // Within the cone of its normal, from either side (always with cone cosine 0).
    bool ConePasses(const GRenderContext& context) const;
    // Corners and plane from the quad given in the sprite's frame.
    void PlaceMainQuad(const GVector local[4]);
    virtual int32_t ExtraCornerCount() const { return 0; }
    virtual const GVector* ExtraCorners() const { return nullptr; }
};

class sprite3dShadow : public sprite3dXform {
public:
    static constexpr float kDropDistance = 60.0f;
    static constexpr uint32_t kTraceFlags = 0x1009C;

    using sprite3dXform::sprite3dXform;
    void Draw(GRenderContext& context) override;
    void SetAngle(float) override {}
    void SetPosition(const GVector& point) override;
    void SetTransform(const GTransform& transform) override;
};

class sprite3dVolume : public sprite3dXform {
public:
    using sprite3dXform::sprite3dXform;
    void Draw(GRenderContext& context) override;
    void SetTransform(const GTransform& transform) override;

    GVector quads[2][4] = {};

protected:
    int32_t ExtraCornerCount() const override { return 8; }
    const GVector* ExtraCorners() const override { return &quads[0][0]; }
};

class sprite3dVolumeC : public sprite3dXform {
public:
    sprite3dVolumeC(const SpriteData* row, int32_t index, int32_t count);
    void Draw(GRenderContext& context) override;
    void SetTransform(const GTransform& transform) override;

    int32_t quadCount;
    // Up to two further quads, each as a left and a right half.
    GVector halves[2][2][4] = {};

protected:
    int32_t ExtraCornerCount() const override { return (quadCount - 1) * 8; }
    const GVector* ExtraCorners() const override { return &halves[0][0][0]; }
};

class sprite3dText : public sprite3d {
public:
    static constexpr const char* kFontName = "Hel_11pt_Blue";
    static constexpr int32_t kMaxLineLength = 300;

    sprite3dText(const SpriteData* row, int32_t index);
    ~sprite3dText() override;
    void Draw(GRenderContext& context) override;
    // A text equal but for letter case keeps the surface.
    void SetText(const char* text) override;

    std::string text;
    ResourceHandle surface = 0;
    // Times the surface was made anew.
    int32_t rebuilds = 0;

private:
    void BuildSurface();
};

// The kind a sprite row's type names; any unknown type is facing.
sprite3d* MakeSprite3D(const SpriteData* row, int32_t index);
