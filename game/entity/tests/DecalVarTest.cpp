// The decal variable: the surfaces it lands on and its frame animation.
#include <memory>
#include <string>
#include <vector>

#include "EntityTestSupport.h"
#include "engine/DebugPrint.h"
#include "engine/world/GDSolid.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/NetVarDecal.h"
#include "game/entity/NetVarSolid.h"
#include "game/entity/VarServices.h"

namespace {

// Actors of the test are solids when the map says so; solids are free-standing.
class DecalServices : public VarServices {
public:
    // Misses on each call but records the flags, so a test can count the rays a decal casts and
    // check how they were asked for. With no hits, the targets a test sees must come from the
    // given handle or from the doors' bounds.
    bool TraceSurface(SurfaceTrace& out, const GVector&, const GVector&, GameEntity*, uint32_t flags) override {
        out = SurfaceTrace{};
        traceFlags.push_back(flags);
        return false;
    }
    int32_t RenderKindOf(GameEntity& entity) override { return solids.count(&entity) ? kRenderKindSolid : 0; }
    NetVarSolid* SolidOf(GameEntity& entity) override {
        auto it = solids.find(&entity);
        return it == solids.end() ? nullptr : it->second;
    }
    // Numbers start at 1: number 1 is scene[0], while 0 and a number past the end give null.
    GDSolid* SceneSolid(uint32_t number) override {
        return number >= 1 && number <= scene.size() ? scene[number - 1].get() : nullptr;
    }

    std::vector<uint32_t> traceFlags;
    // Not owned; the fixture's doorSolids keeps these alive.
    std::map<GameEntity*, NetVarSolid*> solids;
    std::vector<std::unique_ptr<GDSolid>> scene;
};

class DecalVarTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        SetEntityClientGame(&client);
        SetVarServices(&services);
        // The sink captures the fixture and writes to its debug vector, so TearDown has to take it
        // out before the fixture goes.
        SetDebugSink([this](const char* line) { debug.emplace_back(line); });
        row.frames = {11, 12, 13, 14};
        row.frameTime = 0.1f;
        row.halfWidth = row.halfHeight = 1.0f;
    }
    void TearDown() override {
        SetDebugSink(nullptr);
        SetVarServices(nullptr);
        EntityTest::TearDown();
    }
    // A client actor drawn as a movable solid whose bounds are the box.
    GameEntity* Door(uint16_t slot, const GVector& lo, const GVector& hi) {
        // The magic follows from the slot, so slot 7 gets 3007 and doors in different slots never
        // share one.
        EntityRecord* record = client.CreateFromUpdate(slot, static_cast<uint16_t>(3000 + slot), "actor");
        auto solid = std::make_unique<GDSolid>("door", nullptr);
        solid->boundsMin = lo;
        solid->boundsMax = hi;
        services.scene.push_back(std::move(solid));
        auto var = std::make_unique<NetVarSolid>();
        // Read after the push, so the size is the 1-based number of the solid just added: the
        // first door gets 1, which SceneSolid turns back into scene[0].
        var->SetHandle(static_cast<uint32_t>(services.scene.size()));
        services.solids[record->entity] = var.get();
        doorSolids.push_back(std::move(var));
        return record->entity;
    }

    DecalServices services;
    SpriteData row;
    std::vector<std::string> debug;
    std::vector<std::unique_ptr<NetVarSolid>> doorSolids;
};

} // namespace

TEST_F(DecalVarTest, ATargetThatIsNeitherSolidNorSkinGetsNothing) {
    // This actor is not entered in services.solids, so RenderKindOf answers 0 and SolidOf answers
    // null for it.
    EntityRecord* record = client.CreateFromUpdate(5, 2000, "actor");
    ASSERT_NE(record, nullptr);
    EntityHandle target;
    target.Set(5, 2000);
    NetVarDecal decal;
    // A nonzero start makes it visible that the refusal clears the decal.
    decal.decal = 77;
    decal.ApplyToTarget(&target, 0, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 4.0f, 0.0f, 0, 0);
    EXPECT_EQ(decal.decal, 0u);
    EXPECT_EQ(debug, std::vector<std::string>{"Cannot apply decal -- target is not a solid or skin"});
    EXPECT_TRUE(services.traceFlags.empty()) << "a given target is not traced for";
}

