// Breaching doors in the test building: by a breaching round from near enough,
// and by a charge placed on the placer's side of the lock and set off, which
// throws the door open fast at the next delivery of due messages and stuns the
// people around it.
#include <cmath>

#include "GrenadeTestSupport.h"
#include "game/characters/ShotPath.h"
#include "game/data/AmmoDataTable.h"
#include "game/level/Door.h"

using namespace grenadetest;

namespace {

// Doors are built at the world's origin and breached in two ways: Fire() hands a door a ready-made
// hit on its latch, and PlaceSemtex() followed by BlowSemtex() sets off a charge. BlowSemtex()
// only schedules the breach, so its tests need a Step() before they look at the door, while the
// BlowSemtex2 command breaches within the call. Results are read from the door's state, the log
// lines and the records kept in ai, which pile up until a test clears them.
class DoorBreachTest : public GrenadeWorld {
protected:
    // Shut, hinged at the hall's corner, 64 wide towards +z, 4 thick, 90 degrees at 90 a second.
    door* Door(Keys more = {}) {
        Keys keys = {{"Origin2", "0 0 64"}, {"Thickness", "4"}, {"MaxAngle", "90"}, {"CloseSpeed", "90"}};
        // The extra keys go after the defaults, so a test adds to the standard door without
        // restating it.
        keys.insert(keys.end(), more.begin(), more.end());
        door* d = Make<door>("door", {0, 0, 0}, keys);
        if (d) Listen(*d);
        return d;
    }
    int32_t Ammo(const char* name) const { return GetAmmoTable()->FindKey(name); }
    // A round of the ammunition fired from the point by the shooter.
    void Fire(door& d, const char* ammo, const GVector& from, Char* shooter) {
        ShotPath shot(from, {-1, 0, 0}, 100.0f, static_cast<uint32_t>(Ammo(ammo)), 0, nullptr, 0, shooter, 0);
        TraceResult hit;
        // No trace is run: the hit is put on the latch by hand, so the outcome depends only on the
        // ammunition, the starting point and the shooter.
        hit.point = d.mLatchPos.value;
        hit.distance = 1.0f;
        hit.hitEntity = &d;
        d.Shot(hit, shot);
    }
};

} // namespace

TEST_F(DoorBreachTest, ABreachingRoundOpensAShutDoorFromNearEnough) {
    struct Case {
        const char* what;
        int shooterId; // -1: no shooter
        bool player;
        float distance;
        const char* ammo;
        bool breaches;
    };
    // The limit of 120 is exclusive: 120.0 fails and 119.9 breaches. It is measured from where the
    // shot starts, as each shooter stands at (200, 0, 200), more than 120 from the door, even in
    // the rows that breach. The officer no player controls is exempt from it.
    for (const Case& c : {
             Case{"a player at exactly the breach distance", 1, true, 120.0f, "beanbag", false},
             Case{"a player just inside it", 1, true, 119.9f, "beanbag", true},
             Case{"an officer no player controls, far away", 2, false, 2000.0f, "beanbag", true},
             Case{"a suspect too far", 20, false, 130.0f, "beanbag", false},
             Case{"no shooter, near", -1, false, 100.0f, "beanbag", true},
             Case{"no shooter, too far", -1, false, 130.0f, "beanbag", false},
             Case{"a round that does not breach", 2, false, 10.0f, "para9", false},
         }) {
        door* d = Door({{"spawnflags", "2"}, {"breachtarget", "nobody"}});
        ASSERT_NE(d, nullptr);
        // Ids below 10 join team 1 and the others team 3, which makes 20 the suspect; -1 leaves
        // the shooter null.
        Char* shooter = c.shooterId < 0 ? nullptr : Person("VSK", c.shooterId < 10 ? 1 : 3, {200, 0, 200}, c.shooterId);
        if (shooter) shooter->mIsClientControlled.value = c.player ? 1 : 0;
        LogLines().clear();
        ai.shotBreached.clear();
        const GVector latch = d->mLatchPos.value;
        // Straight out along x from the latch, so the distance in the row is the whole distance.
        Fire(*d, c.ammo, {latch.x + c.distance, latch.y, latch.z}, shooter);
        EXPECT_EQ(d->mState.value, c.breaches ? kDoorOpening : kDoorShut) << c.what;
        EXPECT_EQ(d->mLocked.value, c.breaches ? 0 : 1) << c.what;
        // The target exists nowhere, yet the log line still proves that the breach list fired,
        // exactly when the door gave way.
        EXPECT_EQ(Logged("BreachTarget nobody fired (0 found)"), c.breaches) << c.what;
        ASSERT_EQ(ai.shotBreached.size(), c.breaches ? 1u : 0u) << c.what;
        if (c.breaches) {
            EXPECT_EQ(ai.shotBreached[0].second, shooter) << c.what;
        }
        d->Remove();
        if (shooter) shooter->Remove();
        // Finishes the removals, so that the next row builds its door at the same place without
        // this one.
        server.EndTick();
    }
    door* open = Door({{"spawnflags", "1"}});
    // Fired from the latch itself with no shooter, which would breach a shut door.
    Fire(*open, "beanbag", open->mLatchPos.value, nullptr);
    EXPECT_EQ(open->mState.value, kDoorOpen) << "an open door is only hit";
    // Holds because the last row above cleared this list and did not breach; a breaching row added
    // at the end would leave an entry here.
    EXPECT_TRUE(ai.shotBreached.empty());
}

