// Blood drops of a wounded character on a client: how often, how large,
// for how long, where they land, and when there are none.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "game/characters/CharBody.h"
#include "game/characters/EffectsView.h"

using namespace dialogtest;

namespace {

// Stands in for the client's effects and keeps what SpawnEffect is given, with the time of the
// call. The other calls do nothing, as the tests look at drops alone.
class RecordingDrops : public EffectsView {
public:
    struct Drop {
        std::string name;
        GVector at;
        GVector direction;
        float time;
    };
    void SpawnEffect(const char* name, const GVector& at, const GVector& direction, const char* extra) override {
        // Reads the clock through now, so that pointer must be set before the first effect
        // arrives.
        drops.push_back({name, at, direction, *now});
        // A std::string cannot be made from a null pointer, so null is written out as a word,
        // which also keeps it apart from an empty text. Most tests clear drops without clearing
        // extras, so the two lists do not stay in step.
        extras.emplace_back(extra ? extra : "(null)");
    }
    void StartEffectOnClient(int32_t, const GVector&, const GVector&, const char*) override {}
    void PlayServerSound(const char*, const GVector*) override {}
    void SpawnServerEffect(const char*, const GVector*, const GVector*, const char*) override {}
    void SendGameEvent(int32_t, GameEntity&, GameEntity*) override {}
    const float* now = nullptr;
    std::vector<Drop> drops;
    std::vector<std::string> extras;
};

// Sets up a floor, blood switched on and the recorder, then lets tests run the wound step frame by
// frame without the rest of the game.
class CharWoundsTest : public DialogWorld {
protected:
    void SetUp() override {
        DialogWorld::SetUp();
        // The recorder gets its clock before it is made the effects view, since an effect would
        // read through the pointer at once.
        drops.now = &app.gameTime;
        SetEffectsView(&drops);
        // There are two floors along x: one at height 0 where characters stand by default, and one
        // at -300 that serves as the deep gap at x = 500.
        world.floors = {{-1000, 100, 0}, {200, 1000, -300}};
        SetWorldCollision(&world);
        dialogQueries.blood = 1;
        app.gameTime = 100.0f;
    }
    void TearDown() override {
        SetEffectsView(nullptr);
        SetWorldCollision(nullptr);
        DialogWorld::TearDown();
    }
    // Health is set before ClientInit, so the wounds start out with it. The skin is placed and
    // deformed first because drops fall around the spine bone, whose position is read from the
    // skin. Gives null if the person could not be made.
    Char* Wounded(uint16_t health, const char* body = "BG1", GVector at = {0, 40, 0}) {
        Char* c = Person(body, 12, at);
        if (!c) return nullptr;
        c->mVisible.value = 1;
        c->mHealth.value = health;
        c->PlaceSkins();
        c->mSkins[0].Deform();
        c->Body().Wounds().ClientInit();
        return c;
    }
    // Runs the drip step for the seconds; moving shifts the character a little every frame.
    void Run(Char& c, float seconds, bool moving = false) {
        for (float t = 0; t < seconds; t += testworld::kFrame) {
            // The clock moves before the update, by the same frame time the update is given, so
            // recorded times and the drip's own timing agree.
            app.gameTime += testworld::kFrame;
            if (moving) c.mPos.value.z += 0.5f;
            c.Body().Wounds().ClientUpdate(testworld::kFrame);
        }
    }
    // Gives one gap fewer than there are drops, and none for zero or one drop. Callers check the
    // number of drops first, or a loop over the gaps would prove nothing.
    std::vector<float> Gaps() const {
        std::vector<float> out;
        for (size_t i = 1; i < drops.drops.size(); ++i)
            out.push_back(drops.drops[i].time - drops.drops[i - 1].time);
        return out;
    }

