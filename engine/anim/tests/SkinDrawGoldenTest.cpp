#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SkinDrawSupport.h"
#include "engine/GMemStream.h"
#include "engine/display/tests/Golden.h"
#include "engine/render/GTexture.h"
#include "engine/scene/SceneFileContents.h"
#include "engine/world/WorldRender.h"
#include "tools/figgen/Figure.h"

namespace {

GQuat Turn(float ax, float ay, float az, float degrees) {
    const figgen::Quat q = figgen::RowRotation(ax, ay, az, degrees * 3.14159265f / 180.0f);
    return {q.x, q.y, q.z, q.w};
}

// The generated figure drawn by the Direct3D rasteriser on the reference device.
class SkinDrawGolden : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        gEngineGlobals->frameNumber = 100;
        bmp = figgen::FigureTextureBmp();
        texture = game->GetTexture(game->FindOrCreateTexture("figure", false));
        GMemStream bmpStream;
        bmpStream.OpenOnBuffer(bmp.data(), static_cast<uint32_t>(bmp.size()), false, GStream::kRead);
        ASSERT_TRUE(texture->LoadFromStream(bmpStream, kOpaqueTexture, 1));
        texture->loaded = 1;
        gsm = figgen::WriteGsm(figgen::FigureMesh());
        GMemStream gsmStream;
        gsmStream.OpenOnBuffer(gsm.data(), static_cast<uint32_t>(gsm.size()), false, GStream::kRead);
        ASSERT_TRUE(data.ReadGsm(gsmStream));
        data.loaded = 1;
        ASSERT_EQ(data.materials[0]->texture, texture);
    }
    void TearDown() override {
        if (skin) skin->Unlock();
        skin.reset();
        RenderTest::TearDown();
    }
    // The figure waving with its right arm, stood at the point and turned by degrees about y.
    GSkin& Figure(GSkinScene* room, GWorldScene* level, const GVector& at, float turn) {
        skin = std::make_unique<GSkin>(room, &data, nullptr, "figure");
        if (level) skin->SetWorldScene(level);
        skin->Lock();
        GSkeleton& bones = *skin->skeleton;
        bones.placement.m[3][0] = at.x, bones.placement.m[3][1] = at.y, bones.placement.m[3][2] = at.z;
        bones.bones[figgen::kRoot].SetRotation(Turn(0, 1, 0, turn));
        bones.bones[figgen::kRUpperArm].SetRotation(Turn(0, 0, 1, -130));
        bones.bones[figgen::kRForearm].SetRotation(Turn(0, 0, 1, -30));
        bones.bones[figgen::kLThigh].SetRotation(Turn(1, 0, 0, -20));
        bones.bones[figgen::kLCalf].SetRotation(Turn(1, 0, 0, 25));
        bones.bones[figgen::kHead].SetRotation(Turn(0, 1, 0, -20));
        bones.dirty = 1;
        ++gEngineGlobals->frameNumber;
        skin->Deform(true);
        return *skin;
    }
    GRenderContext& Camera(const GVector& eye, const GTransform& transform) {
        view = transform;
        GRasterizer* r = CurrentRasterizer();
        GRenderContext* context = r->NextContext();
        ++r->contextCount;
        EXPECT_EQ(context->Init(nullptr, eye, &view, 0, 6, 1, nullptr, nullptr), 1);
        return *context;
    }

    std::vector<uint8_t> bmp, gsm;
    GTexture* texture = nullptr;
    GSkinRes data{"figure"};
    std::unique_ptr<GSkin> skin;
    GTransform view = kIdentityTransform;
};

// Lit by one lamp and the room's ambient, over a cleared background.
TEST_F(SkinDrawGolden, FigureInAFixedPose) {
    game->lightingMode = 4;
    OneCellScene room;
    room.lights = {RoomLight(GSkinLight::kAmbient, GSkinLight::kOn, {0, 0, 0}, 0.25f, 0.25f, 0.3f, 1.0f),
                   RoomLight(0, GSkinLight::kOn, {-60, 90, 120}, 0.9f, 0.85f, 0.75f, 400.0f)};
    GSkin& figure = Figure(&room, nullptr, {0, 0, 0}, 30);
    GWSolid world("world", nullptr);
    world.lightmapsLoaded = 1;
    game->BeginFrame();
    game->ClearViewport(0xFF304050, 1, 1);
    // From (0, 38, 72) looking down -z, the figure's front towards the eye.
    GRenderContext& camera = Camera({0, 38, 72}, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, -38, 72}}});
    camera.world = &world;
    figure.Render(&camera, nullptr, 0);
    EXPECT_GT(CurrentRasterizer()->polysUnclipped, 0);
    game->EndFrame();
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "skin_figure.png");
}

// Standing in the demo building's lobby, drawn by the world's walk through its room.
TEST_F(SkinDrawGolden, FigureInTheDemoLobby) {
    InstallWorldRenderHooks();
    const std::string source = golden::ReadFile(std::string(VESK_TEST_FIXTURES) + "/../../../../data/src/demo.bld");
    ASSERT_FALSE(source.empty());
    // The building's faces in large tiles, tinted by the rooms' vertex colours.
    GTexture tiles("tiles");
    tiles.Create(32, 32, kOpaqueTexture);
    GTextureSurface* s = tiles.Level(0);
    uint16_t* p = s->Lock();
    ASSERT_NE(p, nullptr);
    // Light tiles with a dark line along two edges.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            p[y * s->pitch / 2 + x] = x == 0 || y == 0 ? 0x4208 : 0xC618;
    s->Unlock();
    // Declared after the texture, so that no face outlives it.
    SceneFileContents level;
    ASSERT_TRUE(Buildings::Load(Buildings::Compile(source), level));
    for (int32_t i = 0; i < level.SolidCount(); ++i)
        for (uint32_t f = 0; f < level.SolidAt(i)->faceCount; ++f)
            level.SolidAt(i)->faces[f].texture = &tiles;

    game->lightingMode = 2;
    GSkin& figure = Figure(nullptr, &level, {260, 0, 150}, -90);
    GWSolid* world = level.World();
    ASSERT_NE(world, nullptr);
    ASSERT_EQ(figure.cells.Count(), 1);
    EXPECT_EQ(figure.cells.At(0), world->FindCellAt({150, 64, 150}));

    GRasterizer* r = CurrentRasterizer();
    game->BeginFrame();
    game->ClearViewport(0xFF000000, 1, 1);
    // From (150, 50, 150) looking east (+x; right is -z).
    const GVector eye{150, 50, 150};
    GRenderContext& camera = Camera(eye, {{{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {eye.z, -eye.y, -eye.x}}});
    GRenderable* objects[] = {&figure};
    world->Render(&camera, objects, 1);
    camera.DrawDeferredList(r->deferred, r->deferredCount);
    EXPECT_NE(figure.drawViewPass, 0u);
    game->EndFrame();
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "skin_figure_demo_lobby.png");
    // The skin stands in the level, which goes first.
    skin->Unlock();
    skin.reset();
}

} // namespace
