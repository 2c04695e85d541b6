// A character's life on the server in the test building: what a bullet does
// to it, the update's hand-over, decay, place keeping, life support and the
// deathmatch request, the firing gate, the fall and the respawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ShotTestSupport.h"
#include "game/characters/EffectsView.h"
#include "game/characters/GunItem.h"

namespace {

using namespace shottest;
using testworld::kFrame;

// Takes the place of the effects view and keeps game events and server sounds in the order they
// arrive. Visual effects are dropped, as no test here looks at them.
class RecordingEvents : public EffectsView {
public:
    struct Event {
        int32_t code;
        GameEntity* concerned;
        // Null when the event has no second party, so check it before use.
        GameEntity* other;
    };
    void SpawnEffect(const char*, const GVector&, const GVector&, const char*) override {}
    void StartEffectOnClient(int32_t, const GVector&, const GVector&, const char*) override {}
    void PlayServerSound(const char* name, const GVector*) override { sounds.emplace_back(name); }
    void SpawnServerEffect(const char*, const GVector*, const GVector*, const char*) override {}
    void SendGameEvent(int32_t code, GameEntity& concerned, GameEntity* other) override {
        events.push_back({code, &concerned, other});
    }
    std::vector<int32_t> Codes() const {
        std::vector<int32_t> out;
        for (const Event& e : events)
            out.push_back(e.code);
        return out;
    }
    std::vector<Event> events;
    std::vector<std::string> sounds;
};

class CharLifeTest : public ShotWorld {
protected:
    void SetUp() override {
        ShotWorld::SetUp();
        // Installed after the base set-up and before anyone is spawned, so events from the first
        // character on are recorded.
        SetEffectsView(&events);
        shooter = Person("BG1", -200, 3, 11, "shooter");
        ASSERT_NE(shooter, nullptr);
    }
    void TearDown() override {
        // The view points at a member of this fixture, so it is taken away before the fixture is
        // destroyed.
        SetEffectsView(nullptr);
        ShotWorld::TearDown();
    }
    Char* Victim(uint8_t type, uint16_t health) {
        Char* c = Person(type == 1 ? "VSK" : "BG1", 100, type, 21, "victim");
        // Armour is removed so that the outcome of a hit depends on type and health alone.
        c->armorEntry = nullptr;
        c->mHealth.value = health;
        return c;
    }
    RecordingEvents events;
    Char* shooter = nullptr;
};

TEST_F(CharLifeTest, ABulletHurtsByTypeAndHealthAndNamesTheRightEvents) {
    struct Case {
        const char* what;
        uint8_t type;
        uint16_t health;
        bool hurt;
        bool energyKept;
        std::vector<int32_t> events;
    };
    // Code 2 reports a hit, 4 a character going down and 6 a death. The officer at 15 lets the
    // bullet fly on with its energy, while a body at 0 is unhurt but still stops it.
    const Case cases[] = {
        {"a downed officer is not hurt", 1, 15, false, true, {}},
        {"a dead body stops the bullet", 3, 0, false, false, {}},
        {"an officer goes down, never dies", 1, 100, true, false, {2, 4}},
        {"a suspect dies at once", 3, 100, true, false, {2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.events.clear();
        Char* victim = Victim(c.type, c.health);
        ShotPath shot = Shot(kHeadHeight, shooter);
        shot.Run();
        EXPECT_EQ(victim->mHealth.value != c.health, c.hurt) << victim->mHealth.value;
        EXPECT_EQ(shot.energy > 0.0f, c.energyKept);
        std::vector<int32_t> got;
        // Only events about the victim count, so anything reported for another character cannot
        // upset the comparison.
        for (const RecordingEvents::Event& e : events.events)
            if (e.concerned == victim) got.push_back(e.code);
        EXPECT_EQ(got, c.events);
        if (c.hurt) {
            EXPECT_EQ(victim->killer, shooter);
        }
        victim->Remove();
        server.EndTick();
    }
}

// Health 10 means the suspect is already down when the shot lands. The shot kills it, but the
// credit stays with whoever downed it.
TEST_F(CharLifeTest, ASecondShotOnADownedSuspectKeepsTheFirstKiller) {
    Char* first = Person("BG1", -300, 3, 12, "first");
    Char* victim = Victim(3, 10);
    victim->killer = first;
    ShotPath shot = Shot(kHeadHeight, shooter);
    shot.Run();
    EXPECT_EQ(victim->mHealth.value, 0);
    EXPECT_EQ(victim->killer, first);
    const std::vector<int32_t> codes = events.Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 4), 0) << "no second downed event";
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 6), 1);
}

TEST_F(CharLifeTest, AClientRequestHandsTheCharacterOverAndBack) {
    Char* c = Victim(1, 100);
    // A request of 3 hands control to client 3, raises the mass from 50 to 80 and limits the
    // owner's fields to mask 1 << 3, which is 8. The later request of 10 gives control back.
    c->mClientRequestID.value = 3;
    c->Update(kFrame);
    EXPECT_EQ(c->mIsClientControlled.value, 1);
    EXPECT_EQ(c->mControllingID.value, 3);
    EXPECT_FLOAT_EQ(c->GetMass(), 80.0f);
    EXPECT_EQ(c->mSkill.ClientMask(), 1u << 3) << "the owner's fields go to that client alone";
    c->mClientRequestID.value = 10;
    c->Update(kFrame);
    EXPECT_EQ(c->mIsClientControlled.value, 0);
    EXPECT_EQ(c->mControllingID.value, 10);
    EXPECT_FLOAT_EQ(c->GetMass(), 50.0f);
}

