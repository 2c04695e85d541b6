// The three ways guns keep their rounds: magazines, shells and the sidearm's holster.
#include <gtest/gtest.h>

#include "CharacterTestSupport.h"
#include "game/characters/GunAmmoModels.h"
#include "game/data/GunDataTable.h"

namespace {

// Loads of the table: first count, second count (magazines and rounds per
// magazine, or capacity and rounds carried).
GunData MakeGun(int32_t kind, int32_t first, int32_t second, int32_t secondFirst = 0, int32_t secondSecond = 0) {
    GunData gun;
    // The tests use kind 1 for magazine guns, 2 for shell guns and 0 for the sidearm.
    gun.kind = kind;
    gun.index = 0;
    gun.primary = {0, first, second, 0.0f};
    // One value other than zero is enough to give the gun a second load; otherwise the slot keeps
    // its default and the gun has only the first.
    if (secondFirst || secondSecond)
        gun.secondary = {1, secondFirst, secondSecond, 0.0f};
    else
        gun.secondary = AmmoSlot();
    return gun;
}

class GunAmmoModelsTest : public CharacterTest {
protected:
    // Gathers the rounds of a load in magazine order, so that a test can compare all the magazines
    // at once and see which one changed.
    static std::vector<int32_t> Magazines(const MagazineGun& gun, int32_t load) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < gun.MagazineCount(load); ++i)
            out.push_back(gun.MagazineRounds(load, i));
        return out;
    }
    // As a character gets its guns: every gun emptied at spawn, then the loadout's percentage.
    static void Load(GunItem& gun, int32_t percent) {
        gun.SetCount(0);
        gun.SetCount(percent);
    }
    // May be asked for more shots than there are rounds, which is how the tests reach the empty
    // gun.
    static void Fire(GunItem& gun, int shots) {
        for (int i = 0; i < shots; ++i)
            gun.ConsumeRound();
    }
};

} // namespace

TEST_F(GunAmmoModelsTest, APercentageFillsTheMagazinesFrontToBack) {
    GunData data = MakeGun(1, 3, 30);
    MagazineGun gun("m4", &data);
    // Half of 3 x 30 is 45: the first magazine takes 30, the second the remaining 15 and the third
    // nothing. GetCount tells only the magazine in the gun, GetTotalPrimary all of them.
    gun.SetCount(50);
    EXPECT_EQ(Magazines(gun, 0), (std::vector<int32_t>{30, 15, 0}));
    EXPECT_EQ(gun.GetCount(), 30);
    EXPECT_EQ(gun.GetTotalPrimary(), 45);
    EXPECT_EQ(gun.mUsingPrimary.value, 1);
    EXPECT_EQ(gun.IsDropped(), 0) << "rounds make the gun available";
}

TEST_F(GunAmmoModelsTest, SpawnCountsKeepAtMostTenMagazines) {
    // The table asks for 14 magazines, more than a spawn keeps, so the count must come down to
    // kSpawnMagazines even though no rounds are loaded.
    GunData data = MakeGun(1, 14, 30);
    MagazineGun gun("m4", &data);
    gun.SetCount(0);
    EXPECT_EQ(gun.MagazineCount(0), kSpawnMagazines);
    EXPECT_EQ(gun.GetTotalPrimary(), 0);
    EXPECT_EQ(gun.IsDropped(), 1) << "an empty gun stays unavailable";
}

TEST_F(GunAmmoModelsTest, AReloadTakesTheFullestMagazineAndLeavesTheOldOneItsRounds) {
    GunData data = MakeGun(1, 3, 30);
    MagazineGun gun("m4", &data);
    gun.SetCount(50);
    // The magazines start as 30, 15 and 0. Ten shots leave 20, still more than 15, so a reload
    // would gain nothing; six more leave 14, and now the second magazine is the better one.
    Fire(gun, 10);
    EXPECT_EQ(gun.GetCount(), 20);
    EXPECT_EQ(gun.CanReload(), 0) << "the magazine in the gun is still the fullest";
    Fire(gun, 6);
    EXPECT_EQ(gun.CanReload(), 1);
    // The reload moves the index to the second magazine and leaves the 14 rounds in the first,
    // where a later reload can find them.
    gun.ReloadDone();
    EXPECT_EQ(gun.mCurrentMagazine.value, 1);
    EXPECT_EQ(gun.GetCount(), 15);
    EXPECT_EQ(Magazines(gun, 0), (std::vector<int32_t>{14, 15, 0}));
    EXPECT_EQ(gun.GetReloadAmount(0), 15);
}

