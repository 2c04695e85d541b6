// The missile effect's flight (steering, speed, smoke, light) and its end
// (vanishing, or the impact effect placed by the player and the late sound),
// and the launcher that fires it from its tube.
#include <cmath>
#include <string>

#include "EffectTestSupport.h"
#include "engine/scene/GLight.h"
#include "game/level/Launcher.h"
#include "game/level/MissileEffect.h"

namespace fxtest {
namespace {

// 25 frames to the second. Time tolerances below are multiples of it, since an event can only show
// at the end of a frame.
constexpr float kFrame = 0.04f;
constexpr float kPi = 3.14159265f;

// A client game whose local player stands where the test puts him.
class PlayerClient : public TestClient {
public:
    GameEntity* GetLocalPlayerChar() override { return player; }
    GameEntity* player = nullptr;
};

class MissileTest : public EffectWorld {
protected:
    // The fixture owns the missile through effect, so a second call destroys the first missile and
    // the reference returned for it.
    MissileEffect& Fire(const char* parameters, const GVector& at = {0, 0, 0}, const GVector& dir = {0, 0, 1}) {
        effect = Make("MissileEffect", at, dir, parameters);
        auto& missile = *static_cast<MissileEffect*>(effect.get());
        // The frame it starts in updates it too.
        missile.Update(kFrame);
        return missile;
    }
    // Frames until the missile ends or the time runs out; the age it ended at (or -1).
    float Fly(MissileEffect& missile, float until) {
        // The clock moves before the update, so the missile sees the new time. Age counts from
        // this call, not from the launch, and after -1 the same missile can be flown on.
        for (float age = 0.0f; age < until;) {
            app.gameTime += kFrame;
            age += kFrame;
            if (!missile.Update(kFrame)) return age;
        }
        return -1.0f;
    }
    std::unique_ptr<Effect> effect;
};

TEST_F(MissileTest, WithoutHitTargetItVanishesSilentlyAtTheTravelTime) {
    MissileEffect& missile = Fire("travel_time=2, hit_effect=spark, hit_sound=launcher_pop");
    // Fly does not count the frame Fire already ran, and the end falls on a frame boundary; 1.5
    // frames, 0.06 seconds, of slack covers both.
    EXPECT_NEAR(Fly(missile, 5.0f), 2.0f, 1.5f * kFrame);
    EXPECT_TRUE(effects.Named("spark").empty());
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(MissileTest, WithHitTargetAndNoHitEffectOnlyTheSoundPlaysAfterTheDelay) {
    MissileEffect& missile = Fire("hit_target=1, travel_time=2, sound_delay=1.5, hit_sound=launcher_pop");
    EXPECT_EQ(Fly(missile, 2.5f), -1.0f) << "it lives on past the impact";
    EXPECT_TRUE(missile.HitEffectStarted());
    EXPECT_TRUE(Sounds().empty());
    // The sound is due at 2 + 1.5 = 3.5 seconds, and 2.5 have been flown, so about 1.0 remains.
    EXPECT_NEAR(Fly(missile, 3.0f), 1.0f, 1.5f * kFrame);
    EXPECT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(effects.spawned.size(), effects.Named("missile_smoke").size()) << "no impact effect";
}

TEST_F(MissileTest, ATargetStraightAboveTurnsThePitchAtAQuarterTurnASecond) {
    MissileEffect& missile = Fire("target=0 5000 0");
    Fly(missile, 1.0f);
    EXPECT_NEAR(missile.Pitch(), 0.0f, 0.05f) << "no steering in the first second";
    const float before = missile.Pitch();
    Fly(missile, 1.0f);
    // Pitch is in radians: the drop expected over this one second is pi/4, about 0.785.
    EXPECT_NEAR(before - missile.Pitch(), kPi / 4.0f, 0.05f);
    EXPECT_GT(missile.Direction().y, 0.0f) << "a negative pitch looks up";
}

TEST_F(MissileTest, SpeedReaches1536After4SecondsAndStaysThere) {
    MissileEffect& missile = Fire("");
    // The limit is 3.94, so the loop runs 99 frames (3.96 seconds) and the one in Fire makes it
    // 4.0. Ending the limit between two frames keeps float rounding from adding or losing one.
    Fly(missile, 4.0f - kFrame * 1.5f);
    EXPECT_NEAR(missile.Speed(), 1536.0f, 0.5f);
    Fly(missile, 1.0f);
    EXPECT_NEAR(missile.Speed(), 1536.0f, 0.5f);
}

TEST_F(MissileTest, ASlowFrameStartsOneSmokeBehindTheMissile) {
    MissileEffect& missile = Fire("");
    Fly(missile, 0.2f);
    const size_t before = effects.Named("missile_smoke").size();
    // One update of 0.2 seconds spans five ordinary frames, yet it may add only a single smoke,
    // with no catching up.
    app.gameTime += 0.2f;
    missile.Update(0.2f);
    const auto smokes = effects.Named("missile_smoke");
    ASSERT_EQ(smokes.size(), before + 1);
    EXPECT_FLOAT_EQ(smokes.back().direction.y, -1.0f);
    // The missile flies along +z, so 40 units behind it means a smaller z.
    EXPECT_NEAR(smokes.back().position.z, missile.Position().z - 40.0f, 0.01f);
}

TEST_F(MissileTest, TheLightShinesForTwoSecondsAtHighDetailOnly) {
    ASSERT_TRUE(LoadScene()) << "the light is one of the scene's";
    struct Case {
        int32_t detail;
        bool lit;
    } cases[] = {{2, true}, {1, false}};
    for (const Case& c : cases) {
        // Set before Fire, so the missile has this detail level from its first frame.
        queries.detail = c.detail;
        MissileEffect& missile = Fire("");
        const GLight* light = missile.Light().Light();
        // A missing light counts as dark, so the low-detail case passes whether there is no light
        // or one switched off.
        EXPECT_EQ(light && light->IsOn(), c.lit) << c.detail;
        Fly(missile, 2.1f);
        // Fetched again, so the check does not rest on a pointer taken before the flight.
        light = missile.Light().Light();
        EXPECT_FALSE(light && light->IsOn()) << c.detail;
    }
}

TEST_F(MissileTest, TheImpactLands1600FromThePlayerFacingHim) {
    PlayerClient players;
    auto* player = server.Spawn("actor", {{"Origin", "100 0 0"}});
    players.player = player;
    SetEntityClientGame(&players);
    MissileEffect& missile = Fire("hit_target=1, travel_time=1, hit_effect=spark", {100, 0, 500}, {0, 0, 1});
    Fly(missile, 1.2f);
    // Put back before the first ASSERT, which can leave the test early: players is a local, and
    // the global pointer must not outlive it.
    SetEntityClientGame(&client);
    const auto hits = effects.Named("spark");
    ASSERT_EQ(hits.size(), 1u);
    const GVector p = hits[0].position;
    // The player stands at x = 100, so that is taken off before measuring. With the missile
    // heading along +z the expected impact is near (100, 0, 1600), counted from him and not from
    // the missile's start at z = 500.
    EXPECT_NEAR(std::hypot(p.x - 100.0f, p.y, p.z), 1600.0f, 0.1f);
    EXPECT_NEAR(p.z, 1600.0f, 1.0f) << "in the missile's direction from the player";
    EXPECT_NEAR(hits[0].direction.z, -1.0f, 0.01f) << "facing him";
}

TEST_F(MissileTest, WithoutAPlayerTheImpactIsAtTheMissileFacingBack) {
    MissileEffect& missile = Fire("hit_target=1, travel_time=1, hit_effect=spark", {0, 0, 0}, {1, 0, 0});
    Fly(missile, 1.2f);
    const auto hits = effects.Named("spark");
    ASSERT_EQ(hits.size(), 1u);
    // Only a lower bound, enough to show that the impact is out along the flight and not at the
    // launch point.
    EXPECT_GT(hits[0].position.x, 100.0f);
    EXPECT_NEAR(hits[0].direction.x, -1.0f, 0.01f);
}

TEST_F(MissileTest, ItShowsItsPartsUntilTheTravelTime) {
    MissileEffect& missile =
        Fire("hit_target=1, travel_time=1, Skin=missile, flameA=missile_flame, flameB=missile_flame_side, "
             "corona=flight_corona");
    GRenderable* out[8] = {};
    EXPECT_EQ(missile.GetRenderObjects(out, 8), 4) << "flames and model; no glow in the boost";
    Fly(missile, 0.7f);
    EXPECT_EQ(missile.GetRenderObjects(out, 8), 5);
    EXPECT_EQ(missile.GetRenderObjects(out, 2), 2) << "the room is respected";
    // 0.7 and 0.4 seconds make 1.1, past the travel time of 1, so no part is offered any more.
    Fly(missile, 0.4f);
    EXPECT_EQ(missile.GetRenderObjects(out, 8), 0);
}

// The server effects the launcher starts.
class LaunchRecorder : public RecordingEffects {
public:
    struct Launch {
        std::string name;
        GVector position, direction;
        std::string parameters;
    };
    void SpawnServerEffect(const char* name, const GVector* position, const GVector* direction,
                           const char* parameters) override {
        // Names and parameters are kept as strings of their own, so they can be checked after the
        // call. A null vector is stored as zero and null parameters as empty text, so a check
        // cannot tell those apart.
        launches.push_back({name, position ? *position : GVector{0, 0, 0}, direction ? *direction : GVector{0, 0, 0},
                            parameters ? parameters : ""});
    }
    std::vector<Launch> launches;
};

class LauncherTest : public MissileTest {
protected:
    void SetUp() override {
        MissileTest::SetUp();
        // Comes after the base set-up, so the recorder is the view in force whatever the base
        // installed; TearDown hands the view back before the base goes down.
        SetEffectsView(&recorder);
    }
    void TearDown() override {
        SetEffectsView(&effects);
        MissileTest::TearDown();
    }
    Launcher* Spawn(Keys keys) {
        keys.push_back({"Skin", "launcher"});
        keys.push_back({"Origin", "100 0 40"});
        return dynamic_cast<Launcher*>(server.Spawn("Launcher", std::move(keys)));
    }
    LaunchRecorder recorder;
};

TEST_F(LauncherTest, HitTargetKeyAndLaunchArgumentDecideTheFlag) {
    struct Case {
        const char* key;
        const char* command;
        const char* sent;
    } cases[] = {
        {nullptr, "Launch", "hit_target=0"},  {"1", "Launch", "hit_target=1"}, {"-1", "Launch", "hit_target=0"},
        {"1", "Launch 0", "hit_target=0"},    {"0", "launch 3", "hit_target=1"}, {"7", "LAUNCH", "hit_target=1"},
    };
    // The key sets the default and a launch argument overrides it: key 1 with "Launch 0" sends 0,
    // key 0 with "launch 3" sends 1. Values above zero become 1, -1 becomes 0, and a null key
    // leaves the pair out altogether.
    for (const Case& c : cases) {
        recorder.launches.clear();
        Keys keys;
        if (c.key) keys.push_back({"hit_target", c.key});
        Launcher* l = Spawn(keys);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->RunCommandText(c.command, nullptr), 1);
        ASSERT_EQ(recorder.launches.size(), 1u);
        EXPECT_EQ(recorder.launches[0].name, "missile");
        EXPECT_EQ(recorder.launches[0].parameters, c.sent) << (c.key ? c.key : "-") << " " << c.command;
    }
    EXPECT_EQ(Spawn({})->RunCommandText("fire", nullptr), 0) << "other words go to the common commands";
}

TEST_F(LauncherTest, EveryTriggerFiresFromTheTubeMouth) {
    Launcher* l = Spawn({});
    EXPECT_EQ(l->mMass.value, 100.0f);
    EXPECT_EQ(l->mCollideActors.value, 0);
    // No world step runs in this test, so the skins are placed by hand before the launches.
    l->PlaceSkins();
    l->Triggered();
    l->Triggered();
    ASSERT_EQ(recorder.launches.size(), 2u) << "no rate limit";
    const LaunchRecorder::Launch& first = recorder.launches[0];
    EXPECT_NEAR(first.position.y, 30.0f, 0.5f) << "at the grip, up the post";
    // The origin is at z = 40 and the mouth 26 units from it; fabs accepts either end, as the
    // check on the direction does.
    EXPECT_NEAR(std::fabs(first.position.z - 40.0f), 26.0f, 0.5f);
    EXPECT_NEAR(std::fabs(first.direction.z), 1.0f, 0.01f) << "along the tube";
}

TEST_F(LauncherTest, TheTubeMarkerIsNeverDrawnOnClients) {
    Launcher* l = Spawn({});
    auto* copy = dynamic_cast<Launcher*>(ClientCopyOf(*l));
    ASSERT_NE(copy, nullptr);
    copy->mSkinIndex[0].value = l->mSkinIndex[0].value;
    copy->mRender.value = l->mRender.value;
    copy->ClientStart();
    int found = 0;
    // Bit 0 is the one tested. The found flag below proves that the part exists, so a zero here is
    // not just the answer for an unknown name, and "metal" shows that an ordinary part keeps the
    // bit.
    EXPECT_EQ(copy->mSkins[0].GetPartFlag("tube_start", &found) & 1u, 0u);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(copy->mSkins[0].GetPartFlag("metal", &found) & 1u, 1u);
}

} // namespace
} // namespace fxtest
