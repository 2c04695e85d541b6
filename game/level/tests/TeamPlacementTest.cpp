// The start points and the placement pass in the test building: officers by
// role and entry port, one character of each group of equally named starts,
// the spawn keys' defaults, and nothing of the starts left afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "engine/EngineUtils.h"
#include "game/data/GunDataTable.h"
#include "game/entity/GameError.h"
#include "game/level/StartPoints.h"
#include "game/level/TeamPlacement.h"

namespace {

// The debug sink is a plain function without a context argument, so this pointer leads it to the
// list of the running test.
std::vector<std::string>* gLines = nullptr;
void KeepLine(const char* line) {
    // Text that arrives while no test has set its list is dropped.
    if (gLines) gLines->emplace_back(line);
}

// Answers the placement pass from fields that a test sets beforehand: the wanted entry ports, the
// names of the killed, and a fixed pair of guns.
class PlacementQueries : public FakeMissionQueries {
public:
    // The lowest bit picks one of the two ports, so any element number stays inside the array: 0
    // and 2 read the first, 1 and 3 the second.
    int32_t GetEntryPort(int32_t element) override { return ports[element & 1]; }
    // The comparison is exact, upper and lower case included, and the name must not be null.
    bool WasCharacterKilled(const char* name) override { return killed.count(name) != 0; }
    // The career's rifle and sidearm.
    void GetRosterLoadout(int32_t, RosterLoadout& out) override {
        // Resets the whole loadout first, so nothing the caller left in it survives beside the two
        // guns.
        out = RosterLoadout{};
        out.primaryGun = GetGunIndex("m4");
        out.secondaryGun = GetGunIndex("1911");
    }
    int32_t ports[2] = {0, 0};
    std::set<std::string> killed;
};

class TeamPlacementTest : public testworld::TestWorld {
protected:
    // The scene loads first, and then this test's queries and debug sink take over. The list
    // pointer is set before the sink that writes through it.
    void SetUp() override {
        TestWorld::SetUp();
        ASSERT_TRUE(LoadScene());
        // The roster's players, whose model names no skin: the figures' textures stay unloaded.
        game.multiplayer = true;
        for (int p = 0; p < 10; ++p)
            game.roster[p] = "player" + std::to_string(p);
        SetMissionQueries(&game);
        gLines = &lines;
        SetEntityDebugSink(&KeepLine);
    }
    // Undoes SetUp while the members still exist. The sink goes before its list, and the base's
    // own queries are back in place before the base takes the world down.
    void TearDown() override {
        SetEntityDebugSink(nullptr);
        gLines = nullptr;
        SetMissionQueries(&queries);
        TestWorld::TearDown();
    }
    GameEntity* OfficerStart(const char* position, const char* port = "0", const char* origin = "64 0 64") {
        return SpawnServer("vsk_start", {{"Origin", origin}, {"Position", position}, {"EntryPort", port}});
    }
    // Spawns a character start and adds a skin and an origin only where the test gave none, so a
    // test names just the keys it is about. The name goes in front of the others.
    GameEntity* CharacterStart(const char* name, Keys keys = {}) {
        // The keys are captured by reference, so the second question sees the list with the skin
        // already added. Key names are compared exactly.
        auto given = [&keys](const char* key) {
            return std::any_of(keys.begin(), keys.end(), [key](const auto& k) { return k.first == key; });
        };
        if (!given("Skin")) keys.push_back({"Skin", "BG1"});
        if (!given("Origin")) keys.push_back({"Origin", "200 0 200"});
        keys.insert(keys.begin(), {"TargetName", name});
        return SpawnServer("char_start", keys);
    }
    // Runs one placement pass. The pass removes the worldspawn along with the starts, so a second
    // pass in the same test needs a new one. EndTick then lets the removals take effect before a
    // test looks.
    void Collect() {
        GameEntity* world = FindServer("worldspawn");
        if (!world) world = SpawnServer("worldspawn", {}); // the last pass removed the scene's
        ASSERT_NE(world, nullptr);
        CollectCharacterStarts(*world, nullptr);
        server.EndTick();
    }
    // Gathers the characters in the order of the server's entity list, passing over deleted
    // records and other entities. Some tests depend on this order when they take the first one.
    std::vector<Char*> Placed() const {
        std::vector<Char*> out;
        for (int32_t i = 0; i < server.main.Count(); ++i) {
            EntityRecord* r = server.main.At(i);
            if (Char* c = r && !r->deleted ? AsChar(r->entity) : nullptr) out.push_back(c);
        }
        return out;
    }
    // The whole line must match, not just a part of it.
    bool Logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

