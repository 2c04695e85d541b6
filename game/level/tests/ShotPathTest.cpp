// Bullets through the test building: energy lost with distance and walls,
// what they reach, the message the clients get and what the AI is told.
#include <cmath>

#include "ShotTestSupport.h"
#include "game/entity/WireBytes.h"

using namespace shottest;

namespace {

class ShotPathTest : public ShotWorld {
protected:
    // The shooter stands at x 0 while the shots start at x 20. Its aim heading of 0.5 differs from
    // the shots' direction along +x, so a test can tell which of the two was used.
    void SetUp() override {
        ShotWorld::SetUp();
        shooter = Person("VSK", 0, 1, 0, "shooter");
        ASSERT_NE(shooter, nullptr);
        shooter->mAimHeading.value = 0.5f;
    }
    Char* shooter = nullptr;
};

} // namespace

TEST_F(ShotPathTest, AFirstSurfaceBeyondHalfTheRangeEndsTheShotSilently) {
    // From the start at x 20 this slab is 3620 away and the later one 3580, so half the range lies
    // between them. Beyond it neither the clients nor the AI hear of the shot.
    walls.slabs.push_back({3640, 3650, 0});
    ShotPath shot = Shot(kChestHeight, shooter);
    shot.Run();
    EXPECT_EQ(LastShotMessage(), nullptr);
    EXPECT_TRUE(ai.notices.empty());
    walls.slabs[0] = {3600, 3610, 0};
    ShotPath nearer = Shot(kChestHeight, shooter);
    nearer.Run();
    EXPECT_NE(LastShotMessage(), nullptr) << "3580 units leave just over half";
}

TEST_F(ShotPathTest, AMissEndsAtItsOriginAndTellsTheAIOfThePointAhead) {
    ShotPath shot = Shot(kChestHeight, shooter);
    shot.Run();
    // The message is six 16-bit coordinates, start then end, followed by the ammunition at byte 12
    // and the role at byte 14, which makes 15 bytes. With nothing hit, the end repeats the start.
    const std::vector<uint8_t>* message = LastShotMessage();
    ASSERT_NE(message, nullptr);
    ASSERT_EQ(message->size(), 15u);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ(GetU16(message->data() + 6 + 2 * axis), GetU16(message->data() + 2 * axis)) << axis;
    ASSERT_EQ(ai.notices.size(), 1u);
    EXPECT_EQ(ai.notices[0].kind, "impact");
    // The point lies 100 units from the shooter along its aim heading, not along the bullet's
    // path: sin 0.5 and cos 0.5 put it about 47.9 along x and 87.8 along z.
    EXPECT_NEAR(ai.notices[0].point.x, 100 * std::sin(0.5f), 0.01f);
    EXPECT_NEAR(ai.notices[0].point.z, kLaneZ + 100 * std::cos(0.5f), 0.01f);
    EXPECT_EQ(ai.notices[0].ammo, ammoType);
    EXPECT_EQ(ai.notices[0].gun, 2);
}

