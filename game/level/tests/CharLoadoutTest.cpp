// Loadouts of the shipped officer body in the test building: guns by the gun
// table, the roster record, the scenario list, and an officer's tactical items.
#include <gtest/gtest.h>

#include "TestWorld.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/characters/GunItem.h"
#include "game/data/GunDataTable.h"
#include "game/entity/GameError.h"

namespace {

// The debug sink is a bare function pointer and cannot carry the fixture, so the target vector is
// reached through this global. It is null outside a running test, and KeepLine then drops the
// line.
std::vector<std::string>* gLines = nullptr;
void KeepLine(const char* line) {
    if (gLines) gLines->emplace_back(line);
}

// Answers the loadout questions from fixed data. The roster answer ignores which character asks
// and copies out record, so a test fills record before it calls TakeRosterLoadout. The scenario
// answer ignores the name in the same way.
class LoadoutQueries : public FakeMissionQueries {
public:
    void GetRosterLoadout(int32_t, RosterLoadout& out) override { out = record; }
    void GetScenarioCharacterLoadout(const char*, int32_t& p, int32_t& pp, int32_t& s, int32_t& sp) override {
        // Guns are passed as table indices, looked up by name at the call, so the tests hold if
        // the table is reordered.
        p = GetGunIndex("m4"), pp = 50, s = GetGunIndex("1911"), sp = 100;
    }
    RosterLoadout record;
};

// Spawns one officer with the fake queries and the line recorder already in place. Tests then call
// the loadout methods directly and compare item indices, where 0 stands for an empty slot.
class CharLoadoutTest : public testworld::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        ASSERT_TRUE(LoadScene());
        // Set before the spawn, so a question asked while the officer is being created already
        // reaches game and not the base fixture's queries.
        SetMissionQueries(&game);
        gLines = &lines;
        SetEntityDebugSink(&KeepLine);
        // Position 2 matters later: the client mask expected for the officer's own items is the
        // bit 1 << 2. The target name turns up in the message about an unusable weapon.
        officer = AsChar(SpawnServer("VSK", {{"TargetName", "lead"}, {"Origin", "64 0 64"}, {"Position", "2"}}));
        ASSERT_NE(officer, nullptr);
    }
    void TearDown() override {
        // The sink is unhooked before its vector is let go. The base queries go back in before the
        // base teardown because game is a member of this fixture and dies with it.
        SetEntityDebugSink(nullptr);
        gLines = nullptr;
        SetMissionQueries(&queries);
        TestWorld::TearDown();
    }
    int32_t Item(const char* name) const { return officer->Inventory().IndexOfItem(name); }
    // Gives null if the item is not a gun, so use it with gun names alone.
    GunItem* Gun(const char* name) const { return dynamic_cast<GunItem*>(officer->Inventory().GetItem(Item(name))); }

    LoadoutQueries game;
    std::vector<std::string> lines;
    Char* officer = nullptr;
};