    PlacementQueries game;
    std::vector<std::string> lines;
};

TEST_F(TeamPlacementTest, APositionAboveZeroServesThatRoleLessSeven) {
    const struct {
        const char* position;
        // Above zero the role is the position less 7: 8 gives 1, 16 gives 9 and 3 gives -4.
        // Position 0 is not reduced and stays 0.
        int32_t role;
    } cases[] = {{"8", 1}, {"0", 0}, {"7", 0}, {"16", 9}, {"3", -4}};
    for (const auto& c : cases) {
        auto* start = dynamic_cast<vsk_start*>(OfficerStart(c.position));
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->mRole.value, c.role) << c.position;
        EXPECT_EQ(start->mFriendlyToVESK.value, 1) << "friendly unless it says otherwise";
    }
}

TEST_F(TeamPlacementTest, AnOfficerTakesTheWantedEntryPortElseTheFirstOfItsRole) {
    // Position 9 is role 2. The two starts differ in entry port and place, so the x coordinate
    // tells which one was used.
    OfficerStart("9", "0", "40 0 40");
    OfficerStart("9", "1", "80 0 80");
    game.ports[0] = 1;
    Collect();
    ASSERT_EQ(Placed().size(), 1u);
    EXPECT_NEAR(Placed()[0]->mPos.value.x, 80.0f, 0.01f);
    EXPECT_EQ(Placed()[0]->mCharRole.value, 2);

    // The first pass used up the starts, so both have to be spawned again.
    OfficerStart("9", "0", "40 0 40");
    OfficerStart("9", "1", "80 0 80");
    // Neither start has port 5. The first one of the role is taken instead, at x = 40 with port 0,
    // and the pass reports the change.
    game.ports[0] = 5;
    // The officer from the first pass has to go, or Placed would count two.
    Placed()[0]->Remove();
    server.EndTick();
    Collect();
    ASSERT_EQ(Placed().size(), 1u);
    EXPECT_NEAR(Placed()[0]->mPos.value.x, 40.0f, 0.01f);
    EXPECT_TRUE(Logged("Entry port 5 not found for role 2 -- using 0"));
    EXPECT_TRUE(Logged("No valid start points found for position 1 -- character not created"));
}

TEST_F(TeamPlacementTest, OneCharacterComesOfEachGroupOfEquallyNamedStarts) {
    // Names are grouped without regard to case, so the three gunmen form one group and give one
    // character, while the worker makes a second group.
    CharacterStart("gunman", {{"Origin", "100 0 100"}});
    CharacterStart("Gunman", {{"Origin", "120 0 100"}});
    CharacterStart("worker", {{"Skin", "MH1"}});
    CharacterStart("gunman", {{"Origin", "140 0 100"}});
    Collect();
    std::set<int> numbers;
    for (Char* c : Placed())
        numbers.insert(StrEqualNoCase(c->GetName(), "worker") ? c->mCharID.value + 100 : c->mCharID.value);
    // The worker's number is raised by 100 to tell the two apart, so 112 is his number 12. The
    // numbers 10 and 12 are ten plus the places, 0 and 2, at which the two names first stand in
    // the list.
    EXPECT_EQ(numbers, (std::set<int>{10, 112})) << "the gunman first, in the list order of his first start";
}

TEST_F(TeamPlacementTest, EachStartOfAGroupIsAboutEquallyLikely) {
    // The classes are unknown, so nothing is made and the debug text names the start drawn.
    std::map<std::string, int> chosen;
    for (int i = 0; i < 3000; ++i) {
        // Seeds spread over the generator's range: the first draws after nearby small seeds are nearly alike.
        game.seed = 1 + i * 7919;
        // The three starts differ only in their unknown class, and the pass puts that class into
        // its message, so the message shows which start was drawn.
        for (const char* skin : {"xa1", "xb1", "xc1"})
            CharacterStart("gunman", {{"Skin", skin}});
        // Removes what spawning the starts may have logged, so that only the pass's own lines are
        // counted.
        lines.clear();
        Collect();
        for (const std::string& line : lines)
            if (line.rfind("Cannot create character", 0) == 0) ++chosen[line];
    }
    // The loop below sees only the starts that were drawn at least once, so a start that never
    // came up has to be caught here.
    ASSERT_EQ(chosen.size(), 3u);
    // 3000 draws over three starts should give 1000 each. The usual spread is about 26, so a
    // margin of 120 leaves ample room for chance and still shows a lopsided draw.
    for (const auto& [line, n] : chosen)
        EXPECT_NEAR(n, 1000, 120) << line;
}