TEST_F(ShotPathTest, WallsLetTheBulletThroughByThicknessAndMaterial) {
    struct Case {
        float thickness;
        uint32_t cheats;
        float k;
        float energyFactor; // of what the distance left, 0 when it stops
    };
    // The loss is thickness times k: 5 * 0.05 takes a quarter, and with the cheat 40 counts as 10,
    // so 10 * 0.02 takes a fifth. Where k is 0 the material costs nothing, and the bullet stops
    // only because the probe finds no exit.
    const Case cases[] = {
        {5, 0, 0.05f, 0.75f}, {12.5f, 0, 0.0f, 0.0f}, // thicker than the probe
        {40, 2, 0.02f, 0.8f},                         // the cheat's long probe counts a quarter of the thickness
        {50, 2, 0.0f, 0.0f},  {5, 0, 0.11f, 0.0f},    // 45 % left is below half
    };
    for (const Case& c : cases) {
        SetAmmo(c.k);
        game.cheats = c.cheats;
        walls.slabs = {{100, 100 + c.thickness, 9}};
        ShotPath shot = Shot(kChestHeight, shooter);
        shot.Run();
        // The way from x 20 to the wall at 100 costs 80 parts of the range before the wall takes
        // its share.
        const float travelled = 100.0f * (1.0f - 80.0f / kShotRange);
        const std::vector<uint8_t>* message = LastShotMessage();
        ASSERT_NE(message, nullptr);
        const int16_t endX = static_cast<int16_t>(GetU16(message->data() + 6));
        // A wall 5 thick puts the bullet at 100 + 5 + 2 = 107, one of 40 at 142. A stopped bullet
        // need not have 0 energy, only less than half of what it started with.
        if (c.energyFactor > 0) {
            EXPECT_NEAR(shot.energy, travelled * c.energyFactor, 0.01f) << c.thickness;
            EXPECT_FLOAT_EQ(shot.position.x, 100 + c.thickness + 2) << "two units beyond the exit";
        } else {
            EXPECT_LT(shot.energy, 50.0f) << c.thickness;
            EXPECT_FLOAT_EQ(shot.position.x, 100.0f) << "stopped at the entry";
        }
        // Once a surface was met, the message ends at the bullet's last position, unlike a miss,
        // which ends at its start.
        EXPECT_EQ(endX, static_cast<int16_t>(std::lround(shot.position.x)));
    }
}

// The wall takes 5 units' worth of energy and the bullet goes on to the suspect at x 160, so one
// run covers both kinds of hit.
TEST_F(ShotPathTest, AWallThenACharacterGivesOneRecordAndAShotFiredNotice) {
    walls.slabs = {{100, 105, 4}};
    Char* suspect = Person("BG1", 160, 3, 12);
    ASSERT_NE(suspect, nullptr);
    ShotPath shot = Shot(kChestHeight, shooter);
    shot.Run();
    EXPECT_LT(suspect->mHealth.value, 100);
    EXPECT_EQ(shot.energy, 0.0f) << "beyond close range the body stops it";
    ASSERT_EQ(shot.recordCount, 1);
    EXPECT_EQ(shot.records[0].charId, 12);
    EXPECT_EQ(shot.records[0].close, 0);
    // Offsets are measured from the character's mPos in tenths of a unit, so the height of the hit
    // above its feet comes out ten times as large.
    EXPECT_EQ(shot.records[0].offset[1], static_cast<int16_t>(kChestHeight * 10));
    const std::vector<uint8_t>* message = LastShotMessage();
    ASSERT_NE(message, nullptr);
    // Each record adds 8 bytes behind the fixed 15 and begins with the character's id.
    ASSERT_EQ(message->size(), 15u + 8u);
    EXPECT_EQ((*message)[15], 12);
    // A character hit gives a single notice of the other kind, with the victim and its health from
    // before the damage.
    ASSERT_EQ(ai.notices.size(), 1u);
    EXPECT_EQ(ai.notices[0].kind, "fired");
    EXPECT_EQ(ai.notices[0].victim, suspect);
    EXPECT_EQ(ai.notices[0].healthBefore, 100);
    EXPECT_EQ(ai.notices[0].shooter, shooter);
}

// The skin stays where it was placed, so moving mPos moves only the record's reference point.
TEST_F(ShotPathTest, RecordOffsetsAreTenthsTruncatedTowardZeroAndStopAtTheEnds) {
    struct Case {
        float dy, dz; // added to mPos
        int16_t y, z;
    };
    // The offset is hit minus mPos, so raising mPos lowers it. Moving z by 0.55 gives -5.5 tenths,
    // cut to -5, and by -0.37 gives 3.7, cut to 3. Moving y by -4000 gives 40540, which is held at
    // 32767, and by 4000 gives -39460, held at -32768.
    const Case cases[] = {
        // 540: kChestHeight in tenths.
        {0, 0.55f, 540, -5},
        {0, -0.37f, 540, 3},
        {-4000, 0, 32767, 0},
        {4000, 0, -32768, 0},
    };
    Char* suspect = Person("BG1", 160, 3, 12);
    ASSERT_NE(suspect, nullptr);
    // Each case is placed from this point, so the shifts do not add up from one to the next.
    // Health is refilled as well, as every pass wounds the suspect again.
    const GVector placed = suspect->mPos.value;
    for (const Case& c : cases) {
        suspect->mHealth.value = 100;
        suspect->mPos.value = {placed.x, placed.y + c.dy, placed.z + c.dz};
        ShotPath shot = Shot(kChestHeight, shooter);
        shot.Run();
        ASSERT_EQ(shot.recordCount, 1) << c.dy << " " << c.dz;
        EXPECT_EQ(shot.records[0].offset[1], c.y) << c.dy << " " << c.dz;
        EXPECT_EQ(shot.records[0].offset[2], c.z) << c.dy << " " << c.dz;
    }
}

