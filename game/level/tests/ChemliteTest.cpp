// The light stick in the test building: its keys, when it lights, how long it
// glows, and its light on the client.
#include <cmath>

#include "GrenadeTestSupport.h"
#include "engine/scene/GLight.h"
#include "game/entity/EntityRecord.h"
#include "game/level/Chemlite.h"

using namespace grenadetest;

namespace {

class ChemliteTest : public GrenadeWorld {
protected:
    chemlite* Stick(const GVector& at, Keys keys = {}) { return Make<chemlite>("chemlite", at, std::move(keys)); }
};

} // namespace

TEST_F(ChemliteTest, TheKeysGiveColourRangeAndGlow) {
    struct Row {
        Keys keys;
        GVector colour;
        float range, duration;
        uint8_t lit;
    };
    const Row rows[] = {
        {Keys{}, {0, 1, 0.25f}, 48.0f, kEndlessGlow, 0},
        {Keys{{"color", "1 0.5"}}, {0, 1, 0.25f}, 48.0f, kEndlessGlow, 0},
        {Keys{{"color", "1 0.5 0.2"}, {"range", "96"}, {"duration", "5"}}, {1, 0.5f, 0.2f}, 96.0f, 5.0f, 0},
        {Keys{{"starton", "1"}}, {0, 1, 0.25f}, 48.0f, kEndlessGlow, 1},
    };
    for (const Row& r : rows) {
        // Each row makes a fresh stick, so no key of one row carries over to the next. The second
        // row gives just two colour numbers and expects the whole default 0 1 0.25, not a mix with
        // its 1 and 0.5.
        chemlite* c = Stick({128, 40, 128}, r.keys);
        ASSERT_NE(c, nullptr);
        // Names the row by its first key alone, so the third row fails as "color=1 0.5 0.2" even
        // if its range is wrong.
        const std::string what = r.keys.empty() ? "no keys" : r.keys[0].first + "=" + r.keys[0].second;
        EXPECT_FLOAT_EQ(c->mColor.value.x, r.colour.x) << what;
        EXPECT_FLOAT_EQ(c->mColor.value.y, r.colour.y) << what;
        EXPECT_FLOAT_EQ(c->mColor.value.z, r.colour.z) << what;
        EXPECT_FLOAT_EQ(c->mRange.value, r.range) << what;
        EXPECT_FLOAT_EQ(c->mDuration.value, r.duration) << what;
        EXPECT_EQ(c->mLightOn.value, r.lit) << what;
    }
}

TEST_F(ChemliteTest, ItLightsAtItsFirstAudibleBounceAndNeverWhenLaidGently) {
    // Both sticks are thrown without velocity, so the start height makes the difference: 40 for
    // this one, 1.5 for the other.
    chemlite* dropped = Stick({64, 40, 64});
    dropped->Throw({0, 0, 0}, EntityHandle());
    chemlite* laid = Stick({192, 1.5f, 192});
    laid->Throw({0, 0, 0}, EntityHandle());
    ASSERT_TRUE(StepUntilRest(*dropped));
    ASSERT_TRUE(StepUntilRest(*laid));
    EXPECT_EQ(dropped->mLightOn.value, 1);
    EXPECT_EQ(laid->mLightOn.value, 0) << "no bounce fast enough";
    Step(250);
    EXPECT_FALSE(IsGone(dropped)) << "a glow for ever";
    EXPECT_EQ(dropped->mVisible.value, 1);
    EXPECT_FALSE(IsGone(laid)) << "never lit, never removed";
}

TEST_F(ChemliteTest, ADurationGoesDarkForOneStepThenTheStickIsRemoved) {
    chemlite* c = Stick({64, 40, 64}, {{"duration", "5"}});
    // Lights the stick directly, without a throw, so the start of the glow is known to be the time
    // read next.
    c->PlayBounceSound();
    const float lit = app.gameTime;
    // The limit of 10 seconds ends the loop for a stick that stays visible; the check below then
    // fails instead of the test hanging.
    while (c->mVisible.value && app.gameTime < lit + 10.0f)
        Step();
    EXPECT_NEAR(app.gameTime - lit, 5.0f, 2 * testworld::kFrame);
    EXPECT_FALSE(IsGone(c)) << "one step dark";
    Step();
    EXPECT_TRUE(IsGone(c));
}

TEST_F(ChemliteTest, ALitStickShowsItsLightOnTheClientAndTakesItAlongWhenGone) {
    chemlite* c = Stick({64, 40, 64}, {{"starton", "1"}, {"duration", "2"}});
    const float spawned = app.gameTime;
    Step();
    auto* copy = dynamic_cast<chemlite*>(ClientCopy(*c));
    ASSERT_NE(copy, nullptr);
    // Slot and serial are copied now because the copy must not be read once it has been removed.
    const uint16_t slot = copy->Record()->listIndex, serial = copy->Record()->serial;
    EXPECT_EQ(copy->mLightOn.value, 1) << "lit from the first client frame";
    ASSERT_NE(copy->mLight.Light(), nullptr);
    EXPECT_TRUE(copy->mLight.Light()->IsOn());
    GVector at;
    copy->mLight.GetOrigin(at);
    EXPECT_NEAR(at.y, copy->mPos.value.y, 0.01f) << "the light follows the stick";
    while (!IsGone(c) && app.gameTime < spawned + 5.0f)
        Step();
    EXPECT_NEAR(app.gameTime - spawned, 2.0f, 3 * testworld::kFrame) << "whether it bounced or not";
    // The server's stick is gone at this point; one more step lets the client follow.
    Step();
    // The slot may be empty or already hold another entity, so a different serial also counts as
    // gone.
    const EntityRecord* left = client.main.At(slot);
    EXPECT_TRUE(!left || left->serial != serial) << "the copy, and its light, are gone";
}
