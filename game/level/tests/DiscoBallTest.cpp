// The disco ball: which spot lights it mirrors (named, spots only, facing it,
// in plain view), the light patches each client throws on the walls by detail
// level, its sparkles, the dark when it stops, and shots passing through it.
#include <memory>
#include <vector>

#include "EffectTestSupport.h"
#include "engine/scene/GLight.h"
#include "engine/world/GWorldLight.h"
#include "game/level/Fan.h"
#include "game/level/Lights.h"

namespace fxtest {
namespace {

// The fixture closes a room round a fixed point, adds scene lights, then spawns balls that pick
// their lights from what is already there. A test therefore makes its spots and extra walls first
// and calls Ball() last, since PostSpawn does the choosing. For the client half the same entity
// gets ClientStart() and then frames that advance the game clock, after which lit patches and
// render objects are counted. The last test leaves the lights aside and compares hit tests on a
// ball with those on a fan.
constexpr GVector kBall{0, 100, 0};

class DiscoBallTest : public EffectWorld {
protected:
    void SetUp() override {
        EffectWorld::SetUp();
        ASSERT_TRUE(LoadScene());
        // A closed room around the ball: every reflected ray meets a wall.
        planes.Floor(0.0f);
        // A plane is a normal and a distance along it, with the room on the normal's side:
        // (0,-1,0) and -300 give a ceiling at y = 300 that faces down. The two pushed below stand
        // at z = 400 and z = -400.
        planes.planes.push_back({{0, -1, 0}, -300.0f, 0});
        planes.WallAt(400.0f);
        planes.WallAt(-400.0f, false);
        planes.planes.push_back({{0, 0, -1}, -400.0f, 0});
        planes.planes.push_back({{0, 0, 1}, -400.0f, 0});
    }

    // A light entity with a scene light of the kind at the point, aimed along aim.
    light* Light(const char* name, uint32_t type, const GVector& origin, const GVector& aim,
                 const GVector& colour = {1, 0.5f, 0.25f}) {
        auto* l = dynamic_cast<light*>(server.Spawn("light_spot", {{"TargetName", name}}));
        auto g = std::make_unique<GLight>(nullptr);
        g->type = type;
        g->flags = GWorldLight::kSwitchable | GWorldLight::kOn;
        g->origin = origin;
        g->aim = aim;
        g->colour[0] = colour.x, g->colour[1] = colour.y, g->colour[2] = colour.z;
        // The entity gets a bare pointer, so the fixture has to keep the light alive. Each light
        // has its own heap block and stays put when sceneLights grows.
        l->mLight.AttachLight(g.get());
        sceneLights.push_back(std::move(g));
        return l;
    }
    // Aims from the light to the ball: from (0, 250, -200) the difference is (0, -150, 200),
    // length 250, so the aim is (0, -0.6, 0.8). The origin must differ from kBall, or there is no
    // direction to normalize.
    light* SpotAtBall(const char* name, const GVector& origin) {
        GVector aim{kBall.x - origin.x, kBall.y - origin.y, kBall.z - origin.z};
        aim.Normalize();
        return Light(name, GLight::kSpot, origin, aim);
    }
    // A running ball at kBall, its reflected lights chosen.
    discoball* Ball(Keys keys) {
        keys.push_back({"Origin", "0 100 0"});
        auto* ball = dynamic_cast<discoball*>(server.Spawn("discoball", std::move(keys)));
        // Has to be set before PostSpawn, which weighs the spots against the ball's place.
        ball->mOrigin.value = kBall; // a map's ball is a solid whose origin this is
        ball->PostSpawn();
        return ball;
    }
    // A patch whose Light() is null counts as dark, so this also works on a ball that has made no
    // lights.
    int LitPatches(const discoball& ball) const {
        int lit = 0;
        for (int32_t i = 0; i < discoball::kPatches; ++i)
            if (const GLight* g = ball.mPatchLights[i].Light(); g && g->IsOn()) ++lit;
        return lit;
    }
    // The client's start and some frames of it.
    void Frames(discoball& ball, int frames) {
        for (int i = 0; i < frames; ++i) {
            // The clock and the update advance by the same step, so time read from either agrees.
            app.gameTime += testworld::kFrame;
            ball.UpdateRenderObject(testworld::kFrame);
        }
    }
    int RenderObjects(discoball& ball) {
        GRenderable* out[16] = {};
        return ball.GetRenderObjects(out, 16);
    }

