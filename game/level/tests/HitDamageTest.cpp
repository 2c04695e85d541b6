// What a bullet does to the character it reaches: location, armour, range,
// cheats, difficulty and game type, then wounded, downed or killed, and
// whether it goes on through the body.
#include <string>

#include "ShotTestSupport.h"
#include "game/data/ArmorDataTable.h"

using namespace shottest;

namespace {

// Feeds hits straight into ApplyHitDamage and checks what is left of the victim's health and
// skill, the shooter's health and the shot's energy. Most of it runs through a table of cases:
// Apply builds victim, shooter, armour, ammunition and game settings from a case, makes the shot
// and its trace result by hand, and returns the victim's health. The test of rounds passing
// through a body uses a real trace instead, and the location codes are checked without a world. A
// code is a 24-bit colour-like number in which 0 is a valid place, the abdomen.
constexpr uint32_t kHead = 0x000040, kChest = 0x0000C0, kAbdomen = 0x000000, kRightElbow = 0x008080;

// None hands the shot a null shooter. Computer and Player both hand it the same officer and differ
// in mIsClientControlled.
enum class Shooter { None, Computer, Player };

// The cases name their fields, so they must keep the declaration order, and whatever a case leaves
// out takes the default given here.
struct Case {
    const char* what;
    const char* body;
    uint8_t type;
    uint16_t health;
    uint32_t location;
    // Units between the shot's origin and the victim; it sets both the origin and the squared
    // distance in the trace result.
    float distance;
    float armour = 0.0f;
    // Percent of the armour's protection that the round ignores: 0.5 with 40 leaves 0.5 x 0.6 =
    // 0.3.
    float piercing = 0.0f;
    int32_t gameType = 0;
    uint32_t cheats = 0;
    int32_t difficulty = 0;
    bool paintball = false;
    Shooter shooter = Shooter::Computer;
    uint16_t shooterHealth = 100;
    uint8_t state = 0;            // the victim's condition
    bool threat = false;          // the victim has just threatened someone
    bool lifeSupport = false;
    int expectHealth = 0;
    // -1 means the shooter's health is not checked.
    int expectShooterHealth = -1;
};

class HitDamageTest : public ShotWorld {
protected:
    // The hit as the shot path hands it over: distance units along +x from the origin.
    int Apply(const Case& c, Char*& victim, Char*& firer, ShotPath*& out) {
        victim = Person(c.body, 400, c.type, 20);
        firer = Person("VSK", 0, 1, 1, "firer");
        if (!victim || !firer) return -1;
        firer->mHealth.value = c.shooterHealth;
        firer->mIsClientControlled.value = c.shooter == Shooter::Player;
        victim->mHealth.value = c.health;
        victim->mState.value = c.state;
        // A threat made at this very moment counts as active; -1000 puts the last one far in the
        // past.
        victim->mLastThreatTime.value = c.threat ? TheEntityApp().GameTime() : -1000.0f;
        // Skill and its maximum start equal, so a loss shows in both.
        victim->mSkill.value = victim->mMaxSkill.value = 50;
        // Protection is kept by body region: slot 0 for the head, 6 for the elbow, 2 for the torso
        // codes used here. The fixture's armour lives on between cases, but the slot a case hits
        // is written afresh.
        armour.protection[c.location == kHead ? 0 : c.location == kRightElbow ? 6 : 2] = c.armour;
        victim->armorEntry = &armour;
        SetAmmo(0.05f, 1.5f, c.piercing);
        game.gameType = c.gameType;
        game.cheats = c.cheats;
        game.difficulty = c.difficulty;
        game.paintball = c.paintball;
        game.lifeSupport = c.lifeSupport;
        // The origin lies the case's distance before x = 400 and the shot flies along +x, so range
        // falloff is worked out from the case's own number.
        shot = std::make_unique<ShotPath>(GVector{400 - c.distance, 94, kLaneZ}, GVector{1, 0, 0}, 100.0f,
                                          static_cast<uint32_t>(ammoType), 2, nullptr, 0,
                                          c.shooter == Shooter::None ? nullptr : firer, 0);
        shot->position = {400, 94, kLaneZ};
        TraceResult hit;
        hit.point = shot->position;
        // The trace result carries the distance squared: 1000 units become 1000000.
        hit.distance = c.distance * c.distance;
        hit.part = c.location;
        hit.hitEntity = victim;
        ApplyHitDamage(*shot, hit, *victim);
        out = shot.get();
        return victim->mHealth.value;
    }
    ArmorData armour;
    std::unique_ptr<ShotPath> shot;
};

} // namespace

