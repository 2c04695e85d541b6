// The level's lights: switching by keys, commands and triggers, the styles on
// clients (static, switchable, the two flickers), aiming a spot at a target or
// an offset, the corona by detail level, and the light a lit actor carries.
#include <cmath>
#include <memory>

#include "CharacterTestSupport.h"
#include "MemoryFiles.h"
#include "game/data/GameTables.h"
#include "engine/scene/GLight.h"
#include "engine/world/GWorldLight.h"
#include "game/app/MissionQueries.h"
#include "game/level/Lights.h"
#include "game/level/Timer.h"

namespace {

// Lets a test choose the detail level, which decides whether lights get a corona. Lights read it
// as they spawn, so it must be set before that.
class DetailQueries : public MissionQueries {
public:
    int32_t GetDetailLevel() override { return detail; }
    int32_t detail = 2;
};

// Gives each test its own small sprite table and scene lights built by hand. A test spawns a light
// entity, binds a scene light to it, starts it as a client or server would, and reads the result
// from the scene light's flags and aim.
class LightsTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        SetMissionQueries(&queries);
        files = std::make_unique<InstalledFiles>();
        // The table goes into memory before GameTables is created. Its rows count from 1 in the
        // tests: none is 1, corona_small 2 and corona_med 3.
        files->files->files["sprites.dat"] = "Sprites\n{\n none glow 0 facing 0 0 2 2 1 255 normal\n"
                                             " corona_small glow 0 corona 0 0 2 2 1 255 corona\n"
                                             " corona_med glow 0 corona 0 0 4 4 1 255 corona\n}\n";
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
    }
    void TearDown() override {
        // The global pointer is cleared before the tables behind it are freed, and the tables go
        // before the files.
        SetGameTables(nullptr);
        tables.reset();
        files.reset();
        SetMissionQueries(nullptr);
        CharacterTest::TearDown();
    }
    std::unique_ptr<InstalledFiles> files;
    std::unique_ptr<GameTables> tables;
    // Each light is spawned under the same class name. Whether it acts as a spot or a point comes
    // from the type given to Bind.
    light* Spawn(Keys keys) { return dynamic_cast<light*>(server.Spawn("light_spot", std::move(keys))); }
    // A switchable scene light of the kind, bound to the entity.
    GLight& Bind(light& l, uint32_t type, bool on) {
        auto g = std::make_unique<GLight>(nullptr);
        g->type = type;
        g->flags = GWorldLight::kSwitchable | (on ? GWorldLight::kOn : 0);
        // These two values are the starting point for the aiming tests: an aim whose x is still 1
        // has not been touched, and directions to a named target are measured from this origin.
        g->origin = {100, 50, 0};
        g->aim = {1, 0, 0};
        // The entity gets a plain pointer while the fixture's list keeps ownership. Moving the
        // unique_ptr into the list, or the list growing, does not move the light itself, so the
        // pointer stays good.
        l.mLight.AttachLight(g.get());
        lights.push_back(std::move(g));
        return *lights.back();
    }
    static bool On(const GLight& g) { return (g.flags & GWorldLight::kOn) != 0; }
    void Run(GameEntity& e, const char* text) { EXPECT_EQ(e.RunCommandText(text, nullptr), 1) << text; }
    DetailQueries queries;
    // These are freed with the fixture, after TearDown has run, so they outlast the entities' use
    // of them.
    std::vector<std::unique_ptr<GLight>> lights;
};

TEST_F(LightsTest, AnyLightClassNameMakesOneAndEnabledDefaultsToOn) {
    struct Case {
        const char* enabled;
        // Only "1" turns the light on among the values given. "2" counts as off, while an empty
        // value is treated like a missing key and leaves the default of on.
        uint8_t want;
    } cases[] = {{nullptr, 1}, {"1", 1}, {"0", 0}, {"2", 0}, {"", 1}};
    for (const Case& c : cases) {
        Keys keys;
        if (c.enabled) keys.push_back({"Enabled", c.enabled});
        light* l = Spawn(keys);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->mEnabled.value, c.want) << (c.enabled ? c.enabled : "(none)");
    }
    EXPECT_NE(dynamic_cast<light*>(server.Spawn("light_ambient", {})), nullptr) << "the prefix matches";
}