TEST_F(DoorBreachTest, AChargeSitsAtTheLockOnThePlacersSide) {
    door* d = Door();
    const GVector latch = d->mLatchPos.value;
    d->PlaceSemtex({30, 0, 20});
    ASSERT_EQ(d->mSemtexPlaced.value, 1);
    EXPECT_EQ(d->mShowSemtex.value, 1);
    // The key's thickness of 4 is held as a half of 2, and the charge stands 6 beyond the face: 2
    // + 6 = 8.
    EXPECT_NEAR(d->mSemtexPos.value.x, latch.x + 8.0f, 0.01f) << "thickness 2 and 6 off the face";
    EXPECT_NEAR(d->mSemtexPos.value.z, latch.z, 0.01f);
    d->PlaceSemtex({-30, 0, 20});
    EXPECT_NEAR(d->mSemtexPos.value.x, latch.x - 8.0f, 0.01f) << "moved to the other face";
    // The value is 1 for both placings, so a changed position can be announced only by marking the
    // field for sending again.
    EXPECT_TRUE(d->mShowSemtex.IsDirtyFor(0)) << "sent again";
}

TEST_F(DoorBreachTest, ChargesAreRefusedAndMissedWithTheirLogLines) {
    // Flag 1 makes a door that starts open and flag 4 one that takes no charges; both are refused
    // with the same line.
    for (const char* flags : {"1", "4"}) {
        door* d = Door({{"spawnflags", flags}});
        LogLines().clear();
        d->PlaceSemtex({30, 0, 20});
        EXPECT_EQ(d->mSemtexPlaced.value, 0) << flags;
        EXPECT_TRUE(Logged("Attempt to place semtex on non-semtexable door")) << flags;
        d->Remove();
        server.EndTick();
    }
    door* d = Door();
    LogLines().clear();
    d->BlowSemtex();
    EXPECT_TRUE(Logged("Semtex not placed"));
    // Gives a breach scheduled by mistake the chance to be delivered, or the check would pass too
    // early.
    Step();
    EXPECT_EQ(d->mState.value, kDoorShut);
}

TEST_F(DoorBreachTest, AChargeOnASwungDoorGoesOffWhereTheDoorTookIt) {
    door* d = Door();
    d->PlaceSemtex({30, 0, 20});
    const GVector placed = d->mSemtexPos.value;
    // Opening after the charge was placed leaves mSemtexPos at the shut position; BlowSemtex() has
    // to turn it by the door's angle.
    d->SetState(kDoorOpen);
    ASSERT_NEAR(d->mAngle.value, 1.5707964f, 0.001f);
    d->BlowSemtex();
    const GVector blown = d->mSemtexPos.value;
    EXPECT_NEAR(std::hypot(blown.x, blown.z), std::hypot(placed.x, placed.z), 0.5f) << "as far from the hinge";
    // The hinge is at the origin, so a quarter turn makes the dot product of the two positions
    // zero while their lengths stay equal.
    EXPECT_NEAR(blown.x * placed.x + blown.z * placed.z, 0.0f, 1.0f) << "a quarter turn round it";
    EXPECT_EQ(d->mShowSemtex.value, 2) << "the decal goes";
    ASSERT_FALSE(effects.serverEffects.empty());
    EXPECT_EQ(effects.serverEffects.back(), "Semtex_Generic");
}

