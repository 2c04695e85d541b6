// Player records: Set for local, remote and computer players, the loadout
// limits, the local player's profile, and the side rules of models and
// camouflage.
#include <gtest/gtest.h>

#include "AppTestSupport.h"

using namespace apptest;

namespace {

constexpr int32_t kPistol = 0, kRifle = 1, kShotgun = 2;
// Blue and navyman belong to the first side and red to the second. Blue is the lower index of its
// pair, so it is the model a first-side player falls back to.
constexpr int32_t kRed = 0, kBlue = 1, kNavyman = 2;
// Track goes with the red model, navy and urban with the other two. Navy comes before urban and is
// therefore what a change to that team gives.
constexpr int32_t kTrack = 0, kNavy = 1, kUrban = 2;

class PlayerInfoTest : public AppTest {
protected:
    // A remote human holding the rifle (4 + 2 magazines).
    PlayerInfo& Rifleman() {
        PlayerInfo* p = AddPlayer("Ann", 1, 0);
        p->SetPrimaryGun(kRifle);
        return *p;
    }
    static int32_t Word(const PlayerInfo& p, LoadoutWord w) { return p.loadout[w]; }
};

} // namespace

TEST_F(PlayerInfoTest, AmmunitionCountsShareTheGunsTotal) {
    struct Case {
        void (PlayerInfo::*set)(int32_t);
        int32_t request, first, second;
    };
    // The rifle's total is 4 + 2 = 6. A request is first held between 0 and 6, then the other
    // count is cut only if the sum is too large: 5 leaves room for 1, while 0 leaves the other at
    // 2 and does not raise it.
    const Case cases[] = {
        {&PlayerInfo::SetPrimaryAmmo1, 5, 5, 1}, {&PlayerInfo::SetPrimaryAmmo1, 0, 0, 2},
        {&PlayerInfo::SetPrimaryAmmo1, 9, 6, 0}, {&PlayerInfo::SetPrimaryAmmo1, -3, 0, 2},
        {&PlayerInfo::SetPrimaryAmmo2, 5, 1, 5}, {&PlayerInfo::SetPrimaryAmmo2, 1, 4, 1},
    };
    for (const Case& c : cases) {
        // Choosing the gun again fills both counts, so each case starts from 4 and 2 whatever the
        // case before it left.
        PlayerInfo& p = Rifleman();
        EXPECT_EQ(Word(p, kPrimaryAmmo1), 4);
        EXPECT_EQ(Word(p, kPrimaryAmmo2), 2);
        (p.*c.set)(c.request);
        EXPECT_EQ(Word(p, kPrimaryAmmo1), c.first) << c.request;
        EXPECT_EQ(Word(p, kPrimaryAmmo2), c.second) << c.request;
    }
}

TEST_F(PlayerInfoTest, AKindTwoGunTakesItsOwnPairOfCounts) {
    PlayerInfo& p = Rifleman();
    p.SetSecondaryGun(kShotgun);
    EXPECT_EQ(Word(p, kSecondaryAmmo1), 5);
    EXPECT_EQ(Word(p, kSecondaryAmmo2), 3);
    // The shotgun's total is 5 + 3 = 8, so 7 of the second kind leave 1 of the first. The second
    // count may rise above the 3 it started with.
    p.SetSecondaryAmmo2(7);
    EXPECT_EQ(Word(p, kSecondaryAmmo1), 1);
    EXPECT_EQ(Word(p, kSecondaryAmmo2), 7);
}

TEST_F(PlayerInfoTest, GrenadesAndChargesKeepTheirLimits) {
    PlayerInfo& p = Rifleman();
    // Flashbangs and gas grenades share a total of 20, and each kind keeps at least 1.
    p.SetFlashbangs(0);
    EXPECT_EQ(Word(p, kFlashbangs), 1);
    p.SetGasGrenades(10);
    // The kind set last wins: 15 flashbangs push gas from 10 down to 5.
    p.SetFlashbangs(15);
    EXPECT_EQ(Word(p, kFlashbangs), 15);
    EXPECT_EQ(Word(p, kGasGrenades), 5);
    // The request of 40 is held at 19, since one flashbang has to remain, and the flashbangs then
    // drop from 15 to 1.
    p.SetGasGrenades(40);
    EXPECT_EQ(Word(p, kGasGrenades), 19);
    EXPECT_EQ(Word(p, kFlashbangs), 1);
    p.SetC2Count(0);
    EXPECT_EQ(Word(p, kC2Charges), 1);
    p.SetC2Count(11);
    EXPECT_EQ(Word(p, kC2Charges), 10);
}