TEST_F(TeamPlacementTest, OneSeedGivesOnePlacement) {
    std::vector<float> xs;
    for (int run = 0; run < 2; ++run) {
        // The seed is set again for each run, because both passes must begin from the same point.
        // With four starts, two unrelated draws would agree only one time in four.
        game.seed = 77;
        for (const char* x : {"100 0 100", "120 0 100", "140 0 100", "160 0 100"})
            CharacterStart("gunman", {{"Origin", x}});
        Collect();
        ASSERT_EQ(Placed().size(), 1u);
        xs.push_back(Placed()[0]->mPos.value.x);
        Placed()[0]->Remove();
        server.EndTick();
    }
    // Both values come from the same kind of key text by the same path, so they are compared
    // exactly.
    EXPECT_EQ(xs[0], xs[1]);
}

TEST_F(TeamPlacementTest, CharacterStartKeysFallBackToTheirDefaults) {
    // 126 sets the six bits from 2 to 64, which excludes all six random modes, and the mode falls
    // back to 0.
    auto* noMode = dynamic_cast<char_start*>(CharacterStart("a", {{"spawnflags", "126"}}));
    ASSERT_NE(noMode, nullptr);
    EXPECT_EQ(noMode->mStartMode.value, 0) << "every random mode excluded";
    EXPECT_TRUE(Logged("a: startmode not found, using random"));
    EXPECT_TRUE(Logged("a : random start mode selected, but all modes excluded"));
    // 62 sets the bits from 2 to 32 and leaves out 64, so mode 5 is the only one that can be drawn
    // and the result does not depend on chance.
    auto* drawn = dynamic_cast<char_start*>(CharacterStart("b", {{"spawnflags", "62"}}));
    EXPECT_EQ(drawn->mStartMode.value, 5) << "the one mode left";
    // An ammunition percentage of 0 counts as not given and becomes 100. A start mode written in
    // the keys is taken without a draw.
    auto* ammo = dynamic_cast<char_start*>(CharacterStart("c", {{"AmmoPercent", "0"}, {"StartMode", "2"}}));
    EXPECT_EQ(ammo->mAmmoPercent1.value, 100);
    EXPECT_EQ(ammo->mAmmoPercent2.value, 100);
    EXPECT_EQ(ammo->mHealth.value, 100);
    EXPECT_EQ(ammo->mStartMode.value, 2);
}

TEST_F(TeamPlacementTest, HealthSkinAndTypeDecideCollisionAndWeapons) {
    struct Case {
        const char* skin;
        const char* health;
        const char* type;
        int collide;
        bool armed;
    };
    // Health 15 and 16 stand on either side of the limit: at 15 the character neither collides nor
    // carries a weapon, at 16 he does both. The KID row has full health and still gets neither.
    const Case cases[] = {
        {"BG1", "100", "3", 1, true}, {"KID", "100", "2", 0, false}, {"BG1", "15", "3", 0, false},
        {"BG1", "16", "3", 1, true},  {"BG1", "10", "3", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.skin) + " health " + c.health);
        // Every row asks for a weapon, so an unarmed character is the result of the rule and not
        // of a missing key.
        CharacterStart("someone", {{"Skin", c.skin}, {"Health", c.health}, {"Type", c.type}, {"weapon", "5"},
                                   {"StartMode", "0"}});
        Collect();
        ASSERT_EQ(Placed().size(), 1u);
        Char* placed = Placed()[0];
        EXPECT_EQ(placed->mCollideWorld.value, c.collide);
        EXPECT_EQ(placed->mCollideActors.value, c.collide);
        // A primary item of 0 means that no weapon was given.
        EXPECT_EQ(placed->mPrimaryItem.value != 0, c.armed);
        placed->Remove();
        server.EndTick();
    }
}