TEST_F(LightsTest, OnAndOffChangeOnlyWhatDiffersWhileATriggerAlwaysToggles) {
    light* l = Spawn({});
    Run(*l, "On");
    EXPECT_EQ(l->mEnabled.value, 1);
    Run(*l, "off");
    EXPECT_EQ(l->mEnabled.value, 0);
    // Repeating a command leaves the value alone but still counts as handled. A trigger looks only
    // at the current state and flips it.
    Run(*l, "OFF");
    EXPECT_EQ(l->mEnabled.value, 0);
    l->Triggered();
    EXPECT_EQ(l->mEnabled.value, 1);
    l->Triggered();
    EXPECT_EQ(l->mEnabled.value, 0);
}

TEST_F(LightsTest, SwitchableFollowsTheServerAndStaticStaysDarkOnceOff) {
    light* switchable = Spawn({{"Style", "1"}, {"Enabled", "0"}});
    // The scene light starts lit although the entity is disabled, so the first update has
    // something to switch off.
    GLight& a = Bind(*switchable, GLight::kPoint, true);
    switchable->ClientStart();
    switchable->UpdateRenderObject(0.04f);
    EXPECT_FALSE(On(a));
    switchable->mEnabled.value = 1;
    switchable->UpdateRenderObject(0.04f);
    EXPECT_TRUE(On(a));
    // 255 is neither on nor off, so either value arriving from the server next will differ from it
    // and be applied.
    EXPECT_EQ(switchable->mEnabled.value, 255) << "the client marks the value applied";

    light* fixed = Spawn({{"Style", "0"}, {"Enabled", "0"}});
    GLight& b = Bind(*fixed, GLight::kPoint, true);
    fixed->ClientStart();
    fixed->UpdateRenderObject(0.04f);
    EXPECT_FALSE(On(b));
    // The command still changes the entity's own value, but a static light takes no notice of it
    // on the client.
    Run(*fixed, "On");
    fixed->UpdateRenderObject(0.04f);
    EXPECT_FALSE(On(b)) << "a static light is not switched on again";
}