TEST_F(DecalVarTest, AGivenSolidTargetIsTheOnlyOne) {
    GameEntity* door = Door(7, {0, 0, 0}, {1, 1, 1});
    EntityHandle target;
    target.SetFromRecord(door->Record());
    NetVarDecal decal;
    // Starts true to show that CollectTargets writes the flag itself when it accepts the target.
    bool refused = true;
    // The position (50, 50, 50) lies far outside the door's unit box, so a given target is taken
    // without a test of its bounds.
    const auto targets = decal.CollectTargets(&target, {50, 50, 50}, {0, 0, 1}, {0, 1, 0}, 1.0f, refused);
    EXPECT_FALSE(refused);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].solid, services.solids[door]);
}

TEST_F(DecalVarTest, AZeroNormalDecalAlsoLandsOnADoorWhoseBoundsTouchItsCube) {
    // The cube reaches from -2 to 2 on each axis. This box begins at x = 2, exactly on its face,
    // and still counts; the other begins at 2.5 and does not.
    GameEntity* near = Door(3, {2, -1, -1}, {3, 1, 1});   // touches the cube of half size 2
    GameEntity* far = Door(4, {2.5f, -1, -1}, {3, 1, 1}); // clear of it
    NetVarDecal decal;
    decal.row = &row;
    bool refused = false;
    const auto targets = decal.CollectTargets(nullptr, {0, 0, 0}, {0, 0, 0}, {0, 1, 0}, 2.0f, refused);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].solid, services.solids[near]);
    (void)far;
    // All fourteen rays miss, so the near door was found by its bounds and not by a trace.
    EXPECT_EQ(services.traceFlags, std::vector<uint32_t>(14, NetVarDecal::kAroundTraceFlags));
}

TEST_F(DecalVarTest, AnAimedDecalTracesFiveRaysAlongItsNormal) {
    NetVarDecal decal;
    decal.row = &row;
    bool refused = false;
    // There are no doors and the rays miss, which leaves the list empty; what counts here is the
    // number of rays and their flags.
    EXPECT_TRUE(decal.CollectTargets(nullptr, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2.0f, refused).empty());
    EXPECT_EQ(services.traceFlags, std::vector<uint32_t>(5, NetVarDecal::kAimedTraceFlags));
}

TEST_F(DecalVarTest, FramesAdvanceByRoundedStepsAndStopAtTheLast) {
    NetVarDecal decal;
    decal.row = &row;
    decal.frameTime = 0.1f;
    // With 0.1 s a frame, 0.25 s is 2.5 steps and rounds to 3, and 0.15 s is 1.5 steps and rounds
    // to 2. Exactly one frame time does not advance yet, and 0.9 s would be 9 steps but is held at
    // 3, the last of four frames.
    const struct {
        float elapsed;
        int32_t frame;
    } cases[] = {{0.25f, 3}, {0.1f, 0}, {0.15f, 2}, {0.9f, 3}};
    for (const auto& c : cases) {
        // Each case starts again from frame 0 at time 0, so the game time is the elapsed time.
        decal.frame = 0;
        decal.lastFrameTime = 0.0f;
        app.gameTime = c.elapsed;
        decal.AdvanceFrame();
        EXPECT_EQ(decal.frame, c.frame) << c.elapsed << " s";
    }
    // SetFrame clamps to 0..3: 99 and 4 both give 3, and -5 gives 0.
    const struct { int32_t asked, frame; } frames[] = {{99, 3}, {4, 3}, {2, 2}, {-5, 0}};
    for (const auto& f : frames) {
        decal.SetFrame(f.asked);
        EXPECT_EQ(decal.frame, f.frame) << f.asked;
    }
    EXPECT_EQ(decal.GetFrameCount(), 4);
    char text[32];
    decal.spriteIndex = 6;
    decal.ToText(text, sizeof text);
    EXPECT_STREQ(text, "sprite index=6");
}
