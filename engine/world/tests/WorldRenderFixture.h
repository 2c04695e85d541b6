#pragma once
// Drawing compiled buildings through real render contexts into a rasteriser
// that records every draw, with probes that note which view reached them.
#include <cstring>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/world/WorldRender.h"

struct DrawCall {
    int mode;
    uint32_t format;
    int count;
    uint32_t diffuse; // of the first vertex
};

class RecordingRasterizer3D : public GRasterizer {
public:
    RecordingRasterizer3D() : GRasterizer(kDirect3DScratchBytes, 1.0f) {}
    void SetMode(int mode) override { currentMode = mode; }
    void SetTexture(GTextureSurface*, int) override {}
    void DrawPrimitive(uint32_t, uint32_t format, const void* vertices, uint32_t count, uint32_t) override {
        uint32_t diffuse = 0;
        std::memcpy(&diffuse, static_cast<const uint8_t*>(vertices) + 16, 4);
        draws.push_back({currentMode, format, static_cast<int>(count), diffuse});
    }
    void DrawIndexedPrimitive(uint32_t, uint32_t, const void*, uint32_t, const uint16_t*, uint32_t, uint32_t) override {
    }

    int Count(int mode) const {
        int n = 0;
        for (const DrawCall& d : draws)
            n += d.mode == mode ? 1 : 0;
        return n;
    }
    std::vector<DrawCall> draws;
};

// An object of the world that notes the contexts it is drawn through, and stamps itself as drawn.
class ProbeRenderable : public GRenderable {
public:
    explicit ProbeRenderable(GCell* cell) : GRenderable("probe") {
        if (cell) cells.Add(cell);
    }
    const char* TypeName() const override { return "probe"; }
    void Render(GRenderContext* context, GRenderable**, int32_t) override {
        contexts.push_back(context);
        if (context->mirrored)
            drawMirrorPass = gEngineGlobals->mirrorPassNumber;
        else
            drawViewPass = gEngineGlobals->viewPassNumber;
    }
    std::vector<GRenderContext*> contexts;
};

// The world to scaled view space of an eye looking along +x (right is -z, up is +y).
inline GTransform LookEast(const GVector& eye) {
    GTransform t;
    t.m[0][0] = 0, t.m[0][1] = 0, t.m[0][2] = 1;
    t.m[1][0] = 0, t.m[1][1] = 1, t.m[1][2] = 0;
    t.m[2][0] = -1, t.m[2][1] = 0, t.m[2][2] = 0;
    t.m[3][0] = eye.z, t.m[3][1] = -eye.y, t.m[3][2] = -eye.x;
    return t;
}

// Looking along -x (right is +z).
inline GTransform LookWest(const GVector& eye) {
    GTransform t;
    t.m[0][0] = 0, t.m[0][1] = 0, t.m[0][2] = -1;
    t.m[1][0] = 0, t.m[1][1] = 1, t.m[1][2] = 0;
    t.m[2][0] = 1, t.m[2][1] = 0, t.m[2][2] = 0;
    t.m[3][0] = -eye.z, t.m[3][1] = -eye.y, t.m[3][2] = eye.x;
    return t;
}

class WorldRenderTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        MakeGame();
        game->viewportWidth = 640;
        game->viewportHeight = 480;
        game->lightingMode = 2;
        game->alphaBlending = 1;
        gEngineGlobals->rasterizer = &raster;
        InstallWorldRenderHooks();
    }
    void TearDown() override {
        gEngineGlobals->rasterizer = nullptr;
        WorldTest::TearDown();
    }
    bool LoadBuilding(const std::string& source) {
        if (!Load(Compile(source), scene)) return false;
        world = scene.World();
        return world != nullptr;
    }
    GCell* CellNamed(const char* name) const {
        for (uint32_t i = 0; i < world->CellCount(); ++i)
            if (std::strcmp(world->Cell(i)->name, name) == 0) return world->Cell(i);
        return nullptr;
    }
    // A new frame and the camera's full view from the eye.
    GRenderContext& Camera(const GVector& eye, const GTransform& transform) {
        raster.EndFrame();
        raster.BeginFrame();
        raster.draws.clear();
        view = transform;
        GRenderContext* c = raster.NextContext();
        EXPECT_EQ(c->Init(nullptr, eye, &view, 0, 6, 1, nullptr, nullptr), 1);
        ++raster.contextCount;
        return *c;
    }
    // One rendered view, as the scene does it: the world draws, then the next view pass.
    void RenderView(GRenderContext& context, std::vector<GRenderable*> objects = {}) {
        world->Render(&context, objects.data(), static_cast<int32_t>(objects.size()));
        ++gEngineGlobals->viewPassNumber;
    }

    RecordingRasterizer3D raster;
    SceneFileContents scene;
    GWSolid* world = nullptr;
    GTransform view = kIdentityTransform;
};