// While it runs the shot hands its hits the game's answers; afterwards they ask the game again.
// An officer, whom a chest hit wounds without downing.
TEST_F(ShotPathTest, HitsFollowTheGameWhileTheShotRunsAndAfter) {
    Char* suspect = Person("VSK", 160, 1, 12);
    ASSERT_NE(suspect, nullptr);
    // Shooter and victim are both VSK, and without this setting the officer would stop the bullet
    // unharmed.
    game.shootGoodGuys = 1;
    struct Loss {
        int health, skill;
    };
    // Every measurement starts from full health and skill, so the losses can be compared with one
    // another.
    auto reset = [&] {
        suspect->mHealth.value = 100;
        suspect->mSkill.value = suspect->mMaxSkill.value = 50;
    };
    // The game's settings are in place before the shot is built and stay so until it has run. The
    // result is what this one shot cost the officer.
    auto run = [&](uint32_t cheats, bool paintball) {
        game.cheats = cheats;
        game.paintball = paintball;
        reset();
        ShotPath shot = Shot(kChestHeight, shooter);
        shot.Run();
        return Loss{100 - suspect->mHealth.value, 50 - suspect->mSkill.value};
    };
    const Loss plain = run(0, false), weak = run(0x400, false), paintball = run(0, true);
    // Above 8, a quarter is at least 2, so a tolerance of 1 can tell the weak shot both from no
    // damage and from full damage.
    ASSERT_GT(plain.health, 8);
    EXPECT_NEAR(weak.health, plain.health / 4, 1) << "the weak shots cheat";
    EXPECT_GT(plain.skill, 0);
    EXPECT_EQ(paintball.skill, 0);

    game.cheats = 0;
    game.paintball = false;
    ShotPath done = Shot(kChestHeight, shooter);
    done.Run();
    // The setting changes after the run. If the shot kept its earlier answers, the damage below
    // would be the plain amount and not a quarter of it.
    game.cheats = 0x400;
    TraceResult hit;
    hit.point = {160, 40 + kChestHeight, kLaneZ};
    // The distance is held squared: from x 20 to x 160 is 140.
    hit.distance = 140 * 140;
    hit.part = 0x0000C0;
    hit.hitEntity = suspect;
    // The run above has already wounded the officer, so this refill is needed before the damage is
    // measured.
    reset();
    ApplyHitDamage(done, hit, *suspect);
    const int afterRun = suspect->mHealth.value;
    reset();
    ShotPath fresh = Shot(kChestHeight, shooter);
    ApplyHitDamage(fresh, hit, *suspect);
    EXPECT_EQ(afterRun, suspect->mHealth.value);
    EXPECT_NEAR(100 - afterRun, plain.health / 4, 1);
}