TEST_F(HitDamageTest, HealthFollowsLocationArmourRangeAndTheGame) {
    // 1000 units away: D = (1 - 1000 / 7200) x 100 = 86.1; the head takes 120 % of it.
    // clang-format off
    const Case cases[] = {
        {.what = "a head hit far away kills", .body = "BG1", .type = 3, .health = 100, .location = kHead, .distance = 1000, .expectHealth = 0},
        {.what = "an arm hit to 0 by a computer downs at 1", .body = "BG1", .type = 3, .health = 50, .location = kRightElbow, .distance = 1000, .expectHealth = 1},
        {.what = "an officer is never killed", .body = "VSK", .type = 1, .health = 50, .location = kHead, .distance = 1000, .difficulty = 1, .expectHealth = 1},
        {.what = "armour 0.5 less 40 % piercing leaves 0.3", .body = "BG1", .type = 3, .health = 100, .location = kRightElbow, .distance = 100, .armour = 0.5f,
         .piercing = 40, .expectHealth = 30},
        {.what = "full armour", .body = "BG1", .type = 3, .health = 100, .location = kRightElbow, .distance = 100, .armour = 1.0f, .expectHealth = 100},
        {.what = "the vital abdomen kills", .body = "BG1", .type = 3, .health = 30, .location = kAbdomen, .distance = 1000, .expectHealth = 0},
        {.what = "an unknown code is a plain abdomen hit", .body = "BG1", .type = 3, .health = 30, .location = 0x123456, .distance = 1000, .expectHealth = 1},
        {.what = "close range multiplies", .body = "BG1", .type = 3, .health = 200, .location = kRightElbow, .distance = 30, .expectHealth = 50},
        {.what = "paintball has no close range, no armour and no kills", .body = "BG1", .type = 3, .health = 100, .location = kHead, .distance = 30, .armour = 0.9f,
         .paintball = true, .expectHealth = 1},
        {.what = "deathmatch kills at 15 or less", .body = "BG1", .type = 3, .health = 100, .location = kRightElbow, .distance = 1000, .gameType = 1, .expectHealth = 0},
        {.what = "cheat 0x400 quarters", .body = "BG1", .type = 3, .health = 100, .location = kRightElbow, .distance = 100, .cheats = 0x400, .expectHealth = 75},
        {.what = "cheat 0x100 quarters suspects", .body = "BG1", .type = 3, .health = 100, .location = kRightElbow, .distance = 100, .cheats = 0x100, .expectHealth = 75},
        {.what = "cheat 0x100 spares no hostage", .body = "BG1", .type = 4, .health = 100, .location = kRightElbow, .distance = 100, .cheats = 0x100, .expectHealth = 1},
        {.what = "cheat 1 makes officers untouchable", .body = "VSK", .type = 1, .health = 100, .location = kHead, .distance = 100, .cheats = 1, .expectHealth = 100},
        {.what = "cheat 0x800 spares officers numbered 10 or more", .body = "VSK", .type = 1, .health = 100, .location = kRightElbow, .distance = 100, .cheats = 0x800,
         .difficulty = 1, .expectHealth = 100},
        {.what = "easy spares an unfriendly officer nothing", .body = "VSK", .type = 1, .health = 100, .location = kRightElbow, .distance = 100, .expectHealth = 1},
        {.what = "hard halves for an unfriendly officer", .body = "VSK", .type = 1, .health = 100, .location = kRightElbow, .distance = 100, .difficulty = 2,
         .expectHealth = 50},
        {.what = "last man standing: a hostage hit costs the shooter a fifth", .body = "BG1", .type = 4, .health = 100, .location = kRightElbow, .distance = 100,
         .armour = 0.5f, .gameType = 3, .shooter = Shooter::Player, .expectHealth = 50, .expectShooterHealth = 90},
        {.what = "never below 16 by it", .body = "BG1", .type = 4, .health = 100, .location = kRightElbow, .distance = 100, .armour = 0.5f, .gameType = 3,
         .shooter = Shooter::Player, .shooterHealth = 20, .expectHealth = 50, .expectShooterHealth = 16},
        {.what = "last man standing: a complying suspect counts as unarmed", .body = "BG1", .type = 3, .health = 100, .location = kRightElbow,
         .distance = 100, .armour = 0.5f, .gameType = 3, .shooter = Shooter::Player, .shooterHealth = 50, .state = 1, .lifeSupport = true,
         .expectHealth = 50, .expectShooterHealth = 40},
        {.what = "an active threat is an enemy whatever its condition", .body = "BG1", .type = 3, .health = 100, .location = kRightElbow,
         .distance = 100, .armour = 0.5f, .gameType = 3, .shooter = Shooter::Player, .shooterHealth = 50, .state = 1, .threat = true,
         .lifeSupport = true, .expectHealth = 50, .expectShooterHealth = 60},
        {.what = "a computer shooter pays nothing", .body = "BG1", .type = 4, .health = 100, .location = kRightElbow, .distance = 100, .armour = 0.5f, .gameType = 3,
         .expectHealth = 50, .expectShooterHealth = 100},
        {.what = "no shooter at all", .body = "BG1", .type = 3, .health = 50, .location = kRightElbow, .distance = 1000, .shooter = Shooter::None, .expectHealth = 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        Char *victim = nullptr, *firer = nullptr;
        ShotPath* s = nullptr;
        EXPECT_EQ(Apply(c, victim, firer, s), c.expectHealth) << c.what;
        // The shooter is still there after a case without one, as Apply makes him anyway, but such
        // a case leaves this check off.
        if (c.expectShooterHealth >= 0 && firer) {
            EXPECT_EQ(firer->mHealth.value, c.expectShooterHealth) << c.what;
        }
        // The next case places its people at the same spots under the same numbers, so both must
        // be gone first.
        if (victim) victim->Remove();
        if (firer) firer->Remove();
    }
}

TEST_F(HitDamageTest, SkillFallsByItsOwnShareExceptInPaintball) {
    Char *victim = nullptr, *firer = nullptr;
    ShotPath* s = nullptr;
    // The expected health is filled in but not compared here; the skill is what counts.
    Case c{.what = "",
           .body = "BG1",
           .type = 3,
           .health = 100,
           .location = kRightElbow,
           .distance = 100,
           .expectHealth = 0};
    Apply(c, victim, firer, s);
    ASSERT_NE(victim, nullptr);
    // The hit costs about 10 points, so 50 becomes 40 in both the skill and its maximum.
    EXPECT_EQ(victim->mSkill.value, 40) << "10 % of 100";
    EXPECT_EQ(victim->mMaxSkill.value, 40);
    c.paintball = true;
    // Apply sets skill back to 50 on a new victim, so finding 50 afterwards means the paintball
    // hit took nothing.
    Apply(c, victim, firer, s);
    EXPECT_EQ(victim->mSkill.value, 50);
}

TEST_F(HitDamageTest, AThinBodyPassesACloseRoundUnlessOfficerOrTactical) {
    struct Pass {
        const char* body;
        uint8_t type;
        float distance;
        bool passes;
    };
    // The first row is the reference; each of the others changes one thing, body, officer or
    // range, and the round stops.
    const Pass cases[] = {{"BG1", 3, 30, true}, {"TAC", 3, 30, false}, {"VSK", 1, 30, false}, {"BG1", 3, 80, false}};
    for (const Pass& p : cases) {
        Char* victim = Person(p.body, 100, p.type, 21);
        ASSERT_NE(victim, nullptr) << p.body;
        // Without an armour entry the outcome rests on body, type and distance.
        victim->armorEntry = nullptr;
        victim->mHealth.value = 100;
        // The probe starts 10 units further back than the case's distance, so the trace begins
        // clear of the body; the origin is moved to its exact place afterwards.
        ShotPath probe({100 - p.distance - 10, 40 + kChestHeight, kLaneZ}, {1, 0, 0}, 100.0f,
                       static_cast<uint32_t>(ammoType), 2, nullptr, 0, nullptr, 0);
        TraceResult hit;
        // 200 units reach beyond the body at x = 100 in all cases: from 60 to 260 for a distance
        // of 30, from 10 to 210 for 80.
        GVector end{probe.origin.x + 200, probe.origin.y, probe.origin.z};
        Trace(hit, probe.origin, end, nullptr, kShotFlightTraceFlags, 0);
        ASSERT_EQ(hit.hitEntity, victim) << p.body;
        // The shot's origin at the given distance from the point it reached.
        probe.origin = {hit.point.x - p.distance, hit.point.y, hit.point.z};
        probe.position = hit.point;
        ApplyHitDamage(probe, hit, *victim);
        // Energy left above zero means the round flies on; a stopped round has none.
        EXPECT_EQ(probe.energy > 0, p.passes) << p.body << " at " << p.distance;
        // A body left standing at x = 100 would be in the way of the next case's trace.
        victim->Remove();
    }
}

// Codes must match exactly: 0x000041, one off the head, is unknown. An unknown code shares index
// 15 with the abdomen but has an empty name and is not vital, which is why the same wound kills at
// 0x000000 and downs at 0x123456 in the health table.
TEST(HitLocationTest, EveryCodeFindsItsLocationAndOthersCountAsAbdomen) {
    // Hides the larger Case of the damage tests inside this function.
    struct Case {
        uint32_t code;
        int32_t index;
        const char* name;
        bool vital;
    };
    const Case cases[] = {
        {0x000040, 12, "head", true},
        {0x000080, 13, "neck", true},
        {0x0000C0, 14, "chest", true},
        {0x000000, 15, "abdomen", true},
        {0x0000F8, 15, "abdomen", true},
        {0xF80000, 16, "pelvis", true},
        {0x004040, 17, "r shoulder", false},
        {0x008080, 18, "r elbow", false},
        {0x00C0C0, 19, "r forearm", false},
        {0x00F8F8, 20, "r hand", false},
        {0x404000, 21, "l shoulder", false},
        {0x808000, 22, "l elbow", false},
        {0xC0C000, 23, "l forearm", false},
        {0xF8F800, 24, "l hand", false},
        {0x400040, 25, "r thigh", false},
        {0x800080, 26, "r knee", false},
        {0xC000C0, 27, "r shin", false},
        {0xF800F8, 28, "r foot", false},
        {0x004000, 29, "l thigh", false},
        {0x008000, 30, "l knee", false},
        {0x00C000, 31, "l shin", false},
        {0x00F800, 32, "l foot", false},
        // Only the low 24 bits name the place.
        {0x7F000040, 12, "head", true},
        {0x000041, 15, "", false},
        {0xFFFFFF, 15, "", false},
    };
    for (const Case& c : cases) {
        // A plain lookup that needs no fixture, level or character.
        const HitLocation location = FindHitLocation(c.code);
        EXPECT_EQ(location.index, c.index) << std::hex << c.code;
        EXPECT_STREQ(location.name, c.name) << std::hex << c.code;
        EXPECT_EQ(location.vital, c.vital) << std::hex << c.code;
    }
}