    std::vector<std::unique_ptr<GLight>> sceneLights;
};

TEST_F(DiscoBallTest, MirrorsOnlyNamedSpotsThatFaceItInPlainView) {
    SpotAtBall("front", {0, 250, -200});
    SpotAtBall("side", {200, 250, 0});
    // Right kind and in plain view, but aimed along +z from z = 200, which is away from the ball.
    Light("away", GLight::kSpot, {0, 250, 200}, {0, 0, 1});
    Light("bulb", GLight::kPoint, {-200, 250, 0}, {0, 0, 0});
    struct Case {
        const char* lights;
        int taken;
    } cases[] = {
        {nullptr, 2}, {"front", 1}, {"FRONT,side", 2}, {"away bulb", 0}, {"nobody", 0},
    };
    // Without a "lights" key all four lights are candidates and two pass. The other rows show that
    // names match in any case, that commas and spaces both separate them, and that naming a light
    // does not excuse it from the other tests.
    for (const Case& c : cases) {
        Keys keys{{"State", "2"}};
        if (c.lights) keys.push_back({"lights", c.lights});
        discoball* ball = Ball(keys);
        EXPECT_EQ(ball->mNumRefLights.value, c.taken) << (c.lights ? c.lights : "(all)");
    }
    discoball* all = Ball({{"State", "2"}});
    EXPECT_EQ(all->mRefLightPos[0].value.z, -200.0f) << "in list order";
    // Red is 1 in Light()'s default colour, so it arrives unscaled.
    EXPECT_EQ(all->mRefLightColor[0].value.x, 1.0f);
}

TEST_F(DiscoBallTest, AWallBetweenTheSpotAndTheBallHidesTheSpot) {
    // Level with the ball and aimed straight at it, so only the wall at z = -300, between -380 and
    // 0, can rule it out.
    SpotAtBall("behind", {0, 100, -380});
    planes.planes.push_back({{0, 0, 1}, -300.0f, 0}); // solid from z = -300 back
    EXPECT_EQ(Ball({{"State", "2"}})->mNumRefLights.value, 0);
}

TEST_F(DiscoBallTest, AtMostEightLightsAreTaken) {
    // Ten spots from x = -150 to x = 120, each aimed at the ball, so that only the limit can drop
    // two of them.
    for (int i = 0; i < 10; ++i)
        SpotAtBall("spot", {static_cast<float>(i * 30 - 150), 250, -200});
    EXPECT_EQ(Ball({{"State", "2"}})->mNumRefLights.value, discoball::kRefLights);
}

TEST_F(DiscoBallTest, PatchesByDetailLevelAndSparklesAtEveryLevel) {
    SpotAtBall("front", {0, 250, -200});
    SpotAtBall("side", {200, 250, 0});
    struct Case {
        int32_t detail;
        int most;
    } cases[] = {{0, 0}, {1, 4}, {2, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        // Set before ClientStart, so the ball runs at this level from its first client frame.
        queries.detail = c.detail;
        discoball* ball = Ball({{"State", "2"}, {"coronaname", "2"}});
        ball->ClientStart();
        int most = 0;
        for (int frame = 0; frame < 100; ++frame) {
            Frames(*ball, 1);
            // Patches come and go from frame to frame, so the peak over 100 frames is compared
            // with the limit; a single frame might show none.
            most = std::max(most, LitPatches(*ball));
        }
        EXPECT_LE(most, c.most);
        if (c.most) {
            EXPECT_GT(most, 0) << "some facets face a spot";
        }
        EXPECT_EQ(RenderObjects(*ball), discoball::kSparkles) << "the sparkles show at every level";
    }
}

TEST_F(DiscoBallTest, NoSpotsOrNoCoronaOrAStopLeaveItDark) {
    Light("away", GLight::kSpot, {0, 250, 200}, {0, 0, 1});
    // This ball has a corona but no spot it can use, which leaves the missing light as the only
    // reason for dark walls.
    discoball* unlit = Ball({{"State", "2"}, {"coronaname", "1"}});
    unlit->ClientStart();
    Frames(*unlit, 20);
    EXPECT_EQ(LitPatches(*unlit), 0);

    SpotAtBall("front", {0, 250, -200});
    // Made after the "front" spot so that PostSpawn finds it; "unlit" had already chosen without
    // it.
    discoball* plain = Ball({{"State", "2"}});
    plain->ClientStart();
    Frames(*plain, 20);
    EXPECT_GT(LitPatches(*plain), 0);
    EXPECT_EQ(RenderObjects(*plain), 0) << "no \"coronaname\": no sparkles";

    ASSERT_EQ(plain->RunCommandText("Stop", nullptr), 1);
    // The command is followed by one frame, in which the client update puts the patches out and
    // every facet gives up its light.
    Frames(*plain, 1);
    EXPECT_EQ(LitPatches(*plain), 0) << "a stop darkens every patch at once";
    for (int32_t i = 0; i < discoball::kFacets; ++i)
        EXPECT_EQ(plain->mFacetLight[i].value, discoball::kNoLight);
}

TEST_F(DiscoBallTest, TheClientReadsAtMostEightLightsAndIgnoresASparklePastTheTable) {
    SpotAtBall("front", {0, 250, -200});
    discoball* ball = Ball({{"State", "2"}});
    // Written after the server's own choice and before the client starts, to stand for
    // out-of-range values as a client might receive them. The count of 200 must be cut to the
    // eight entries there are, and the index 60000 must give no sparkle.
    ball->mNumRefLights.value = 200;
    ball->mCoronaIndex.value = 60000;
    ball->ClientStart();
    Frames(*ball, 10);
    EXPECT_EQ(ball->RefLightCount(), discoball::kRefLights);
    EXPECT_EQ(RenderObjects(*ball), 0);
}

TEST_F(DiscoBallTest, ShotsPassThroughTheBall) {
    // The fan is the control: the same segment hits it, so a miss on the ball comes from the ball
    // and not from a badly aimed line.
    for (const char* className : {"fan", "discoball"}) {
        SCOPED_TRACE(className);
        auto* a = dynamic_cast<actor*>(server.Spawn(className, {{"Origin", "0 100 0"}, {"Skin", "figure"}}));
        ASSERT_NE(a, nullptr);
        a->PlaceSkins();
        // The skin is placed and deformed before its bounds are read; the segment below is built
        // from that box.
        a->mSkins[0].Deform();
        GBounds box;
        a->mSkins[0].GetBounds(box);
        ASSERT_FALSE(box.IsEmpty());
        const GVector centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                             (box.min.z + box.max.z) * 0.5f};
        // Runs along x through the middle of the box, from 100 units on one side to 100 on the
        // other.
        const GVector from{centre.x - 100, centre.y, centre.z}, to{centre.x + 100, centre.y, centre.z};
        const bool plainFan = std::string(className) == "fan";
        float entry = 0, exit = 0;
        EXPECT_EQ(a->SegmentTestBoundSphere(from, to, kTraceSkins, 0, entry, exit), plainFan ? 1 : 0);
        if (!plainFan) {
            TraceResult hit;
            a->RayTest(from, to, kTraceSkins | kTraceBoxes, hit, 0);
            EXPECT_FALSE(hit.IsHit());
        }
    }
}

} // namespace
} // namespace fxtest