// The same officer is shot at twice, first in the open and then through a wall. Neither shot
// leaves a record, even though the second one wounds.
TEST_F(ShotPathTest, AFriendlyOfficerStopsTheBulletUnharmedUnlessAWallCameFirst) {
    Char* officer = Person("VSK", 160, 1, 3);
    ASSERT_NE(officer, nullptr);
    ShotPath open = Shot(kChestHeight, shooter);
    open.Run();
    EXPECT_EQ(officer->mHealth.value, 100);
    EXPECT_EQ(open.energy, 0.0f);
    EXPECT_EQ(open.recordCount, 0);
    ASSERT_EQ(ai.notices.size(), 2u) << "the stop, then the end of the shot";
    EXPECT_EQ(ai.notices[0].kind, "impact");
    // The first notice is placed where the body stopped the bullet, a little before the officer's
    // x of 160.
    EXPECT_NEAR(ai.notices[0].point.x, 156.0f, 6.0f);
    walls.slabs = {{100, 102, 4}};
    // A slab 2 thick at 0.01 takes only 2 percent, so the bullet surely reaches the officer.
    SetAmmo(0.01f);
    ShotPath behindWall = Shot(kChestHeight, shooter);
    behindWall.Run();
    EXPECT_LT(officer->mHealth.value, 100) << "after a wall its Shot runs";
    EXPECT_EQ(behindWall.recordCount, 0);
}

TEST_F(ShotPathTest, AFourthCharacterIsHitWithoutARecord) {
    Char* people[4];
    for (int i = 0; i < 4; ++i) {
        // They stand at x 33, 45, 57 and 69, from 13 to 49 units ahead of the start, with ids 11
        // to 14 in the order the bullet meets them.
        people[i] = Person("BG1", 33 + 12 * i, 3, static_cast<uint8_t>(11 + i));
        ASSERT_NE(people[i], nullptr);
    }
    ShotPath shot = Shot(kChestHeight, shooter);
    shot.Run();
    for (Char* c : people)
        EXPECT_LT(c->mHealth.value, 100) << c->mCharID.value << ": close rounds pass thin bodies";
    // A shot keeps three records at most. The fourth character is still wounded and still named as
    // the victim in the last notice, but the message stops at 15 + 24 = 39 bytes.
    ASSERT_EQ(shot.recordCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shot.records[i].charId, 11 + i);
        EXPECT_EQ(shot.records[i].close, 1);
    }
    const std::vector<uint8_t>* message = LastShotMessage();
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->size(), 15u + 3u * 8u);
    ASSERT_FALSE(ai.notices.empty());
    EXPECT_EQ(ai.notices.back().victim, people[3]) << "the last character hit";
}

TEST_F(ShotPathTest, TheMessageCarriesRoundedEndsTheAmmunitionAndTheRole) {
    struct Case {
        bool withShooter;
        uint8_t role;
        uint32_t effects;
        uint8_t expected;
    };
    // A role of 255 and a missing shooter both send 10. A role that is sent as it is shares its
    // byte with the effects in the top bit, so 4 becomes 0x84.
    const Case cases[] = {{true, 255, 0, 10}, {true, 4, 1, 4 | 0x80}, {false, 0, 0, 10}};
    // At 19.4 thick the slab stops the bullet at its entry, so the end x is 300.6, sent as 301.
    walls.slabs = {{300.6f, 320, 0}};
    for (const Case& c : cases) {
        shooter->mCharRole.value = c.role;
        ShotPath shot({20.5f, 60.4f, -7.5f}, {1, 0, 0}, 100.0f, static_cast<uint32_t>(ammoType), 2, ignore, 0,
                      c.withShooter ? shooter : nullptr, c.effects);
        shot.Run();
        const std::vector<uint8_t>* m = LastShotMessage();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->size(), 15u);
        const int16_t expected[6] = {21, 60, -8, 301, 60, -8};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(static_cast<int16_t>(GetU16(m->data() + 2 * i)), expected[i]) << i;
        EXPECT_EQ(GetU16(m->data() + 12), ammoType);
        EXPECT_EQ((*m)[14], c.expected) << int(c.role);
    }
}

