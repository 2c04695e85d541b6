/*
 * Builds small gun texts, loads them into GunDataTable and checks the records, error texts,
 * lookups and picks that come out. GunLine makes one line with chosen words replaced and GunFile
 * wraps lines in a section, so a test states only the words it cares about. The fixture supplies
 * ammunition and sprite definitions before each test, because gun slots and flashlights refer to
 * them by name. Tests of random picks seed the shared generator through GameSrand first, so their
 * results repeat.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "MissionTableSupport.h"
#include "game/data/GunDataTable.h"
#include "game/data/Random.h"
#include "game/data/SpriteDataTable.h"

using namespace tabletest;

namespace {

// Entries are numbered in file order, so nato is ammunition 0 and bean is 1; the slot checks below
// compare against these numbers.
const char kAmmo[] = "AmmoDefs\n{\nnato 1 1 0 0 0 1 1 Nato\nbean 1 1 1 0 0 1 1 Bean bag\n}\n"
                     "AmmoVsBody\n{\n}\nAmmoVsMaterials\n{\n}\n";
// The order sets the sprite numbers the flashlight test expects: none 0, beam 1, flight_corona 2.
const char kSprites[] = "Sprites\n{\nnone x 0 facing 0 0 1 1 1 255 normal\n"
                        "beam beam 0 facing 0 0 1 1 1 255 add\nflight_corona corona 0 corona 0 0 1 1 1 255 add\n}\n";

// A "Guns" line: the words of a plain gun, some replaced (by number, 1 to 25), then the friendly name.
std::string GunLine(std::map<int, std::string> changes = {}, const std::string& friendly = "Test gun") {
    // Element 0 is a dummy that keeps word numbers equal to indices; the joining loop starts at 1
    // and leaves it out.
    std::vector<std::string> words = {"",       "pistol",     "1.5",  "2",   "0.25", "90", "shot", "shot2",   "flash",
                                      "flash2", "(nato,4,2)", "()",   "dry", "15",   "0",  "2.5",  "(1,2,3)", "30",
                                      "0",      "0.5",        "1.25", "2",   "1.5",  "0",  "1",    "1"};
    // The number is used as an index without a check, so it must stay within 1 to 25.
    for (const auto& [n, word] : changes)
        words[static_cast<size_t>(n)] = word;
    std::string line;
    for (size_t i = 1; i < words.size(); ++i)
        line += words[i] + " ";
    return line + friendly + "\n";
}

std::string GunFile(const std::string& lines) {
    return "Guns\n{\n" + lines + "}\n";
}

class GunDataTableTest : public MissionTableTest {
protected:
    void SetUp() override {
        MissionTableTest::SetUp();
        // Ammunition names are resolved while a gun line is read, so this file must be in place
        // before a test loads its guns.
        files->Put("ammodefs.dat", kAmmo);
        files->Put("sprites.dat", kSprites);
    }
};

} // namespace

TEST_F(GunDataTableTest, AGunLineFillsItsRecord) {
    files->Put("strings.dat", "Strings\n{\nplaceholder x\ngun_name Service pistol\n}\n");
    GunDataTable table;
    ExpectQuiet([&] {
        // The second gun gets its own name, and so its own record, and a secondary slot whose
        // fourth part is the delay. Its friendly name starts with $, which makes it a key into
        // strings.dat.
        Load(table, GunFile(GunLine() + GunLine({{1, "rifle"}, {11, "(BEAN,1,3,0.5)"}, {14, "2"}}, "$gun_name")));
    });
    ASSERT_EQ(table.Count(), 2);
    const GunData* pistol = table.GetEntry(0);
    EXPECT_STREQ(pistol->friendlyName.Text(), "Test gun");
    EXPECT_FLOAT_EQ(pistol->value2, 1.5f);
    EXPECT_EQ(pistol->skinIndex, 2);
    EXPECT_FLOAT_EQ(pistol->fireDelay, 0.25f);
    // The file gives degrees and the record holds radians: 90 * pi / 180 = 1.5707963.
    EXPECT_NEAR(pistol->angle, 1.5707963f, 1e-6f);
    EXPECT_STREQ(pistol->shotSound.Text(), "shot");
    EXPECT_STREQ(pistol->secondaryShotSound.Text(), "shot2");
    EXPECT_STREQ(pistol->flashSprite.Text(), "flash");
    EXPECT_STREQ(pistol->secondFlashSprite.Text(), "flash2");
    EXPECT_STREQ(pistol->thirdSound.Text(), "dry");
    EXPECT_EQ(pistol->value13, 15);
    EXPECT_EQ(pistol->kind, 0);
    EXPECT_FLOAT_EQ(pistol->vector[2], 3.0f);
    EXPECT_FLOAT_EQ(pistol->range, 30.0f);
    EXPECT_FLOAT_EQ(pistol->aimPenaltyFactor, 1.25f);
    EXPECT_FLOAT_EQ(pistol->loudnessFactor, 2.0f);
    EXPECT_FLOAT_EQ(pistol->flashSize, 1.5f);
    EXPECT_STREQ(pistol->flashlightText.Text(), "0");
    EXPECT_EQ(pistol->available, 1);
    EXPECT_EQ(pistol->primary.ammo, 0);
    EXPECT_EQ(pistol->primary.countA, 4);
    EXPECT_EQ(pistol->primary.countB, 2);
    EXPECT_FLOAT_EQ(pistol->primary.fireDelay, 0.0f) << "no delay without a comma in the third part";
    EXPECT_EQ(pistol->secondary.ammo, -1) << "\"()\" is an empty secondary slot";

    const GunData* rifle = table.GetEntry(1);
    EXPECT_EQ(rifle->index, 1);
    EXPECT_STREQ(rifle->friendlyName.Text(), "Service pistol");
    EXPECT_EQ(rifle->secondary.ammo, 1) << "the ammunition is found by its name in any case";
    EXPECT_EQ(rifle->secondary.countA, 1);
    EXPECT_EQ(rifle->secondary.countB, 3);
    EXPECT_FLOAT_EQ(rifle->secondary.fireDelay, 0.5f);
}

// The expected text is a fixed prefix plus the reason. The letters a to x make 24 words, one short
// of the 25 needed. An empty "()" is an error for the primary slot, though it is valid for the
// secondary. A vector of two numbers fails without a reason, so that message ends after the two
// spaces.
TEST_F(GunDataTableTest, BadGunLinesNameTheirReason) {
    struct Case {
        const char* what;
        std::string line;
        const char* reason;
    } cases[] = {
        {"24 words", "a b c d e f g h i j k l m n o p q r s t u v w x\n", "Unable to read entry."},
        {"no friendly name", GunLine({}, ""), "Unable to read friendly name."},
        {"skin 4", GunLine({{3, "4"}}), "invalid skin index"},
        {"skin -1", GunLine({{3, "-1"}}), "invalid skin index"},
        {"no vector", GunLine({{16, "(1,2)"}}), ""},
        {"an empty primary", GunLine({{10, "()"}}), "primary ammo must be specified"},
        {"a slot without its bracket", GunLine({{10, "nato,1,1)"}}), "invalid ammo format"},
        {"a slot of two parts", GunLine({{10, "(nato,1)"}}), "invalid ammo format"},
        {"a slot without its end", GunLine({{11, "(nato,1,1"}}), "invalid ammo format"},
        {"an unknown ammunition", GunLine({{11, "(slug,1,1)"}}), "invalid ammo type"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadError<GunDataTable>(GunFile(c.line)), std::string("Error reading gun data, line 3  ") + c.reason)
            << c.what;
    }
    EXPECT_EQ(LoadError<GunDataTable>("Gunz\n"), "Section 'Guns' not found");
}

// Names match in any case, so PISTOL takes over record 0 instead of becoming a third. The index
// stays, so a gun number obtained earlier still leads to the same name.
TEST_F(GunDataTableTest, ARepeatedNameReplacesTheRecordUnderItsIndex) {
    GunDataTable table;
    Load(table, GunFile(GunLine() + GunLine({{1, "rifle"}}) + GunLine({{1, "PISTOL"}, {2, "9"}})));
    ASSERT_EQ(table.Count(), 2);
    EXPECT_FLOAT_EQ(table.GetEntry(0)->value2, 9.0f);
    EXPECT_EQ(table.GetEntry(0)->index, 0);
}

// The flashlight word stays text until ParseFlashlight turns it into fields. A plain 1 switches
// the light on with default sizes 20 and 40 and default sprites. A full group gives three colour
// parts, two sizes, a sprite name and a corona name. A later call on the same gun replaces the
// earlier result.
TEST_F(GunDataTableTest, FlashlightsAreReadOnDemand) {
    GunData gun;
    gun.ParseFlashlight("1");
    EXPECT_EQ(gun.flashlightPresent, 1);
    EXPECT_FLOAT_EQ(gun.flashlightColour[1], 1.0f);
    EXPECT_FLOAT_EQ(gun.flashlightSize1, 20.0f);
    EXPECT_FLOAT_EQ(gun.flashlightSize2, 40.0f);
    EXPECT_EQ(gun.flashlightSprite, 0);
    EXPECT_EQ(gun.flashlightCorona, 2) << "the sprite flight_corona";

    gun.ParseFlashlight("(0.5,0.25,1,10,30,beam,flight_corona)");
    EXPECT_EQ(gun.flashlightPresent, 1);
    EXPECT_FLOAT_EQ(gun.flashlightColour[0], 0.5f);
    EXPECT_FLOAT_EQ(gun.flashlightColour[1], 0.25f);
    EXPECT_FLOAT_EQ(gun.flashlightSize2, 30.0f);
    EXPECT_EQ(gun.flashlightSprite, 1);
    EXPECT_EQ(gun.flashlightCorona, 2);

    for (const char* none : {"0", "()", "(0,1,1)"}) {
        gun.ParseFlashlight(none);
        EXPECT_EQ(gun.flashlightPresent, 0) << none;
    }
    gun.ParseFlashlight("(1)");
    EXPECT_EQ(gun.flashlightPresent, 1) << "a short group reads as the number behind the bracket";
    EXPECT_FLOAT_EQ(gun.flashlightSize1, 20.0f);
}

// Ten primaries can come up: thirteen of guns 0 to 19 have a kind other than 0, and 7, 11 and 19
// of these are unavailable. Gun 20 would qualify by kind and availability but is the last entry.
TEST_F(GunDataTableTest, RandomPicksTakeOnlyAvailableGunsOfTheirKindAndNeverTheLast) {
    std::string lines;
    // Guns 0..19: kinds cycle 0, 1, 2, 0, ...; every third one is not available; the last is a long gun.
    for (int i = 0; i < 20; ++i) {
        // Word 14 is the kind and word 25 the availability; i % 4 == 3 clears the latter for guns
        // 3, 7, 11, 15 and 19.
        lines += GunLine({{1, "gun" + std::to_string(i)}, {14, std::to_string(i % 3)}, {25, i % 4 == 3 ? "0" : "1"}});
    }
    lines += GunLine({{1, "last"}, {14, "1"}});
    GunDataTable table;
    Load(table, GunFile(lines));
    GameSrand(7);
    std::set<int32_t> primaries, sidearms;
    // There must be enough draws to meet all ten primaries, as the size check below demands
    // exactly that number.
    for (int i = 0; i < 400; ++i) {
        primaries.insert(table.PickRandomPrimary(false));
        sidearms.insert(table.PickRandomSidearm(false));
    }
    for (int32_t p : primaries) {
        const GunData* gun = table.GetEntry(p);
        EXPECT_NE(gun->kind, 0) << p;
        EXPECT_TRUE(gun->available) << p;
    }
    for (int32_t s : sidearms) {
        EXPECT_EQ(table.GetEntry(s)->kind, 0) << s;
        EXPECT_TRUE(table.GetEntry(s)->available) << s;
    }
    EXPECT_EQ(primaries.count(20), 0u);
    EXPECT_EQ(primaries.size(), 10u);

    // Guns a and b are sidearms and the only long gun, c, is the last entry, so no candidate is
    // left and the pick falls back to index 0.
    GunDataTable sidearmsOnly;
    Load(sidearmsOnly, GunFile(GunLine({{1, "a"}}) + GunLine({{1, "b"}}) + GunLine({{1, "c"}, {14, "1"}})));
    EXPECT_EQ(sidearmsOnly.PickRandomPrimary(false), 0) << "no long gun but the last";
}

TEST_F(GunDataTableTest, FixedPicksFollowTheirTables) {
    // The table stays empty, which shows that a fixed pick does not depend on loaded guns.
    GunDataTable table;
    for (uint32_t seed = 0; seed < 50; ++seed) {
        // Seeding twice with the same value lets the test draw the number that the pick will draw
        // first. With r = 11, for example, the pick must return 10.
        GameSrand(seed);
        const int32_t r = GameRand() % 20;
        GameSrand(seed);
        const int32_t primary = table.PickRandomPrimary(true);
        const int32_t expected = r >= 7 && r <= 9     ? 9
                                 : r == 10 || r == 11 ? 10
                                 : r == 12            ? 11
                                 : r == 13            ? 12
                                 : r == 14            ? 13
                                 : r == 15 || r == 16 ? 14
                                 : r == 17 || r == 18 ? 15
                                 : r == 19            ? 16
                                                      : 8;
        EXPECT_EQ(primary, expected) << r;
        GameSrand(seed);
        const int32_t s = GameRand() % 9;
        GameSrand(seed);
        // Six of the nine values, 3 to 8, give gun 0.
        EXPECT_EQ(table.PickRandomSidearm(true), s == 0 ? 5 : s == 1 ? 6 : s == 2 ? 7 : 0) << s;
    }
}

// These free functions work on the table read from guns.dat, not on one the test makes. An unknown
// name or an index out of range leads to entry 0, here the pistol, so the caller still gets a
// record.
TEST_F(GunDataTableTest, LookupsByNameAndIndex) {
    files->Put("guns.dat", GunFile(GunLine() + GunLine({{1, "rifle"}, {14, "1"}})));
    ExpectQuiet([&] {
        // Starts at -1 so that a lookup that does not write the index is noticed.
        int32_t index = -1;
        EXPECT_STREQ(GetGunData("RIFLE", &index)->name.Text(), "rifle");
        EXPECT_EQ(index, 1);
        EXPECT_STREQ(GetGunData("none", &index)->name.Text(), "pistol");
        EXPECT_EQ(index, 0);
        EXPECT_EQ(GetGunIndex("rifle"), 1);
        EXPECT_EQ(GetGunIndex("absent"), 0);
        EXPECT_STREQ(GetGunName(1), "rifle");
        EXPECT_STREQ(GetGunName(7), "pistol") << "an index out of range uses entry 0";
        EXPECT_TRUE(IsSecondaryGun(0));
        EXPECT_FALSE(IsSecondaryGun(1));
        EXPECT_TRUE(IsSecondaryGun(-3));
    });
}

TEST_F(GunDataTableTest, GunItemsComeFromTheInstalledFactory) {
    GunDataTable table;
    Load(table, GunFile(GunLine() + GunLine({{1, "odd"}, {14, "3"}})));
    EXPECT_EQ(table.CreateGunItem("pistol"), nullptr) << "no factory installed";
    // The lambda below captures nothing, so what it receives is passed out through statics.
    static int32_t madeKind = -1;
    static GunData* madeRecord = nullptr;
    SetGunItemFactory([](int32_t kind, const char*, GunData* record) -> CharItem* {
        madeKind = kind;
        madeRecord = record;
        // Just a marker that is not null: it points to a GunData, not to a real CharItem, and must
        // not be dereferenced.
        return reinterpret_cast<CharItem*>(record);
    });
    EXPECT_NE(table.CreateGunItem("PISTOL"), nullptr);
    EXPECT_EQ(madeKind, 0);
    EXPECT_EQ(madeRecord, table.GetEntry(0));
    EXPECT_EQ(table.CreateGunItem("odd"), nullptr) << "kind 3 has no item class";
    EXPECT_EQ(table.CreateGunItem("absent"), nullptr);
    // The factory is set outside the table and would outlast this test, so it is taken out again.
    SetGunItemFactory(nullptr);
}
