/*
 * Lets a test compare what drawing code sends to the rasteriser, draw by draw. UseFake puts a
 * FakeRasterizer into gEngineGlobals->rasterizer; mode and texture calls then update its current
 * state, and each draw call appends a DrawRecord holding that state with its own copy of the
 * vertices. SetUp must have run first, because UseFake replaces the rasteriser that the started
 * game set up.
 */
#pragma once
// A game on a windowed 640x480 3-D window with the Direct3D rasteriser over the
// reference device; and a rasteriser that only records what it is asked to
// draw, for the pipeline's own arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/display/tests/DisplayFixture.h"
#include "engine/render/GD3DRasterizer.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/RasterizerHooks.h"
#include "platform/device3d.h"

struct DrawRecord {
    uint32_t type = 0, format = 0;
    int mode = 0;
    GTextureSurface* stage0 = nullptr;
    GTextureSurface* stage1 = nullptr;
    std::vector<GScreenVertex> vertices;   // format 0x1C4
    std::vector<GScreenVertex2> vertices2; // format 0x2C4
    std::vector<uint16_t> indices;
};

class FakeRasterizer : public GRasterizer {
public:
    FakeRasterizer() : GRasterizer(kDirect3DScratchBytes, 1.0f) {}
    void SetMode(int mode) override {
        modes.push_back(mode);
        currentMode = mode;
    }
    void SetTexture(GTextureSurface* surface, int stage) override {
        ++textureCalls;
        if (stage == 0) stage0 = surface;
        if (stage == 1) stage1 = surface;
    }
    void DrawPrimitive(uint32_t type, uint32_t format, const void* v, uint32_t count, uint32_t) override {
        draws.push_back(Record(type, format, v, count));
    }
    void DrawIndexedPrimitive(uint32_t type, uint32_t format, const void* v, uint32_t count, const uint16_t* indices,
                              uint32_t indexCount, uint32_t) override {
        DrawRecord r = Record(type, format, v, count);
        r.indices.assign(indices, indices + indexCount);
        draws.push_back(r);
    }
    // Nothing at all was asked of it.
    bool Untouched() const { return modes.empty() && draws.empty() && textureCalls == 0; }

    std::vector<int> modes;
    std::vector<DrawRecord> draws;
    GTextureSurface* stage0 = nullptr;
    GTextureSurface* stage1 = nullptr;
    int textureCalls = 0;

private:
    // The vertices are copied, so a record outlives the caller's buffer. The mode and the two
    // texture pointers are those current at the draw; the surfaces are only pointed to, not kept
    // alive.
    DrawRecord Record(uint32_t type, uint32_t format, const void* v, uint32_t count) const {
        DrawRecord r;
        r.type = type;
        r.format = format;
        r.mode = currentMode;
        r.stage0 = stage0;
        r.stage1 = stage1;
        // The format alone picks the layout: v must hold count GScreenVertex2 for
        // kScreenVertex2Format and count GScreenVertex for any other value.
        if (format == kScreenVertex2Format) {
            r.vertices2.resize(count);
            std::memcpy(r.vertices2.data(), v, count * sizeof(GScreenVertex2));
        } else {
            r.vertices.resize(count);
            std::memcpy(r.vertices.data(), v, count * sizeof(GScreenVertex));
        }
        return r;
    }
};

class RenderTest : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        plat::refdevice::Reset();
        InstallRasterizerHooks();
        game = Start(false, 640, 480, 1);
        ASSERT_NE(game->device3D, nullptr);
    }
    void TearDown() override {
        DisplayTest::TearDown();
        plat::refdevice::Reset();
    }
    // Null once UseFake has run, since a FakeRasterizer is not a GD3DRasterizer.
    GD3DRasterizer* D3D() const { return dynamic_cast<GD3DRasterizer*>(gEngineGlobals->rasterizer); }
    // Replaces the rasteriser with a recording one, inside a frame.
    FakeRasterizer* UseFake() {
        // Pointers obtained from D3D() or an earlier UseFake dangle after this. The global holds
        // the new object, so the test must not delete the returned pointer.
        delete gEngineGlobals->rasterizer;
        auto* fake = new FakeRasterizer;
        gEngineGlobals->rasterizer = fake;
        fake->BeginFrame();
        return fake;
    }
    static GScreenVertex At(float x, float y, float z, uint32_t diffuse = 0xFFFFFFFF, float u = 0, float v = 0) {
        return GScreenVertex{x, y, z, 1.0f, diffuse, 0xFF000000, u, v};
    }

    RecordingGame* game = nullptr;
};