TEST_F(CharLoadoutTest, SelectWeaponArmsByGunTableIndexAndPercentage) {
    struct Case {
        const char* what;
        const char* primary;
        int32_t primaryPercent;
        const char* secondary;
        int holstered;
        const char* wantPrimary;
        const char* wantSecondary;
        bool takenOut;
    };
    // A percentage of 0 counts as not having the gun: with the m4 at 0 the 1911 moves up to
    // primary and the secondary slot stays 0. The last case passes index 0 as the secondary,
    // meaning none.
    const Case cases[] = {
        {"both, the primary taken out", "m4", 100, "1911", 0, "m4", "1911", true},
        {"a primary at 0 % promotes the secondary", "m4", 0, "1911", 0, "1911", nullptr, true},
        {"holstered: both carried, hands empty", "m4", 100, "1911", 1, "m4", "1911", false},
        {"a gun the body lacks", "ll40", 100, nullptr, 0, nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The officer is shared by the cases, so both slots are emptied first. Without this the
        // ll40 case would still find the m4 and 1911 of the holstered case before it.
        officer->mPrimaryItem.value = officer->mSecondaryItem.value = 0;
        // 77 is a marker: if it is still there after the call, SelectWeapon did not ask for a
        // weapon change.
        officer->mNextItem.value = 77;
        officer->SelectWeapon(GetGunIndex(c.primary), c.primaryPercent, c.secondary ? GetGunIndex(c.secondary) : 0,
                              100, c.holstered);
        EXPECT_EQ(officer->mPrimaryItem.value, c.wantPrimary ? Item(c.wantPrimary) : 0);
        EXPECT_EQ(officer->mSecondaryItem.value, c.wantSecondary ? Item(c.wantSecondary) : 0);
        if (c.takenOut) {
            EXPECT_EQ(officer->mNextItem.value, Item(c.wantPrimary));
        } else {
            EXPECT_EQ(officer->mNextItem.value, 77) << "the next item is left alone";
            EXPECT_EQ(officer->Inventory().mCurrentItem.value, 0) << "nothing in hand";
        }
    }
    // The recorded lines pile up over the four cases, so the message is searched for anywhere
    // among them. It has to match in full, including the officer's target name.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Character lead cannot use selected weapon ll40"), lines.end());
}

TEST_F(CharLoadoutTest, TheRosterRecordArmsAnOfficer) {
    struct Case {
        const char* what;
        int32_t loads[4];
        const char* wantPrimary;
        const char* wantSecondary;
    };
    // The first two loads belong to the primary gun, the last two to the secondary. With {0, 0, 2,
    // 2} the m4 is dropped and the 1911 becomes the primary. With four zeros the 1911 still ends
    // up as primary and must hold ammunition.
    const Case cases[] = {
        {"both guns", {3, 1, 2, 2}, "m4", "1911"},
        {"no primary load: the sidearm as primary", {0, 0, 2, 2}, "1911", nullptr},
        {"no load at all: one of each", {0, 0, 0, 0}, "1911", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        officer->mPrimaryItem.value = officer->mSecondaryItem.value = 0;
        game.record.primaryGun = GetGunIndex("m4");
        game.record.secondaryGun = GetGunIndex("1911");
        std::copy(c.loads, c.loads + 4, game.record.loads);
        game.record.flashbangs = 2;
        game.record.gasGrenades = 1;
        game.record.charges = 0;
        officer->TakeRosterLoadout();
        EXPECT_EQ(officer->mPrimaryItem.value, Item(c.wantPrimary));
        EXPECT_EQ(officer->mSecondaryItem.value, c.wantSecondary ? Item(c.wantSecondary) : 0);
        EXPECT_GT(Gun(c.wantPrimary)->GetTotalPrimary(), 0) << "loaded";
        EXPECT_EQ(officer->mNextItem.value, Item(c.wantPrimary)) << "taken out";
    }
    // The first three counts repeat the record's flashbangs, gasGrenades and charges. The record
    // set up here says nothing of the other four, which get 9999.
    const struct {
        const char* item;
        int32_t count;
    } counts[] = {{"Flashbang", 2}, {"CSGas", 1}, {"Semtex", 0}, {"Handcuffs", 9999},
                  {"Chemlite", 9999}, {"Toolkit", 9999}, {"Optiwand", 9999}};
    for (const auto& c : counts)
        EXPECT_EQ(officer->Inventory().GetItem(Item(c.item))->GetCount(), c.count) << c.item;
    // The mask has one bit per client slot, so slot 2 gives 4. Carried items have their count sent
    // to their owner alone.
    const uint16_t own = 1u << 2, nobody = 1u << kNoClientSlot;
    EXPECT_EQ(officer->Inventory().GetItem(Item("Toolkit"))->mCount.ClientMask(), own);
    EXPECT_EQ(officer->Inventory().GetItem(Item("benelli"))->mCount.ClientMask(), nobody)
        << "an item the officer does not carry goes to no client";
}

// Both guns are missing from the body, so there is no secondary to promote and both slots must
// stay 0.
TEST_F(CharLoadoutTest, ARosterGunTheBodyLacksLeavesTheHandEmpty) {
    game.record.primaryGun = GetGunIndex("ll40");
    game.record.secondaryGun = GetGunIndex("ll40");
    officer->TakeRosterLoadout();
    EXPECT_EQ(officer->mPrimaryItem.value, 0);
    EXPECT_EQ(officer->mSecondaryItem.value, 0);
}

// The loadout a default multiplayer profile takes: the first offered long gun and sidearm of the table.
TEST_F(CharLoadoutTest, TheDefaultProfilesGunsArmAnOfficer) {
    game.record.primaryGun = GetGunIndex("r556");
    game.record.secondaryGun = GetGunIndex("1911");
    // The same loads as in the case with both guns above, so the gun choice is what differs.
    const int32_t loads[4] = {3, 1, 2, 2};
    std::copy(loads, loads + 4, game.record.loads);
    officer->TakeRosterLoadout();
    EXPECT_EQ(officer->mPrimaryItem.value, Item("r556"));
    EXPECT_EQ(officer->mSecondaryItem.value, Item("1911"));
}

// A character of another type gets its guns from GetScenarioCharacterLoadout, while record is left
// unfilled. The m4 comes with 50 per cent there and is still expected as the primary. Indices are
// looked up in the suspect's own inventory, as its body differs from the officer's.
TEST_F(CharLoadoutTest, OthersTakeTheScenarioListsEntry) {
    Char* suspect = AsChar(SpawnServer("BG1", {{"TargetName", "gunman_a"}, {"Origin", "96 0 64"}, {"Type", "3"}}));
    ASSERT_NE(suspect, nullptr);
    suspect->SetupLoadout();
    EXPECT_EQ(suspect->mPrimaryItem.value, suspect->Inventory().IndexOfItem("m4"));
    EXPECT_EQ(suspect->mSecondaryItem.value, suspect->Inventory().IndexOfItem("1911"));
}

} // namespace