TEST_F(GunAmmoModelsTest, ALoadWithoutRoundsStartsTheGunOnItsSecondLoad) {
    // The first load has no magazines and the second has two of five rounds, so the gun must start
    // on the second and also aim its next reload there.
    GunData data = MakeGun(1, 0, 30, 2, 5);
    MagazineGun gun("launcher", &data);
    gun.SetCount(100);
    EXPECT_EQ(gun.mUsingPrimary.value, 0);
    EXPECT_EQ(gun.mReloadPrimary.value, 0);
    EXPECT_EQ(gun.GetCount(), 5);
    EXPECT_EQ(Magazines(gun, 1), (std::vector<int32_t>{5, 5}));
}

TEST_F(GunAmmoModelsTest, SwitchingLoadsIsAReloadOfTheOtherLoad) {
    GunData data = MakeGun(1, 2, 30, 2, 5);
    MagazineGun gun("m4", &data);
    // For a magazine gun the two numbers count magazines of each load, so this is 2 x 30 and 2 x 5
    // rounds.
    gun.SetMagazines(2, 2);
    EXPECT_EQ(gun.GetCount(), 30);
    // Zero picks the second load for the next reload only; the gun goes on using the first until
    // ReloadDone.
    gun.SetReloadAmmoKind(0);
    EXPECT_EQ(gun.CanReload(), 1) << "the other load has rounds";
    gun.ReloadDone();
    EXPECT_EQ(gun.mUsingPrimary.value, 0);
    EXPECT_EQ(gun.GetCount(), 5);
    EXPECT_EQ(gun.GetTotalPrimary(), 60) << "the primary magazines keep their rounds";
}

TEST_F(GunAmmoModelsTest, LoadingWithEveryMagazineEmptyKeepsTheMagazineAndHoldsNothing) {
    GunData data = MakeGun(1, 3, 30);
    MagazineGun gun("m4", &data);
    gun.SetCount(100);
    // The last magazine is chosen so that a silent fall back to index 0 would show.
    gun.mCurrentMagazine.value = 2;
    for (int32_t i = 0; i < 3; ++i)
        gun.mPrimaryMagazines[i].value = 0;
    gun.LoadPrimary();
    EXPECT_EQ(gun.mCurrentMagazine.value, 2);
    EXPECT_EQ(gun.GetCount(), 0);
    EXPECT_EQ(gun.CanReload(), 0);
}

TEST_F(GunAmmoModelsTest, TheUnlimitedRoundsCheatConsumesNothing) {
    GunData magazineData = MakeGun(1, 3, 30);
    GunData shellData = MakeGun(2, 8, 40);
    MagazineGun magazine("m4", &magazineData);
    ShellGun shells("benelli", &shellData);
    magazine.SetCount(100);
    Load(shells, 100);
    // The flag is looked up at the moment of each shot, so guns that are already loaded obey it,
    // and clearing it brings the normal counting back: 30 - 3 = 27 and 8 - 3 = 5.
    queries.cheats = 0x10;
    Fire(magazine, 3);
    Fire(shells, 3);
    EXPECT_EQ(magazine.GetCount(), 30);
    EXPECT_EQ(shells.GetCount(), 8);
    queries.cheats = 0;
    Fire(magazine, 3);
    Fire(shells, 3);
    EXPECT_EQ(magazine.GetCount(), 27);
    EXPECT_EQ(shells.GetCount(), 5);
}

TEST_F(GunAmmoModelsTest, AnEmptyMagazineOrGunLosesNoMoreRounds) {
    GunData magazineData = MakeGun(1, 1, 2);
    GunData shellData = MakeGun(2, 2, 2);
    MagazineGun magazine("m4", &magazineData);
    ShellGun shells("benelli", &shellData);
    magazine.SetCount(100);
    Load(shells, 100);
    // Five shots at two rounds: the last three find nothing and must leave the count at 0 instead
    // of going below it.
    Fire(magazine, 5);
    Fire(shells, 5);
    EXPECT_EQ(magazine.GetCount(), 0);
    EXPECT_EQ(magazine.MagazineRounds(0, 0), 0);
    EXPECT_EQ(shells.InGun(0), 0);
}