    RecordingDrops drops;
};

TEST_F(CharWoundsTest, TheWorseTheWoundTheMoreOftenItDrips) {
    struct Case {
        uint16_t health;
        float interval; // 0: never
        const char* size;
    };
    // The interval in seconds is a tenth of the health: 89 gives 8.9 and 30 gives 3.0. Health 4
    // would give 0.4 but is held at 0.5. From 90 up nothing drips, and below 30 the drops are
    // large.
    const Case cases[] = {{95, 0, ""}, {90, 0, ""}, {89, 8.9f, "sm"}, {30, 3.0f, "sm"}, {29, 2.9f, "lg"},
                          {4, 0.5f, "lg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        drops.drops.clear();
        Char* person = Wounded(c.health);
        ASSERT_NE(person, nullptr);
        // Cleared again, so that a drop made while the person was being set up does not count as
        // part of the run.
        drops.drops.clear();
        // Stays under the 30 s after which dripping ends, yet leaves room for several drops at the
        // longest interval of 8.9 s.
        Run(*person, 29.0f);
        if (c.interval == 0) {
            EXPECT_TRUE(drops.drops.empty());
            continue;
        }
        ASSERT_GE(drops.drops.size(), 2u);
        for (float gap : Gaps()) {
            EXPECT_GT(gap, c.interval - 0.001f);
            // Drips are looked at once a frame, so one can come up to a frame late but not early.
            // The 0.001 allows for rounding.
            EXPECT_LE(gap, c.interval + testworld::kFrame + 0.001f);
        }
        // The 13 characters are the 11 of the common start and the 2 of the size. What follows may
        // vary.
        for (const auto& d : drops.drops)
            EXPECT_EQ(d.name.substr(0, 13), std::string("blood_drop_") + c.size) << d.name;
    }
}

TEST_F(CharWoundsTest, DripsStopThirtySecondsAfterTheLastLossWhetherStillOrMoving) {
    for (bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "moving" : "still");
        drops.drops.clear();
        Char* person = Wounded(10);
        drops.drops.clear();
        const float hurt = app.gameTime;
        Run(*person, 45.0f, moving);
        ASSERT_FALSE(drops.drops.empty());
        // At health 10 a drop falls about once a second, so the last one must lie in the final
        // second before the 30 s limit.
        EXPECT_LE(drops.drops.back().time, hurt + 30.0f + testworld::kFrame);
        EXPECT_GE(drops.drops.back().time, hurt + 29.0f);
        // A new loss starts it again; a rise in health is not one.
        person->mHealth.value = 20;
        Run(*person, 5.0f, moving);
        EXPECT_LE(drops.drops.back().time, hurt + 30.0f + testworld::kFrame);
        // 8 is below both the 20 just set and the 10 before it. A drop from this run is later than
        // hurt + 50, so it cannot be mistaken for an old one.
        person->mHealth.value = 8;
        Run(*person, 5.0f, moving);
        EXPECT_GT(drops.drops.back().time, hurt + 45.0f);
    }
}

TEST_F(CharWoundsTest, DropsLandBesideTheSpineOnTheFloorBelowAndNotPastTheirFall) {
    Char* person = Wounded(4);
    GVector spine;
    // Measured once, which is enough because the person stands still during the run.
    person->mSkins[0].GetBonePosition(person->Body().Spine().mSpineBone.value, spine);
    Run(*person, 20.0f);
    // At health 4 the interval is 0.5 s, so 20 s give about 40 drops, enough to try the random
    // spread.
    ASSERT_GE(drops.drops.size(), 30u);
    for (const auto& d : drops.drops) {
        // Distance is taken level with the floor: drops land in a ring from 1 to 10 around the
        // spine, one unit above the floor at 0.
        const float r = std::hypot(d.at.x - spine.x, d.at.z - spine.z);
        EXPECT_GE(r, 1.0f - 0.01f);
        EXPECT_LE(r, 10.0f + 0.01f);
        EXPECT_FLOAT_EQ(d.at.y, 1.0f);
        EXPECT_EQ(d.direction.y, -1.0f);
    }
    EXPECT_EQ(drops.extras.front(), "");
    // Over the deep gap: the floor lies more than 120 below, so the drops are lost.
    drops.drops.clear();
    // From 40 down to -300 is a fall of 340, far beyond the limit of 120. Run updates just the
    // character it is given, so the first person adds no drops here.
    Char* overGap = Wounded(4, "BG1", {500, 40, 0});
    drops.drops.clear();
    Run(*overGap, 10.0f);
    EXPECT_TRUE(drops.drops.empty());
}

TEST_F(CharWoundsTest, NothingDripsInPaintballWithoutBloodInTheTutorialOrForAKid) {
    struct Case {
        const char* what;
        bool paintball, tutorial;
        int32_t blood;
        const char* body;
        bool visible;
    };
    // Each case changes one thing from a setting that does drip: at health 10 a drop would fall
    // each second, about ten in the run.
    const Case cases[] = {
        {"paintball", true, false, 1, "BG1", true}, {"blood off", false, false, 0, "BG1", true},
        {"tutorial", false, true, 1, "BG1", true},  {"a kid", false, false, 1, "KID", true},
        {"not visible", false, false, 1, "BG1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drops.drops.clear();
        // The three settings are written for each case, so none is left over from the one before,
        // and they are in place before the wounds are initialised.
        dialogQueries.paintball = c.paintball;
        dialogQueries.tutorial = c.tutorial;
        dialogQueries.blood = c.blood;
        Char* person = Wounded(10, c.body);
        ASSERT_NE(person, nullptr);
        // Set after Wounded, which makes the person visible.
        person->mVisible.value = c.visible ? 1 : 0;
        drops.drops.clear();
        Run(*person, 10.0f);
        EXPECT_TRUE(drops.drops.empty());
    }
}

TEST_F(CharWoundsTest, TheBloodCheatDripsTwentyTimesAsOftenLargeAndWide) {
    dialogQueries.cheats = 8;
    // Health 60 would give small drops every 6.0 s. With the cheat the gap is 6.0 × 0.05 = 0.3 s,
    // about 33 drops in 10 s, and they are large in spite of the health.
    Char* person = Wounded(60);
    GVector spine;
    person->mSkins[0].GetBonePosition(person->Body().Spine().mSpineBone.value, spine);
    Run(*person, 10.0f);
    ASSERT_GE(drops.drops.size(), 20u);
    float widest = 0;
    for (float gap : Gaps())
        EXPECT_LE(gap, 6.0f * 0.05f + testworld::kFrame + 0.001f);
    for (const auto& d : drops.drops) {
        EXPECT_EQ(d.name.substr(0, 13), "blood_drop_lg");
        const float r = std::hypot(d.at.x - spine.x, d.at.z - spine.z);
        EXPECT_LE(r, 48.0f + 0.01f);
        widest = std::max(widest, r);
    }
    // The ordinary ring ends at 10, so at least one drop beyond it shows that the wider spread, up
    // to 48, is in use.
    EXPECT_GT(widest, 10.0f);
}

} // namespace
