// The sky box: its six face textures and its drawing around the eye.
#include <cstring>
#include <map>
#include <string>

#include "engine/2d/tests/BmpBuilder.h"
#include "engine/2d/tests/SpriteFixture.h"
#include "engine/GCamera.h"
#include "engine/display/tests/Golden.h"
#include "engine/render/GTexture.h"
#include "engine/render/tests/RenderFixture.h"
#include "engine/scene/GSkyBox.h"

namespace {

// The position in this list is the face number, and the tests index it that way; a changed order
// would pair faces with the wrong textures.
const char* const kSuffixes[] = {"_lf", "_rt", "_dn", "_up", "_fr", "_bk"};

// Memory files that count how often each is opened.
class CountingFiles : public MemoryFiles {
public:
    // Both maps are held by reference, so the fixture can add files after the manager is installed
    // and read the counts at any time. The maps must therefore outlive the manager.
    CountingFiles(std::map<std::string, std::string>& files, std::map<std::string, int>& opens)
        : MemoryFiles(files), opens_(opens) {}
    GMemStream* Open(const char* name) override {
        GMemStream* stream = MemoryFiles::Open(name);
        // Failed opens are not counted. The key is the name exactly as it was asked for, so
        // "DUSK_lf.bmp" and "dusk_lf.bmp" would be counted apart.
        if (stream) ++opens_[name];
        return stream;
    }

private:
    std::map<std::string, int>& opens_;
};

class SkyBoxTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        game->textureOptionFlags = GEngine::kDefaultFileFallback;
        auto* list = new FileManagerList;
        list->Add(new CountingFiles(files, opens));
        gEngineGlobals->fileManager = list;
        // The shades run 40, 80 and so on up to 240, so the six faces differ and the values still
        // fit in one byte.
        int shade = 0;
        for (const char* suffix : kSuffixes) {
            shade += 40;
            files[std::string("dusk") + suffix + ".bmp"] =
                bmptest::Make({.width = 16, .height = 16}, [shade](int, int) { return uint32_t(shade); });
        }
    }
    void TearDown() override {
        // The manager goes while the two maps it refers to are still alive, and the global pointer
        // is cleared before the base class tears down the rest.
        delete gEngineGlobals->fileManager;
        gEngineGlobals->fileManager = nullptr;
        RenderTest::TearDown();
    }

    std::map<std::string, std::string> files;
    std::map<std::string, int> opens;
};

TEST(SkyBoxNamesTest, FaceTexturesAreTheSkyNameAndASuffix) {
    char name[32];
    for (int face = 0; face < GSkyBox::kFaceCount; ++face) {
        ASSERT_TRUE(GSkyBox::FaceTextureName("dusk", face, name, sizeof name));
        EXPECT_EQ(std::string(name), std::string("dusk") + kSuffixes[face]);
    }
    // kFaceCount is one past the last face number and must be refused.
    EXPECT_FALSE(GSkyBox::FaceTextureName("dusk", GSkyBox::kFaceCount, name, sizeof name));
    // "dusk_lf" has 7 characters and needs 8 with its terminator, so a buffer of 7 is one too
    // small.
    EXPECT_FALSE(GSkyBox::FaceTextureName("dusk", 0, name, 7)) << "no room for the terminator";
    EXPECT_FALSE(GSkyBox::FaceTextureName(nullptr, 0, name, sizeof name));
}

TEST(SkyBoxNamesTest, ALongSkyNameIsCutBeforeItsSuffixSoTheFacesStayApart) {
    // 28 characters and a suffix of 3 make 31, which with the terminator exactly fills the 32
    // bytes of the buffer. Longer sky names are cut back to these 28; cutting the joined name at
    // its end instead would lose the suffix and give all six faces one name.
    const std::string full(28, 'k');
    const struct {
        std::string sky, expected;
    } cases[] = {
        {full, full + "_up"},
        {full + "abc", full + "_up"}, // the longest name a resource keeps
        {full + "abcdefgh", full + "_up"},
    };
    for (const auto& c : cases) {
        char name[32];
        ASSERT_TRUE(GSkyBox::FaceTextureName(c.sky.c_str(), GSkyBox::kUp, name, sizeof name)) << c.sky;
        EXPECT_EQ(std::string(name), c.expected);
        EXPECT_LE(std::strlen(name), size_t{GResource::kMaxNameLength});
    }
}