TEST_F(PlayerInfoTest, SetGivesRemoteAndComputerPlayersTheDefaultLoadout) {
    PlayerInfo* remote = AddPlayer("Ann", 4, 1);
    EXPECT_EQ(remote->computer, 0);
    EXPECT_EQ(Word(*remote, kPrimaryGun), kRifle) << "the first long gun";
    EXPECT_EQ(Word(*remote, kSecondaryGun), kPistol);
    EXPECT_EQ(Word(*remote, kFlashbangs), 10);
    EXPECT_EQ(Word(*remote, kGasGrenades), 10);
    EXPECT_EQ(Word(*remote, kC2Charges), 10);
    // The number -1 in second place is what makes a computer player. No separate flag is passed.
    PlayerInfo* bot = AddPlayer("Bot", -1, 2);
    EXPECT_EQ(bot->computer, 1);
    EXPECT_EQ(Word(*bot, kPrimaryAmmo1), 4) << "full magazines";
    EXPECT_EQ(Word(*bot, kPrimaryAmmo2), 2);
    EXPECT_EQ(Word(*bot, kSecondaryAmmo1), 3);
    bot->status = 3;
    bot->left = 1;
    bot->missionCounters[1] = 2;
    const char* names[] = {"m1"};
    bot->SetMissionNames(names, 1);
    // Using a record again must leave nothing of its former player: the computer flag is worked
    // out anew from the number 6, and the state, counters and missions are cleared.
    bot->Set("Bot", 6, 2, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(bot->computer, 0);
    EXPECT_EQ(bot->status + bot->left + bot->missionCounters[1], 0);
    EXPECT_FALSE(bot->HasMission("m1"));
}

TEST_F(PlayerInfoTest, SetReleasesTheTransports) {
    class CountedTransport : public NetTransport {
    public:
        int Send(const NetMessage&, int) override { return 1; }
        int Poll(NetInbox&) override { return 1; }
        int Broadcast(const NetMessage&) override { return 1; }
        uint32_t GetStreamThreshold() const override { return 0; }
        uint32_t MaxMessageSize() const override { return 0; }
        uint32_t MaxDatagramSize() const override { return 0; }
        uint32_t GetUpdateInterval() const override { return 0; }
    };
    // The new object starts with one reference, held by the test. The two setters take one each,
    // which makes 3, and Set must give back both even though they are the same object.
    auto* link = new CountedTransport;
    PlayerInfo* p = AddPlayer("Ann", 4, 1);
    p->SetTransportA(link);
    p->SetDirectTransport(link);
    EXPECT_EQ(link->RefCount(), 3);
    p->Set("Ann", 4, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(link->RefCount(), 1);
    link->Release();
}

TEST_F(PlayerInfoTest, TheLocalPlayerFollowsAndWritesTheProfile) {
    // The profile has to be in place before AddPlayer, because the local player's loadout is taken
    // from it while the record is being set.
    links.hasProfile = true;
    OfficerProfile& profile = links.profile;
    profile.gun1.Assign("RIFLE");
    // Both counts ask for 5 out of 6. Setting the first gives 5 and 1, then setting the second to
    // 5 pushes the first down to 1.
    profile.ammo11 = 5;
    profile.ammo12 = 5;
    profile.gun2.Assign("no such gun");
    profile.ammo21 = 1;
    profile.flashbangs = 15;
    profile.csGas = 10;
    profile.c2 = 0;
    profile.skin.Assign("navyman");
    profile.camo.Assign("urban");
    PlayerInfo* me = AddPlayer("Me", 0, 0, true);
    EXPECT_EQ(Word(*me, kPrimaryGun), kRifle);
    EXPECT_EQ(Word(*me, kPrimaryAmmo1), 1) << "the stored counts through the setters: the second wins";
    EXPECT_EQ(Word(*me, kPrimaryAmmo2), 5);
    EXPECT_EQ(Word(*me, kSecondaryGun), kPistol) << "an unknown name takes the first sidearm";
    EXPECT_EQ(Word(*me, kSecondaryAmmo1), 3) << "with its own counts";
    EXPECT_EQ(Word(*me, kFlashbangs), 10) << "gas grenades come second and make room";
    EXPECT_EQ(Word(*me, kGasGrenades), 10);
    EXPECT_EQ(Word(*me, kC2Charges), 1);
    EXPECT_EQ(Word(*me, kModel), kNavyman);
    EXPECT_EQ(Word(*me, kCamo), kUrban);
    EXPECT_STREQ(profile.gun1.Text(), "rifle") << "the table's own name goes back";
    EXPECT_STREQ(profile.gun2.Text(), "pistol");
    // The profile receives the counts as limited by the setters, not as they were stored: 5 and 5
    // became 1 and 5, 15 flashbangs became 10, and no charges became 1.
    EXPECT_EQ(profile.ammo11, 1);
    EXPECT_EQ(profile.flashbangs, 10);
    EXPECT_EQ(profile.c2, 1);
    // Later changes reach the profile at once, without another call to Set.
    me->SetCamo(kNavy);
    EXPECT_STREQ(profile.camo.Text(), "navy");
    PlayerInfo* other = AddPlayer("Ann", 4, 1);
    other->SetC2Count(3);
    EXPECT_EQ(profile.c2, 1) << "only the local player writes the profile";
}

TEST_F(PlayerInfoTest, WithoutAProfileTheLocalLoadoutStaysAsItIs) {
    // A local player gets no default loadout in place of the missing profile, so the words stay at
    // 0 where a remote player would have 10 flashbangs.
    PlayerInfo* me = AddPlayer("Me", 0, 0, true);
    EXPECT_EQ(Word(*me, kPrimaryGun), 0);
    EXPECT_EQ(Word(*me, kFlashbangs), 0);
}

TEST_F(PlayerInfoTest, ModelsFollowTheSidesOfTheGameType) {
    struct Case {
        const char* what;
        int32_t type, slot, request, model;
    };
    // In co-op even slot 7 counts as first side. In team deathmatch the slot decides, with 5 to 9
    // on the second side, and a model of the wrong side is replaced by the first one allowed.
    const Case cases[] = {
        {"co-op takes only first-side models", kGameCoop, 7, kRed, kBlue},
        {"a first-side model stays", kGameCoop, 0, kNavyman, kNavyman},
        {"team deathmatch first side", kGameTeamDeathmatch, 2, kRed, kBlue},
        {"team deathmatch second side", kGameTeamDeathmatch, 7, kNavyman, kRed},
        {"free-for-all takes any", kGameFreeForAll, 3, kRed, kRed},
        {"an index outside the table changes nothing", kGameFreeForAll, 3, 9, kBlue},
    };
    for (const Case& c : cases) {
        state.setup.gameType = c.type;
        PlayerInfo* p = AddPlayer("Ann", 4, c.slot);
        p->SetModel(kBlue);
        p->SetModel(c.request);
        EXPECT_EQ(Word(*p, kModel), c.model) << c.what;
    }
}

TEST_F(PlayerInfoTest, ASideChangeOfTheModelTakesTheFirstCamouflageOfItsTeam) {
    state.setup.gameType = kGameFreeForAll;
    PlayerInfo* p = AddPlayer("Ann", 4, 3);
    p->SetModel(kBlue);
    p->SetCamo(kUrban);
    p->SetModel(kNavyman);
    EXPECT_EQ(Word(*p, kCamo), kUrban) << "same team: the camouflage stays";
    p->SetModel(kRed);
    EXPECT_EQ(Word(*p, kCamo), kTrack);
    // Going back to blue gives navy, the team's first camouflage. The urban worn earlier is not
    // remembered.
    p->SetModel(kBlue);
    EXPECT_EQ(Word(*p, kCamo), kNavy);
}

TEST_F(PlayerInfoTest, MovingToTheOtherSideInTeamDeathmatchTakesThatSidesModelAndCamouflage) {
    state.setup.gameType = kGameTeamDeathmatch;
    PlayerInfo* ann = AddPlayer("Ann", 4, 2);
    PlayerInfo* bob = AddPlayer("Bob", 5, 6);
    PlayerInfo* cid = AddPlayer("Cid", 6, 8);
    bob->SetCamo(kTrack);
    cid->SetCamo(kNavy);
    ann->SetModel(kNavyman);
    EXPECT_EQ(ann->firstSide, 1);
    // The move must go through the setup, which changes slot, model, camouflage and side together.
    // Bob in slot 6 comes before Cid in slot 8, so his camouflage is the one taken.
    state.setup.SetPlayerSlot(*ann, 7);
    EXPECT_EQ(ann->slot, 7);
    EXPECT_EQ(Word(*ann, kModel), kRed) << "the first second-side model";
    EXPECT_EQ(Word(*ann, kCamo), kTrack) << "the first other player of slots 5-9";
    EXPECT_EQ(ann->firstSide, 0);
}

TEST_F(PlayerInfoTest, CopiesCarryTheLoadoutButNoLinksOrCounters) {
    PlayerInfo& source = Rifleman();
    source.missionCounters[0] = 3;
    source.kept = 1;
    source.SetTransportA(nullptr);
    const char* names[] = {"Alpha", "this name is much longer than thirty-one characters"};
    source.SetMissionNames(names, 2);
    PlayerInfo copy;
    copy.CopyFrom(source);
    EXPECT_STREQ(copy.name.Text(), "Ann");
    EXPECT_EQ(Word(copy, kPrimaryAmmo2), 2);
    EXPECT_EQ(copy.kept, 1);
    EXPECT_EQ(copy.missionCounters[0], 0);
    // Mission names are looked up without regard to capitals.
    EXPECT_TRUE(copy.HasMission("alpha"));
    // The stored name was cut after its 31st character, the "t" of the next word, so the cut form
    // is found.
    EXPECT_TRUE(copy.HasMission("this name is much longer than t")) << "names keep 31 characters";
    EXPECT_FALSE(copy.HasMission("Beta"));
}