TEST_F(GunAmmoModelsTest, AShellGunSplitsItsRoundsBetweenGunAndPocket) {
    GunData data = MakeGun(2, 8, 40);
    ShellGun gun("benelli", &data);
    // For shells the percentage applies to the gun's capacity: half of 8 goes into the gun and the
    // other 36 of the 40 into the pocket. A reload only moves rounds between the two, so the total
    // stays 40.
    Load(gun, 50);
    EXPECT_EQ(gun.InGun(0), 4);
    EXPECT_EQ(gun.InPocket(0), 36);
    EXPECT_EQ(gun.GetCount(), 4);
    EXPECT_EQ(gun.CanReload(), 1);
    gun.ReloadDone();
    EXPECT_EQ(gun.InGun(0), 8) << "the four go back to the pocket and eight come out";
    EXPECT_EQ(gun.InPocket(0), 32);
    EXPECT_EQ(gun.GetCount(), 8);
    EXPECT_EQ(gun.CanReload(), 0) << "a full gun does not reload";
    EXPECT_EQ(gun.GetTotalPrimary(), 40);
}

TEST_F(GunAmmoModelsTest, ShellTotalsWithoutPrimaryRoundsUseTheSecondLoad) {
    GunData data = MakeGun(2, 8, 40, 5, 16);
    ShellGun gun("benelli", &data);
    // For a shell gun the numbers are rounds, not magazines. The 12 rounds of the second load fill
    // the gun with its capacity of 5 and leave 7 in the pocket.
    gun.SetMagazines(0, 12);
    EXPECT_EQ(gun.mUsingPrimary.value, 0);
    EXPECT_EQ(gun.InGun(1), 5);
    EXPECT_EQ(gun.InPocket(1), 7);
    EXPECT_EQ(gun.GetCount(), 5);
    // Now the first load has rounds and takes the gun, 8 in it and 12 in the pocket. The gun holds
    // one load at a time, so all 12 rounds of the second stay in the pocket.
    gun.SetMagazines(20, 12);
    EXPECT_EQ(gun.mUsingPrimary.value, 1);
    EXPECT_EQ(gun.InGun(0), 8);
    EXPECT_EQ(gun.InPocket(0), 12);
    EXPECT_EQ(gun.InGun(1), 0);
    EXPECT_EQ(gun.InPocket(1), 12);
}

TEST_F(GunAmmoModelsTest, ASidearmShowsInItsHolsterOnceItHasRoundsOrHasBeenPutAway) {
    GunData data = MakeGun(0, 3, 7);
    Sidearm empty("1911", &data);
    empty.SetCount(0);
    EXPECT_EQ(empty.mHolsterState.value, kHolsterApplied) << "nothing to show yet";
    // Without rounds the holster keeps its starting state. Taking the gun in hand and putting it
    // away then shows it, though it is still empty.
    empty.Link();
    EXPECT_EQ(empty.mHolsterState.value, kHolsterInHand);
    empty.Unlink();
    EXPECT_EQ(empty.mHolsterState.value, kHolsterShown);

    // A second gun that is never linked, so the shown holster can only come from its rounds.
    Sidearm loaded("1911", &data);
    loaded.SetCount(100);
    EXPECT_EQ(loaded.mHolsterState.value, kHolsterShown);
}

TEST_F(GunAmmoModelsTest, DebugStatusNamesTheLoads) {
    GunData magazineData = MakeGun(1, 3, 30);
    GunData shellData = MakeGun(2, 8, 40);
    MagazineGun magazine("m4", &magazineData);
    ShellGun shells("benelli", &shellData);
    magazine.SetCount(100);
    Load(shells, 50);
    char text[128];
    magazine.GetDebugStatus(text, sizeof text);
    // Compared as a whole, so a change to the wording or the order of the status line has to be
    // made here too.
    EXPECT_STREQ(text, "Magazine=0, rounds=30, using=primary, reload=primary");
    shells.GetDebugStatus(text, sizeof text);
    EXPECT_STREQ(text, "rounds in gun=4, rounds in pocket=36, using=primary, reload=primary");
}