TEST_F(SkyBoxTest, SkiesNamedAlikeButForCaseShareTexturesLoadedOnce) {
    // Both boxes are alive together, so the second can find the textures of the first by name. The
    // textures keep the spelling used by the first box.
    GSkyBox first("dusk"), second("DUSK");
    EXPECT_STREQ(first.TypeName(), "skybox");
    for (int face = 0; face < GSkyBox::kFaceCount; ++face) {
        GTexture* t = first.textures[face];
        ASSERT_NE(t, nullptr) << face;
        EXPECT_EQ(t, second.textures[face]) << face;
        EXPECT_STREQ(t->name, (std::string("dusk") + kSuffixes[face]).c_str());
        EXPECT_TRUE(t->IsLoaded());
        EXPECT_EQ(t->levelCount, 1) << "only the full-size level is kept";
        // The second box has to be served from the loaded textures, so the count stays at 1 after
        // both are built.
        EXPECT_EQ(opens[std::string("dusk") + kSuffixes[face] + ".bmp"], 1) << face;
    }
    EXPECT_EQ(first.lockCount, 0) << "the sky box does not lock its textures";
}

TEST_F(SkyBoxTest, TheBoxIsDrawnTheSameFromWhereverTheEyeIs) {
    GSkyBox sky("dusk");
    FakeRasterizer* raster = UseFake();
    // A camera turned a little, at two places: the view transform takes the eye to the origin.
    const auto drawFrom = [&](const GVector& eye) {
        GTransform view = kIdentityTransform;
        // The move comes before the turn. Turning first would swing the eye about the world
        // origin, and the translation would then no longer bring it to zero.
        view.Translate(-eye.x, -eye.y, -eye.z);
        view.RotateY(0.3f);
        GRenderContext context;
        context.transform = &view;
        context.eye = eye;
        // The recorder is emptied for each view, and the lambda returns its list by value, so the
        // second call cannot change the result of the first.
        raster->draws.clear();
        sky.Render(&context, nullptr, 0);
        return raster->draws;
    };
    const auto here = drawFrom({0, 0, 0});
    const auto there = drawFrom({5000, -300, 12345});
    ASSERT_EQ(here.size(), size_t{GSkyBox::kFaceCount});
    ASSERT_EQ(there.size(), here.size());
    for (size_t f = 0; f < here.size(); ++f) {
        EXPECT_EQ(here[f].mode, 4) << "drawn without writing depth";
        EXPECT_EQ(here[f].stage0, sky.textures[f]->Level(0)) << f;
        ASSERT_EQ(here[f].vertices.size(), 4u);
        ASSERT_EQ(there[f].vertices.size(), 4u);
        // The corners go round the texture from (0, 0) along its top edge, then down and back.
        const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (size_t i = 0; i < 4; ++i) {
            const GScreenVertex &a = here[f].vertices[i], &b = there[f].vertices[i];
            // Positions and rhw get a tolerance because floats near 12345 are about 0.001 apart,
            // so subtracting a distant eye loses digits. Depth and texture coordinates do not
            // depend on the eye and must match exactly.
            EXPECT_NEAR(a.x, b.x, 0.05f) << f << " " << i;
            EXPECT_NEAR(a.y, b.y, 0.05f) << f << " " << i;
            EXPECT_NEAR(a.rhw, b.rhw, 1e-6f) << f << " " << i;
            EXPECT_EQ(a.z, b.z);
            EXPECT_EQ(a.u, uv[i][0]);
            EXPECT_EQ(a.v, uv[i][1]);
        }
    }
}

