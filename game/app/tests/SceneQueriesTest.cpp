// The world and cell queries over a loaded scene: two rooms side by side,
// west 0..256 and east 272..528 along x, 128 high and 256 deep.
#include <gtest/gtest.h>

#include "engine/scene/tests/SceneTestSupport.h"
#include "game/app/GameQueries.h"

namespace {

// Gives the queries a scene handle and little else. Asking for the setup or the preferences
// aborts, so a query that starts to depend on them fails at once.
class SceneSource : public GameStateSource {
public:
    const GameSetup& GetQuerySetup() const override { std::abort(); }
    const Preferences& GetQueryPrefs() const override { std::abort(); }
    int32_t GetDisplayDevice() const override { return 2; }
    bool IsChangeTrackingOn() const override { return true; }
    bool IsCustomCampaignPlaying() const override { return false; }
    ResourceHandle GetQuerySceneHandle() const override { return scene; }
    ResourceHandle scene = 0;
};

class SceneQueriesTest : public SceneTest {
protected:
    // The scene text must be written before the engine is asked to load it by name. The source is
    // installed last, once its handle is known to be good.
    void SetUp() override {
        SceneTest::SetUp();
        WriteScene("rooms", kTwoRooms);
        source.scene = engine->FindOrCreateScene("rooms", 1, 0);
        ASSERT_NE(source.scene, 0u);
        SetGameStateSource(&source);
    }
    // The queries hold a plain pointer to a fixture member, so it is withdrawn before the engine
    // and the fixture go.
    void TearDown() override {
        SetGameStateSource(nullptr);
        SceneTest::TearDown();
    }
    SceneSource source;
};

} // namespace

// The rooms are 16 apart, so the west cell's bounds may reach into the wall but must end before
// 272, where the east room starts.
TEST_F(SceneQueriesTest, CellBoundsHoldTheirRoom) {
    const uint32_t west = engine->FindSceneCell(source.scene, GVector{128, 64, 128});
    const uint32_t east = engine->FindSceneCell(source.scene, GVector{400, 64, 128});
    ASSERT_NE(west, 0u);
    ASSERT_NE(east, west);
    GVector lower{}, upper{};
    GetCellBounds(west, lower, upper);
    EXPECT_LE(lower.x, 0.0f);
    EXPECT_GE(upper.x, 256.0f);
    EXPECT_LT(upper.x, 272.0f);
    GetCellBounds(east, lower, upper);
    EXPECT_GE(lower.x, 256.0f);
    EXPECT_GE(upper.x, 528.0f);
    // One vector serves as both outputs: a write to either would change the 7.
    GVector untouched{7, 7, 7};
    GetCellBounds(99, untouched, untouched);
    EXPECT_EQ(untouched.x, 7.0f) << "no such cell";
}

// From the middle of the room the nearest surface is 64 away, well beyond a reach of 10. The
// second centre is 5 from a wall.
TEST_F(SceneQueriesTest, SpheresAndBoxesTouchOnlyNearAWall) {
    float distance = 0.0f;
    GVector point{};
    EXPECT_EQ(WorldSphereTest(GVector{128, 64, 128}, 10.0f, distance, point), 0);
    EXPECT_NE(WorldSphereTest(GVector{5, 64, 128}, 10.0f, distance, point), 0);
    EXPECT_EQ(WorldBoxTest(GVector{128, 64, 128}, 10.0f, 10.0f, 10.0f, distance, point), 0);
    EXPECT_NE(WorldBoxTest(GVector{128, 64, 5}, 10.0f, 10.0f, 10.0f, distance, point), 0);
    // The same sphere touched a wall above, so only the missing scene can explain the 0.
    source.scene = 0;
    EXPECT_EQ(WorldSphereTest(GVector{5, 64, 128}, 10.0f, distance, point), 0) << "no scene, no world";
}
