// The figure in the driver's lobby: how its walk carries it, where it stays, and a building
// whose content lacks the figure's files.
#include <cmath>
#include <string>

#include "DriverFixture.h"
#include "engine/GEngine.h"
#include "engine/anim/GSkin.h"
#include "engine/world/GWSolid.h"

namespace {

class DemoFigureWalk : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        game = Start(false);
        ASSERT_TRUE(game->View().Figure().IsOpen());
        world = game->GetSceneWorld(game->FindOrCreateScene(DemoView::kSceneName, 0, 0));
        ASSERT_NE(world, nullptr);
        lobby = world->FindCellAt({192, 64, 160});
        ASSERT_NE(lobby, nullptr);
    }
    // Frames of the walk alone, without drawing them.
    void Walk(int frames) {
        for (int i = 0; i < frames; ++i) {
            plat::headless::AdvanceTime(DriverGame::kHeadlessFrameMs);
            game->View().Advance(plat::timeGetTime());
            NextFrameNumber();
        }
    }
    const DemoFigure& Figure() { return game->View().Figure(); }

    DriverGame* game = nullptr;
    GWSolid* world = nullptr;
    GCell* lobby = nullptr;
};

TEST_F(DemoFigureWalk, StartsAtTheFirstCornerInTheLobbyFacingTheSecond) {
    EXPECT_FLOAT_EQ(Figure().Position().x, DemoFigure::kPath[0].x);
    EXPECT_FLOAT_EQ(Figure().Position().z, DemoFigure::kPath[0].z);
    // The second corner lies along +z.
    EXPECT_FLOAT_EQ(Figure().Heading(), 0.0f);
    const GSkin& skin = *Figure().Skin();
    ASSERT_EQ(skin.cells.Count(), 1);
    EXPECT_EQ(skin.cells.At(0), lobby);
}

// Two whole clips, the second started where the first ended: each walks its root's 40 units.
TEST_F(DemoFigureWalk, EachClipCarriesTheFigureItsRootTravelAlongItsHeading) {
    Walk(1); // starts the first clip
    const GVector start = Figure().Position();
    Walk(40); // 1.6 s, two clips of 800 ms
    EXPECT_NEAR(Figure().Position().x, start.x, 1e-3f);
    EXPECT_NEAR(Figure().Position().z, start.z + 80.0f, 0.05f);
    EXPECT_FLOAT_EQ(Figure().Position().y, 0.0f);
}

TEST_F(DemoFigureWalk, WalksTheWholeLoopAndStaysInTheLobby) {
    int cornersReached = 0;
    size_t next = Figure().NextCorner();
    // A minute of walking, which goes round the loop more than once.
    for (int frame = 0; frame < 1500; ++frame) {
        Walk(1);
        const GVector& at = Figure().Position();
        ASSERT_TRUE(at.x > 200 && at.x < 360 && at.z > 40 && at.z < 250) << at.x << " " << at.z << " at " << frame;
        const GSkin& skin = *Figure().Skin();
        ASSERT_EQ(skin.cells.Count(), 1) << frame;
        ASSERT_EQ(skin.cells.At(0), lobby) << frame;
        if (Figure().NextCorner() != next) {
            // Corners are reached in their order.
            EXPECT_EQ(Figure().NextCorner(), (next + 1) % DemoFigure::kCorners);
            next = Figure().NextCorner();
            ++cornersReached;
        }
    }
    EXPECT_GE(cornersReached, static_cast<int>(DemoFigure::kCorners) + 1);
}

class DemoFigureMissing : public DriverTest, public ::testing::WithParamInterface<const char*> {};

// The building still shows; the log names the file the figure lacks.
TEST_P(DemoFigureMissing, BuildingShowsWithoutTheFigure) {
    const std::string file = GetParam();
    DriverGame* game = Start(false, ContentWithout({file}));
    ASSERT_TRUE(game->View().IsOpen());
    EXPECT_FALSE(game->View().Figure().IsOpen());
    EXPECT_EQ(game->View().Figure().Renderable(), nullptr);
    EXPECT_EQ(game->View().MissingFigureFile(), file);
    EXPECT_TRUE(Logged("error: " + file + " not found; the figure is not shown"));
    RunFrames(*game, 2);
    EXPECT_EQ(plat::headless::PresentCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Files, DemoFigureMissing, ::testing::Values("figure.gsm", "figure_walk.gsa"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).substr(std::string(info.param).find('.') + 1);
                         });

} // namespace
