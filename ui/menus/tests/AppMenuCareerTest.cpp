// The program's menu services over the application's own career and the game's content.
#include <string>

#include "game/app/Career.h"
#include "game/app/tests/AppFixture.h"
#include "ui/menus/MenuDefinition.h"
#include "ui/menus/MenuDialog.h"
#include "ui/menus/MenuServices.h"
#include "ui/menus/MenuVariables.h"

namespace {

class AppMenuCareerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        previousServices = Menus();
        previousHooks = GetMenuReadHooks();
        Start();
        InstallMenus();
        // The stand-in menus stay the application's; only the services are under test.
        InstallMenuLayerFactory(nullptr);
    }
    void TearDown() override {
        SetMenuServices(previousServices);
        SetMenuReadHooks(previousHooks);
        AppTest::TearDown();
    }
    std::string Text(const char* subject, const char* attribute) {
        return TheMenuVariables().GetMenuVariableText(subject, attribute).Text();
    }
    Career& C() { return TheGameApp()->GetCareer(); }

    MenuServices* previousServices = nullptr;
    MenuReadHooks* previousHooks = nullptr;
};

TEST_F(AppMenuCareerTest, EachOfficerShowsHisOwnRecord) {
    // A fresh squad: leader 7, the roles 19 to 22, element 1's positions 19 to 26.
    TheMenuVariables().currentOfficer = 70;
    struct Case {
        const char* subject;
        const char* attribute;
        std::string expected;
    };
    const Case cases[] = {
        {"Leader", "FullName", "Ofc. Brina Tessel"},
        {"Red1", "FullName", "Ofc. Nadia Brandt"},
        {"Red2", "FullName", "Ofc. Oskar Norrell"},
        {"Blue2", "FullName", "Ofc. Quill Thorne"},
        {"Current", "NickName", "Oar"},
        {"Position3", "LastName", "Ibarra"},
        {"Player", "LastName", "Saltor"},
        {"Leader", "SerialNumber", "VX-107"},
        {"Red1", "SerialNumber", "VX-119"},
        {"Red1", "Biography", "Spent four years on night patrol in the rail yards."},
        {"Sergeant1", "Medal1", "1"}, // the table's medals
        {"Red1", "Medal1", "None"},
        {"Leader", "SuspectsArrested", "0"}, // no mission played
        {"Leader", "TotalOfficersDowned", "0"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.subject) + " " + k.attribute);
        EXPECT_EQ(Text(k.subject, k.attribute), k.expected);
    }
}

TEST_F(AppMenuCareerTest, ChangesReachTheCareer) {
    MenuCareer& m = Menus()->Career();
    // A role taken from a position, and a typed name of the player.
    m.AssignOfficerToRole(69, 80);
    EXPECT_EQ(Text("Red1", "FullName"), "Ofc. Pilar Ibarra");
    EXPECT_EQ(Text("Position3", "LastName"), "Ibarra");
    m.SetOfficerLastName(12, "GoMain");
    EXPECT_STREQ(C().GetOfficerLastName(12), "GoMain");
    m.SetOfficerNickName(12, std::string(200, 'n').c_str());
    EXPECT_EQ(std::string(C().GetOfficerNickName(12)).size(), kMostNickNameChars);
    m.SetOfficerPersonality(12, 9);
    EXPECT_EQ(C().GetOfficerPersonality(12), 4);

    // The mission screen's choice is the career's mission; an unknown map changes nothing.
    m.SetMissionByName("demo");
    EXPECT_EQ(std::string(m.GetMissionName().Text()), "demo");
    m.SetMissionByName("nosuchmap");
    EXPECT_EQ(std::string(m.GetMissionName().Text()), "demo");
    EXPECT_EQ(m.DropInMissionSlot(), -1);

    // A new career makes the player the leader, with the default names filled in.
    m.StartNewCareer();
    EXPECT_TRUE(C().InCareer());
    EXPECT_EQ(C().Leader(), 12u);
    EXPECT_FALSE(m.GetOfficerFirstName(68).IsEmpty());
    m.Reset();
    EXPECT_FALSE(C().InCareer());
    EXPECT_EQ(Text("Leader", "FullName"), "Ofc. Brina Tessel");
}

TEST_F(AppMenuCareerTest, LeadershipScoresAreACopy) {
    C().GetLeadershipTotals().value[LeadershipTotals::kMissionsSucceeded] = 3;
    int32_t totals[17] = {};
    Menus()->Career().GetLeadershipScores(totals);
    EXPECT_EQ(totals[LeadershipTotals::kMissionsSucceeded], 3);
    EXPECT_EQ(totals[LeadershipTotals::kScore], Menus()->Career().SumLeadership());
    // The percentages went into the copy only.
    EXPECT_EQ(C().GetLeadershipTotals().value[LeadershipTotals::kScore], 0);
}

} // namespace