// A start's own aggression key: used as written, beyond the character table's 0..10.
TEST_F(TeamPlacementTest, AStartsAggressionKeyOverridesTheTableAsWritten) {
    // Places one character and returns his aggression, then removes him so that the next call
    // starts empty. A null value leaves the key out altogether.
    auto placedAggression = [this](const char* value) -> int32_t {
        Keys keys = {{"Type", "3"}, {"StartMode", "0"}};
        if (value) keys.push_back({"aggression", value});
        CharacterStart("gunman_a", keys);
        Collect();
        // An ASSERT cannot be used in a function that returns a value, so the check is followed by
        // an early return of -1.
        EXPECT_EQ(Placed().size(), 1u);
        if (Placed().size() != 1u) return -1;
        Char* placed = Placed()[0];
        const int32_t aggression = placed->mAIAggression.value;
        placed->Remove();
        server.EndTick();
        return aggression;
    };
    // The value without a key serves as the reference, so the test does not depend on what the
    // table holds for this character.
    const int32_t fromTable = placedAggression(nullptr);
    EXPECT_EQ(placedAggression("11"), 11);
    // 0 is a real value and replaces the table's. Only below 0 does the key count as absent.
    EXPECT_EQ(placedAggression("0"), 0);
    EXPECT_EQ(placedAggression("-3"), fromTable) << "a negative key is no key";
}

TEST_F(TeamPlacementTest, AKilledCharacterAndAnUnknownClassPlaceNobody) {
    game.killed = {"ghost"};
    CharacterStart("ghost", {{"spawnflags", "1"}});
    CharacterStart("alien", {{"Skin", "zzz"}});
    CharacterStart("late", {});
    Collect();
    ASSERT_EQ(Placed().size(), 1u);
    // The ghost is left out before numbers are given. The alien takes 10 although nothing is made
    // for it, so the next character gets 11.
    EXPECT_EQ(Placed()[0]->mCharID.value, 11) << "the unknown class still used a number";
    EXPECT_TRUE(Logged("Character 'ghost' was killed in previous mission -- excluding"));
    EXPECT_TRUE(Logged("Cannot create character -- unknown class 'zzz'"));
}

TEST_F(TeamPlacementTest, CharacterNumbersStopBelowTheNoneValue) {
    // Each start whose class is unknown still takes a number: 10 to 254.
    for (int i = 0; i < 245; ++i)
        CharacterStart(("p" + std::to_string(i)).c_str(), {{"Skin", "zzz"}});
    // The 245 starts above use up 10 to 254. This one has a known class, so only the lack of a
    // number can keep it from being placed.
    CharacterStart("last", {});
    Collect();
    EXPECT_TRUE(Placed().empty()) << "number 255 would be read as none, and wrap onto a player's slot after it";
    EXPECT_TRUE(Logged("Character 'last' left out: no character number is left"));
}

TEST_F(TeamPlacementTest, AThousandStartsOfOneNameAreFatal) {
    for (int i = 0; i < 1000; ++i)
        CharacterStart("crowd", {{"StartMode", "0"}});
    GameEntity* world = FindServer("worldspawn");
    // The pass is called directly and not through Collect, since it must end in the fatal error
    // that FatalTextOf catches.
    EXPECT_EQ(FatalTextOf([&] { CollectCharacterStarts(*world, nullptr); }),
              "Server entity 'worldspawn': Maximum of 1000 character starts exceeded");
}

TEST_F(TeamPlacementTest, NoStartAndNoLevelEntityRemain) {
    // Position 7 gives role 0, the one for which the test's port and loadout are asked.
    OfficerStart("7");
    CharacterStart("gunman");
    Collect();
    for (const char* cls : {"vsk_start", "char_start", "worldspawn"})
        EXPECT_EQ(FindServer(cls), nullptr) << cls;
    ASSERT_EQ(Placed().size(), 2u);
    // The officers are placed before the other characters, so the officer comes first in the list.
    Char* officer = Placed()[0];
    EXPECT_STREQ(officer->GetClassName(), "VSK");
    EXPECT_EQ(officer->mCharType.value, 1);
    EXPECT_EQ(officer->mAimType.value, 1);
    EXPECT_EQ(officer->Inventory().FindItem("Toolkit")->GetCount(), kUnlimitedItemCount);
    // The two guns are those that GetRosterLoadout gave, found again in the officer's inventory by
    // name.
    EXPECT_EQ(officer->mPrimaryItem.value, officer->Inventory().IndexOfItem("m4"));
    EXPECT_EQ(officer->mSecondaryItem.value, officer->Inventory().IndexOfItem("1911"));
}

} // namespace