TEST_F(DoorBreachTest, TheBlastComesAtTheNextDeliveryAndStunsAllButOfficers) {
    door* d = Door({{"spawnflags", "2"}, {"PairedDoor", "other_leaf"}, {"breachtarget", "nobody"}});
    // Paired both ways and locked as well, so its opening shows that the blast carries over to the
    // other leaf.
    door* other = Door({{"TargetName", "other_leaf"}, {"spawnflags", "2"}, {"PairedDoor", d->GetName()}});
    Char* officer = Person("VSK", 1, {30, 0, 40}, 2);
    Char* suspect = Person("BG1", 3, {30, 0, 60});
    Char* far = Person("BG1", 3, {230, 0, 230});
    d->PlaceSemtex({30, 0, 20});
    d->BlowSemtex();
    EXPECT_EQ(d->mState.value, kDoorShut) << "not inside BlowSemtex";
    EXPECT_TRUE(ai.breached.empty());
    Step();
    EXPECT_EQ(d->mLocked.value, 0);
    EXPECT_EQ(d->mState.value, kDoorOpeningFast);
    // Four times the closing speed, where an ordinary fast swing has twice.
    EXPECT_NEAR(d->mAngleVel.value, 4.0f * d->mCloseSpeed.value, 0.01f);
    EXPECT_EQ(other->mState.value, kDoorOpeningFast) << "the paired leaf opens fast";
    EXPECT_TRUE(Logged("BreachTarget nobody fired (0 found)"));
    EXPECT_NEAR(suspect->mFlashbangLevel.value, 10.0f, 0.05f) << "less what its own update let clear";
    EXPECT_FLOAT_EQ(officer->mFlashbangLevel.value, 0.0f);
    EXPECT_FLOAT_EQ(far->mFlashbangLevel.value, 0.0f) << "beyond 120";
    ASSERT_EQ(ai.blasts.size(), 1u);
    EXPECT_EQ(ai.blasts[0].characters, (std::vector<GameEntity*>{suspect}));
    // Only the leaf that held the charge is reported, though both swing open.
    EXPECT_EQ(ai.breached, (std::vector<GameEntity*>{d}));
}

TEST_F(DoorBreachTest, OneChargeStunsAtMost64) {
    // A grid of 11 by 6, x from 10 to 90 and z from 10 to 50. The farthest corner is about 103
    // from the origin, so all 66 are within 120 and only the limit of 64 leaves two out.
    for (int i = 0; i < 66; ++i)
        Person("BG1", 3, {static_cast<float>(10 + (i % 11) * 8), 0, static_cast<float>(10 + (i / 11) * 8)});
    door* d = Door();
    d->RunCommandText("BlowSemtex2", nullptr);
    ASSERT_EQ(ai.blasts.size(), 1u);
    EXPECT_EQ(ai.blasts[0].characters.size(), 64u);
}

TEST_F(DoorBreachTest, BlowSemtex2BreachesAroundTheLastChargeOrTheOrigin) {
    Char* nearOrigin = Person("BG1", 3, {30, 0, 30});
    // About 157 from the origin, outside the first blast.
    Char* nearLatch = Person("BG1", 3, {150, 0, 48});
    door* d = Door({{"spawnflags", "2"}});
    d->RunCommandText("BlowSemtex2", nullptr);
    EXPECT_EQ(d->mState.value, kDoorOpeningFast) << "no charge needed";
    EXPECT_FLOAT_EQ(nearOrigin->mFlashbangLevel.value, 10.0f) << "no charge ever: at the world's origin";
    EXPECT_FLOAT_EQ(nearLatch->mFlashbangLevel.value, 0.0f);

    // Reset so that the second blast is measured by itself.
    nearOrigin->mFlashbangLevel.value = 0.0f;
    door* placed = Door({{"TargetName", "second"}});
    placed->PlaceSemtex({200, 0, 48});
    // Moves the charge away from the latch by hand: x = 100 is 50 from nearLatch and 70 from
    // nearOrigin along x, so both are in reach, and a blast round the origin would miss nearLatch.
    placed->mSemtexPos.value.x = 100.0f;
    placed->RunCommandText("BlowSemtex2", nullptr);
    EXPECT_FLOAT_EQ(nearLatch->mFlashbangLevel.value, 10.0f) << "around the charge's spot";
    EXPECT_FLOAT_EQ(nearOrigin->mFlashbangLevel.value, 10.0f) << "within 120 of it too";
}
