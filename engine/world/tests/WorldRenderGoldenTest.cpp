// The demo building drawn by the Direct3D rasteriser on the reference device,
// from a fixed camera in the lobby, through the doorway into the office.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "WorldRenderFixture.h"
#include "engine/GMemStream.h"
#include "engine/display/tests/Golden.h"
#include "engine/render/GTexture.h"
#include "engine/render/tests/RenderFixture.h"
#include "engine/scene/SceneFileContents.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GWSolid.h"
#include "engine/world/WorldRender.h"
#include "tools/scenec/SceneCompiler.h"

namespace {

// Compiles a building from its source text, loads it from memory, gives every face one generated
// texture and compares a single presented frame with a stored image. SetUp leaves the scene ready
// to draw; the test only poses the door and runs the frame. Any change to geometry, vertex
// colours, texture or camera can therefore alter the picture.
class WorldGolden : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        InstallWorldRenderHooks();
        const std::string source = golden::ReadFile(std::string(VESK_TEST_FIXTURES) + "/../../../../data/src/demo.bld");
        ASSERT_FALSE(source.empty());
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(scenec::CompileBuilding(source, "demo.bld", bytes, error)) << error;
        GMemStream stream;
        void* block = TrackedNew(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        stream.OpenOnBuffer(block, static_cast<uint32_t>(bytes.size()), true, GStream::kRead);
        ASSERT_TRUE(scene.Load(stream, "demo.scn", "demo"));
        // One checkerboard for every face; the rooms' vertex colours tint it.
        checker = std::make_unique<GTexture>("checker");
        checker->Create(64, 64, kOpaqueTexture);
        GTextureSurface* s = checker->Level(0);
        // Texels are 16-bit but the pitch is in bytes, hence the halving below. Squares are 16
        // texels wide: (20, 5) gives 1 + 0, odd, so 0xFFFF; (5, 5) gives 0, so 0x8410.
        uint16_t* p = s->Lock();
        ASSERT_NE(p, nullptr);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                p[y * s->pitch / 2 + x] = ((x / 16 + y / 16) % 2) ? 0xFFFF : 0x8410;
        s->Unlock();
        Retexture(checker.get());
    }
    void TearDown() override {
        // Faces were given a plain pointer to a texture that checker owns, so they let go of it
        // before the scene is cleared and the texture destroyed, all while the render fixture is
        // still up.
        Retexture(nullptr);
        scene.Clear();
        checker.reset();
        RenderTest::TearDown();
    }
    void Retexture(GTexture* texture) {
        for (int32_t i = 0; i < scene.SolidCount(); ++i) {
            GSolid* solid = scene.SolidAt(i);
            for (uint32_t f = 0; f < solid->faceCount; ++f)
                solid->faces[f].texture = texture;
        }
    }

    SceneFileContents scene;
    std::unique_ptr<GTexture> checker;
};

TEST_F(WorldGolden, DemoLobbyThroughTheOpenOfficeDoor) {
    game->lightingMode = 2;
    GWSolid* world = scene.World();
    auto* door = dynamic_cast<GDSolid*>(scene.SolidAt(1));
    ASSERT_TRUE(world && door);
    // Swung open about its hinge at its south edge.
    GTransform open = kIdentityTransform;
    // Moves the hinge at x 392, z 96 to the origin, turns there and moves back, so the hinge stays
    // put and the rest swings around it.
    open.Translate(-392, 0, -96);
    open.RotateY(kPi / 2);
    open.Translate(392, 0, 96);
    door->SetTransform(open);

    GRasterizer* r = CurrentRasterizer();
    game->BeginFrame();
    game->ClearViewport(0xFF000000, 1, 1);
    const GVector eye{150, 64, 150};
    // Has to outlive the deferred drawing below, since deferred world faces point at this
    // transform.
    const GTransform view = LookEast(eye);
    GRenderContext* camera = r->NextContext();
    ASSERT_EQ(camera->Init(nullptr, eye, &view, 0, 6, 1, nullptr, nullptr), 1);
    ++r->contextCount;
    GRenderable* objects[] = {door};
    world->Render(camera, objects, 1);
    camera->DrawDeferredList(r->deferred, r->deferredCount);
    game->EndFrame();
    // The qualified name calls GEngine's own version, bypassing any override in the game's class.
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "world_demo_lobby.png");
}

} // namespace