TEST_F(CharLifeTest, FlashAndGasWearOffAtTheirOwnRates) {
    Char* c = Victim(3, 100);
    c->mFlashbangLevel.value = 1.0f;
    c->mCSGasLevel.value = 0.3f;
    // Half a second takes 0.25 off the flash level, a rate of 0.5 a second. The gas must fall by
    // at least 0.6 a second to use up 0.3, and it stops at 0.
    c->Update(0.5f);
    EXPECT_FLOAT_EQ(c->mFlashbangLevel.value, 0.75f);
    EXPECT_FLOAT_EQ(c->mCSGasLevel.value, 0.0f) << "never below 0";
}

TEST_F(CharLifeTest, LifeSupportDrainsOfficersEverySixSecondsDownToOne) {
    game.lifeSupport = true;
    Char* c = Victim(1, 100);
    app.gameTime = 100.0f;
    // At time 100 this is 6.1 seconds ago, just past the six-second interval, so the first update
    // takes 5 health. The second update has the same clock and takes nothing.
    c->lastHurtTime = 93.9f;
    c->Update(kFrame);
    EXPECT_EQ(c->mHealth.value, 95);
    c->Update(kFrame);
    EXPECT_EQ(c->mHealth.value, 95) << "the next drain is six seconds on";
    // Less than one full drain of 5 is left, so the result is held at 1: life support downs an
    // officer but does not kill.
    c->mHealth.value = 3;
    app.gameTime += 6.1f;
    c->Update(kFrame);
    EXPECT_EQ(c->mHealth.value, 1);
    EXPECT_EQ(c->mState.value, kCharDowned) << "sent \"downed\"";
    ShotPath shot = Shot(kHeadHeight, shooter);
    // Raised again because a downed officer is not hurt by bullets, and the shot has to do harm
    // for the unchanged time to mean anything.
    c->mHealth.value = 100;
    const float hurt = c->lastHurtTime;
    shot.Run();
    EXPECT_FLOAT_EQ(c->lastHurtTime, hurt) << "shots do not move the drain";
}

TEST_F(CharLifeTest, ADeathmatchRequestIsGrantedOnceTheDelaysHavePassed) {
    game.gameType = 1;
    Char* c = Victim(1, 100);
    // The request stays set while it is refused, so the character need not ask again: it fails at
    // 4 seconds and the same flag is honoured at 6.
    c->mKillMeNow.value = 1;
    app.gameTime = 4.0f;
    c->Update(kFrame);
    EXPECT_EQ(c->mKillMeNow.value, 1) << "hurt too lately";
    app.gameTime = 6.0f;
    c->Update(kFrame);
    EXPECT_EQ(c->mKillMeNow.value, 0);
    // Read as a signed 16-bit number, in which a stored 65535 is -1: dying on request costs a
    // point.
    EXPECT_EQ(static_cast<int16_t>(c->mScore.value), -1);
    EXPECT_EQ(c->mTimesDied.value, 1);
}

TEST_F(CharLifeTest, TheFiringGate) {
    Char* officer = Victim(1, 100);
    officer->mIsClientControlled.value = 1;
    app.gameTime = 50.0f;
    EXPECT_EQ(officer->CanShoot(), 1);
    game.gameType = 1;
    // Two seconds before the current time of 50. The same officer could shoot a moment ago with
    // game type 0, so the protection belongs to game type 1.
    officer->mRebornTime.value = 48.0f;
    EXPECT_EQ(officer->CanShoot(), 0) << "invincible after a respawn, officers too";
    game.gameType = 0;
    Char* suspect = Person("BG1", 300, 3, 22, "gunman");
    suspect->mAimType.value = 0;
    EXPECT_EQ(suspect->CanShoot(), 0) << "a lowered weapon";
    suspect->mAimType.value = 1;
    EXPECT_EQ(suspect->CanShoot(), 1);
    // Being stunned does more than block the shot: it also moves the earliest firing time to now
    // plus the fire delay, so clearing the flash is not enough by itself.
    suspect->mFlashbangLevel.value = 3.0f;
    EXPECT_EQ(suspect->CanShoot(), 0);
    EXPECT_FLOAT_EQ(suspect->mCanShootTime.value, 50.0f + Char::SuspectFireDelay());
    suspect->mFlashbangLevel.value = 0.0f;
    EXPECT_EQ(suspect->CanShoot(), 0) << "until the fire delay has passed";
    // The aim is turned away from the body's angle and the clock moved on ten seconds, so that the
    // unsettled aim and not the delay is what holds the shot back.
    suspect->mAimHeading.value = suspect->mAngle.value + 1.0f;
    app.gameTime = 60.0f;
    EXPECT_EQ(suspect->CanShoot(), 0) << "a computer character's aim has not settled";
}

} // namespace
