// The driver's view of the demo building: what it draws from its fixed camera
// with each rasteriser, how the keys move the camera, and a start without content.
#include <cmath>
#include <filesystem>
#include <ostream>
#include <random>

#include "DriverFixture.h"
#include "engine/GEngine.h"
#include "engine/GRenderable.h"
#include "engine/display/tests/Golden.h"

namespace {

struct RendererCase {
    bool software;
    int frames; // drawn as the program draws them headless; the last is compared
    const char* golden;
    const char* name;
    bool lit; // the scene's lightmaps are read (the software renderer never reads them)
};

void PrintTo(const RendererCase& c, std::ostream* os) {
    *os << c.name;
}

class DriverView : public DriverTest, public ::testing::WithParamInterface<RendererCase> {};

// The lobby through the open office door with the figure in it, caption included: in the first
// frame the figure stands with its feet together; by the sixth its stride is at its widest.
TEST_P(DriverView, FrameShowsTheLobbyAndTheFigureWalkingThere) {
    const RendererCase& c = GetParam();
    DriverGame* game = Start(c.software);
    ASSERT_TRUE(game->View().IsOpen());
    ASSERT_TRUE(game->View().Figure().IsOpen());
    EXPECT_EQ(game->rendererKind == 3, c.software);
    EXPECT_EQ(game->View().IsLit(), c.lit);
    // Lightmapped lighting exactly when there are lightmaps to draw.
    EXPECT_EQ(game->lightingMode == 4, c.lit);
    RunFrames(*game, c.frames);
    // The figure is among what the world drew.
    EXPECT_NE(game->View().Figure().Renderable()->drawViewPass, 0u);
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, c.golden);
}

INSTANTIATE_TEST_SUITE_P(Renderers, DriverView,
                         ::testing::Values(RendererCase{false, 1, "vesk_demo_d3d.png", "Direct3D", true},
                                           RendererCase{true, 1, "vesk_demo_soft.png", "Software", false},
                                           RendererCase{false, 6, "vesk_demo_d3d_stride.png", "Direct3DStride", true},
                                           RendererCase{true, 6, "vesk_demo_soft_stride.png", "SoftwareStride", false}),
                         [](const ::testing::TestParamInfo<RendererCase>& info) { return info.param.name; });

class DriverLog : public DriverTest {};

TEST_F(DriverLog, TellsWhatWasLoadedTheKeysAndTheBoxes) {
    DriverGame* game = Start(false);
    EXPECT_TRUE(Logged("renderer: Direct3D"));
    EXPECT_TRUE(Logged("scene demo loaded, lightmapped"));
    EXPECT_TRUE(Logged("figure standing at 250 0 90"));
    RunFrames(*game, 2);
    game->OnKeyDown(plat::VK_LEFT, 0);
    EXPECT_TRUE(Logged("key 0x25 after frame 2"));
    // A box is still shown, and what it said is in the log.
    plat::headless::ClearMessageBoxes();
    game->MessageBox("GSM file x is more recent than the executable.");
    EXPECT_TRUE(Logged("message box: GSM file x is more recent than the executable."));
    ASSERT_EQ(plat::headless::MessageBoxes().size(), 1u);
    for (const std::string& line : log)
        EXPECT_EQ(line.find("error"), std::string::npos) << line;
}

class DriverKeys : public DriverTest {};

TEST_F(DriverKeys, ArrowsTurnAndWalkTheEnginesCamera) {
    struct KeyCase {
        uint32_t key;
        float turn; // expected change of heading
        float walk; // expected distance along the old heading
    };
    const KeyCase cases[] = {{plat::VK_LEFT, -DemoView::kTurnStep, 0},
                             {plat::VK_RIGHT, DemoView::kTurnStep, 0},
                             {plat::VK_UP, 0, DemoView::kWalkStep},
                             {plat::VK_DOWN, 0, -DemoView::kWalkStep},
                             {'A', 0, 0}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        DriverGame* game = Start(false);
        const GVector eye = *game->GetCameraEye();
        const float yaw = game->View().Yaw();
        game->OnKeyDown(c.key, 0);
        const GVector* now = game->GetCameraEye();
        const GVector* target = game->GetCameraTarget();
        ASSERT_TRUE(now && target);
        EXPECT_NEAR(now->x, eye.x + c.walk * std::sin(yaw), 1e-3f);
        EXPECT_NEAR(now->y, eye.y, 1e-3f);
        EXPECT_NEAR(now->z, eye.z + c.walk * std::cos(yaw), 1e-3f);
        // The camera looks along the new heading, level.
        EXPECT_NEAR(std::atan2(target->x - now->x, target->z - now->z), yaw + c.turn, 1e-4f);
        EXPECT_NEAR(target->y, now->y, 1e-3f);
        TearDown();
        SetUp();
    }
}

TEST_F(DriverKeys, EscapeAsksTheWindowToClose) {
    DriverGame* game = Start(false);
    game->OnKeyDown(plat::VK_ESCAPE, 0);
    plat::Msg msg;
    bool closing = false;
    while (plat::PeekMessage(&msg, true))
        closing |= msg.message == plat::WM_CLOSE;
    EXPECT_TRUE(closing);
}

class DriverWithoutContent : public DriverTest {};

// A folder without the building: the driver runs on, showing its fallback screen.
TEST_F(DriverWithoutContent, StartsAndPresentsWithoutTheScene) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vesk-empty-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    DriverGame* game = Start(false, folder.string());
    EXPECT_FALSE(game->View().IsOpen());
    EXPECT_EQ(game->GetScene(1), nullptr);
    game->Update(0);
    game->PresentFrame();
    EXPECT_EQ(plat::headless::PresentCount(), 1);
    std::filesystem::remove_all(folder);
}

} // namespace