TEST_F(SkyBoxTest, EachFaceLiesOnItsSideOfTheCube) {
    GSkyBox sky("dusk");
    FakeRasterizer* raster = UseFake();
    raster->zOffset = 0;
    raster->zScale = 1; // the sky's depth is fixed; x, y keep their view-space ratios
    // Looking along +z from the origin: only the back face (z = +1024) lies ahead, centred.
    GRenderContext context;
    context.transform = &kIdentityTransform;
    // The clock is frozen at 2500 milliseconds before drawing, so the stored draw time can be
    // compared with 2.5.
    plat::headless::FreezeClock(2500);
    sky.Render(&context, nullptr, 0);
    EXPECT_FLOAT_EQ(sky.drawTime, 2.5f) << "the game time in seconds";
    // All six faces are handed to the rasterizer, those behind the eye too, which is why a face
    // number can index the recorded draws.
    ASSERT_EQ(raster->draws.size(), size_t{GSkyBox::kFaceCount});
    const std::vector<GScreenVertex>& back = raster->draws[GSkyBox::kBack].vertices;
    ASSERT_EQ(back.size(), 4u);
    for (const GScreenVertex& v : back)
        EXPECT_NEAR(v.rhw, 1 / 1024.0f, 1e-7f) << "every corner at depth 1024";
    // Its first corner is corner 3 (x -1024, y +1024): up and to the left of centre.
    EXPECT_LT(back[0].x, raster->centreX);
    // Screen y grows downwards, so a corner at y +1024 in the view comes out with a smaller y than
    // the centre.
    EXPECT_LT(back[0].y, raster->centreY);
}

// Six faces told apart by colour, each with a light rim and a dark mark in its first corner,
// seen by a camera turned to look into a corner of the cube.
TEST_F(SkyBoxTest, ACornerOfTheSkyAsSeenByTheCamera) {
    const uint32_t colours[] = {0x0000C0, 0x00C000, 0xC00000, 0x00C0C0, 0xC000C0, 0xC0C000};
    for (int face = 0; face < GSkyBox::kFaceCount; ++face) {
        const uint32_t colour = colours[face];
        files[std::string("dusk") + kSuffixes[face] + ".bmp"] =
            bmptest::Make({.width = 32, .height = 32}, [colour](int x, int y) -> uint32_t {
                // The rim is tested before the mark, so the mark fills x and y from 1 to 9 and
                // leaves the light edge whole. Any seam between faces then shows as a line.
                if (x == 0 || y == 0 || x == 31 || y == 31) return 0xE0E0E0;
                if (x < 10 && y < 10) return 0x202020;
                // Inside the rim x + y is at most 30 + 30 = 60. Added to a low byte of 0xC0 that
                // gives 192 + 60 = 252, so the gradient does not carry into the next colour
                // channel.
                return colour + static_cast<uint32_t>(x + y);
            });
    }
    GSkyBox sky("dusk");
    // The last argument is an angle of 60 degrees, in radians.
    game->SetViewport(game->screenRect, 6.0f, 2000.0f, 1.0471976f);
    game->SetCameraTarget({100, 50, 100}, false);
    game->SetCameraYaw(0.6f, false);
    game->SetCameraPitch(-0.35f, true);
    game->BeginFrame();
    game->ClearViewport(0xFF000000, 1, 1);
    GRasterizer* r = CurrentRasterizer();
    GRenderContext* context = r->NextContext();
    ASSERT_NE(context, nullptr);
    // The context takes the eye and view from the camera, so the target, yaw and pitch must be set
    // before this point.
    ASSERT_EQ(context->Init(nullptr, game->camera->eye, &game->camera->view, 0, 6, 1, nullptr, nullptr), 1);
    sky.Render(context, nullptr, 0);
    game->EndFrame();
    // The qualified name calls the GEngine version directly, past any override in the test's game
    // class. It runs after EndFrame and before the comparison, which looks at the last frame
    // presented.
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "sky_box_corner.png");
}

} // namespace