// A miss is sent from its origin to its origin, so the start's x shows the rounding on the wire.
TEST_F(ShotPathTest, WireCoordinatesRoundHalvesAwayFromZeroAndStopAtTheEnds) {
    struct Case {
        float x;
        int16_t expected;
    };
    // 0.49999997 plus 0.5 gives 1 in float arithmetic, so rounding by adding a half and truncating
    // would send 1 here. Values beyond 16 bits are held at the nearest end, and not a number is
    // sent as 0.
    const Case cases[] = {
        {0.49999997f, 0},  {-0.49999997f, 0},   {2.5f, 3},         {-2.5f, -3},     {7.4999995f, 7},
        {32766.5f, 32767}, {-32767.5f, -32768}, {1e6f, 32767},     {-1e6f, -32768}, {std::nanf(""), 0},
    };
    walls.slabs.clear();
    for (const Case& c : cases) {
        ShotPath shot({c.x, 60, 0}, {1, 0, 0}, 100.0f, static_cast<uint32_t>(ammoType), 2, ignore, 0, shooter, 0);
        shot.Run();
        const std::vector<uint8_t>* m = LastShotMessage();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(static_cast<int16_t>(GetU16(m->data())), c.expected) << c.x;
        EXPECT_EQ(static_cast<int16_t>(GetU16(m->data() + 6)), c.expected) << c.x;
    }
}

TEST_F(ShotPathTest, PaintballPassesNoSurfaceAndMarksNoHitClose) {
    game.paintball = true;
    // A slab 1 thick with k 0 would cost an ordinary bullet nothing, so the stop at its entry is
    // due to paintball alone.
    walls.slabs = {{100, 101, 0}};
    SetAmmo(0.0f);
    ShotPath wall = Shot(kChestHeight, shooter);
    wall.Run();
    EXPECT_FLOAT_EQ(wall.position.x, 100.0f);
    EXPECT_EQ(wall.energy, 0.0f);
    walls.slabs.clear();
    // This suspect is 20 units from the start. Ordinary bullets mark hits at 25 units and more as
    // close, so the 0 below comes from paintball.
    ASSERT_NE(Person("BG1", 40, 3, 11), nullptr);
    ShotPath close = Shot(kChestHeight, shooter);
    close.Run();
    ASSERT_EQ(close.recordCount, 1);
    EXPECT_EQ(close.records[0].close, 0);
}

// A solid actor (a door) is passed as a wall is; the slab stands for its faces,
// which the back probe meets. Other looks leave the bullet as it was.
TEST_F(ShotPathTest, ASolidActorTakesTheBulletAsAWallWouldAndNoOtherLookDoes) {
    struct Case {
        uint8_t look;
        float k;
        float energy; // left of 100
        float x;      // where the bullet is then
    };
    // The 4 units cost 4 * 0.05 = 0.2 of the energy in the first row and 4 * 0.6 = 2.4, more than
    // all of it, in the second. The last two rows use the harder value, so a look wrongly taken as
    // solid would show.
    const Case cases[] = {
        {kLookSolid, 0.05f, 80.0f, 106.0f}, // 4 units: through, two beyond the exit
        {kLookSolid, 0.6f, 0.0f, 100.0f},   // the same door of a harder stuff stops it at the entry
        {kLookSkins, 0.6f, 100.0f, 100.0f},
        {0, 0.6f, 100.0f, 100.0f},
    };
    walls.slabs = {{100, 104, 4}};
    actor* thing = dynamic_cast<actor*>(SpawnServer("actor", {{"Origin", "102 40 40"}}));
    ASSERT_NE(thing, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.look));
        SetAmmo(c.k);
        thing->mRender.value = c.look;
        // The shot is never run. It is set down at the door's face with its full 100, so no energy
        // is lost to distance and the numbers are those of the door alone.
        ShotPath shot = Shot(kChestHeight, shooter);
        shot.position = {100, 40 + kChestHeight, kLaneZ};
        TraceResult hit;
        hit.point = shot.position;
        hit.surface2 = 4;
        hit.hitEntity = thing;
        thing->Shot(hit, shot);
        // A loss larger than the energy may leave it below 0, which counts as 0 here.
        EXPECT_NEAR(std::max(shot.energy, 0.0f), c.energy, 0.01f);
        EXPECT_FLOAT_EQ(shot.position.x, c.x);
    }
}