// Steps a client light in small frames, times each stretch between changes of the lit flag, and
// checks lit stretches against the style's range and dark ones against a blink of 0.1 seconds.
TEST_F(LightsTest, FlickerLitPeriodsAndBlinksStayInTheirRanges) {
    struct Case {
        const char* style;
        float shortest, longest;
    } cases[] = {{"2", 2.0f, 8.0f}, {"3", 0.2f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        light* l = Spawn({{"Style", c.style}});
        GLight& g = Bind(*l, GLight::kPoint, true);
        l->ClientStart();
        const float dt = 0.01f;
        bool wasOn = On(g);
        float since = 0.0f;
        int litPeriods = 0, blinks = 0;
        // 6000 steps of 0.01 make 60 seconds. Even with lit periods of the full 8 seconds that
        // leaves room for about seven, so more than three blinks must be seen.
        for (int i = 0; i < 6000; ++i) {
            // Set anew before each update, since the client writes its own mark into this value
            // once it has applied it.
            l->mEnabled.value = 1;
            l->UpdateRenderObject(dt);
            since += dt;
            const bool on = On(g);
            if (on != wasOn) {
                // A period ends: the first one starts at the client's start and is skipped.
                if (wasOn && litPeriods++ > 0) {
                    // The tolerance is two steps of 0.01, because a change is noticed only at the
                    // end of a step and the summed time carries rounding.
                    EXPECT_GE(since, c.shortest - 0.02f);
                    EXPECT_LE(since, c.longest + 0.02f);
                }
                if (!wasOn) {
                    ++blinks;
                    EXPECT_NEAR(since, 0.1f, 0.02f) << "the blink";
                }
                // The clock restarts at each change, so it measures one lit or dark stretch and
                // not the sum of both.
                since = 0.0f;
                wasOn = on;
            }
        }
        EXPECT_GT(blinks, 3);
    }
}

TEST_F(LightsTest, ASpotAimsAtAnOffsetOrANamedTargetAndAnUnknownNameKeepsItsDirection) {
    light* down = Spawn({{"Target", "0 -10 0"}});
    GLight& a = Bind(*down, GLight::kSpot, true);
    // The scene light was bound only after spawning, so PostSpawn is called here by hand to aim
    // it. The offset 0 -10 0 is brought to length 1, which gives -1 in y.
    down->PostSpawn();
    EXPECT_NEAR(a.aim.y, -1.0f, 1e-5f);
    EXPECT_NEAR(down->mSpotDir.value.y, -1.0f, 1e-5f);

    // The target is 40 units along z from the scene light's origin of 100 50 0, so the direction
    // becomes 0 0 1.
    server.Spawn("Target", {{"TargetName", "lamp_aim"}, {"origin", "100 50 40"}});
    light* named = Spawn({{"Target", "LAMP_AIM"}});
    GLight& b = Bind(*named, GLight::kSpot, true);
    named->PostSpawn();
    EXPECT_NEAR(b.aim.z, 1.0f, 1e-5f) << "toward the target, without regard to case";

    light* lost = Spawn({{"Target", "nowhere"}});
    GLight& c = Bind(*lost, GLight::kSpot, true);
    lost->PostSpawn();
    EXPECT_EQ(c.aim.x, 1.0f);
    // A zero direction tells clients that there is nothing to aim at, so they keep the scene
    // light's own direction too.
    EXPECT_EQ(lost->mSpotDir.value.x, 0.0f) << "no direction is sent";

    // Not a spot: nothing is aimed.
    light* point = Spawn({{"Target", "0 -10 0"}});
    GLight& d = Bind(*point, GLight::kPoint, true);
    point->PostSpawn();
    EXPECT_EQ(d.aim.x, 1.0f);
}

TEST_F(LightsTest, AClientAimsItsSpotOnceTheServersDirectionArrives) {
    light* l = Spawn({});
    GLight& g = Bind(*l, GLight::kSpot, true);
    l->ClientStart();
    // The entity's direction is still zero, and starting the client must not turn that into an
    // aim.
    EXPECT_EQ(g.aim.x, 1.0f) << "no direction yet";
    l->mSpotDir.value = {0, 0, 1};
    // The direction is picked up by an ordinary update, so it may arrive at any time after the
    // client has started.
    l->UpdateRenderObject(0.04f);
    EXPECT_NEAR(g.aim.z, 1.0f, 1e-5f);
}

TEST_F(LightsTest, TheCoronaNeedsDetailAboveZeroAndAKnownSize) {
    queries.detail = 0;
    // Size 2 is a known one, so only the detail level of 0 can be the reason for having no corona.
    EXPECT_EQ(Spawn({{"sprite", "2"}})->mSpriteIndex.value, 0);
    queries.detail = 1;
    light* corona = Spawn({{"sprite", "2"}, {"SpriteBank", "90"}});
    EXPECT_EQ(corona->mSpriteIndex.value, 3) << "corona_med is the table's third row";
    // The key is in degrees and is stored in radians: 90 becomes half of pi.
    EXPECT_NEAR(corona->mSpriteBank.value, 1.5707963f, 1e-5f);
    // Detail is still 1 here, so it is the size 4, for which there is no corona, that gives 0.
    EXPECT_EQ(Spawn({{"sprite", "4"}})->mSpriteIndex.value, 0);
    // A corona index past the table shows nothing and does not fail.
    corona->mSpriteIndex.value = 60000;
    corona->ClientStart();
    corona->UpdateRenderObject(0.04f);
    GRenderable* objects[4];
    EXPECT_EQ(corona->GetRenderObjects(objects, 4), 0);
}

// A lit actor reads its light from its own keys: the three numbers of the colour go to x, y and z,
// and the light is on unless the key turns it off.
TEST_F(LightsTest, ALitActorsLightIsOffWhileDisabled) {
    auto* lamp = dynamic_cast<LitActor*>(server.Spawn("LitActor", {{"LightEnabled", "0"}, {"LightColor", "1 0.5 0"},
                                                                   {"LightRange", "200"}}));
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->mLightEnabled.value, 0);
    EXPECT_FLOAT_EQ(lamp->mLightColor.value.y, 0.5f);
    EXPECT_FLOAT_EQ(lamp->mLightRange.value, 200.0f);
    auto* lit = dynamic_cast<LitActor*>(server.Spawn("LitActor", {}));
    EXPECT_EQ(lit->mLightEnabled.value, 1);
}

} // namespace
