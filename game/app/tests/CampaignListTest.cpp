// Custom campaigns: the file's nodes and branches, refused files, branch
// targets, conditions over the career, advancing and the outcome, and the
// list built from the campaigns folder.
#include <gtest/gtest.h>

#include <string>

#include "CareerTestSupport.h"
#include "game/app/CampaignList.h"
#include "game/app/ScenarioList.h"
#include "game/data/MODataTable.h"
#include "platform/files.h"
#include "platform/tests/TempDir.h"

using namespace careertest;

namespace {

// Block 0 is the header: the campaign's title and the number of the node it starts at, here node
// 1.
const char kHeader[] = "0\n{\nRaids 1\n}\n";

// A small scenario with one objective, one entry point for each side and one character. The map
// name decides whether a campaign using it can be kept.
std::string ScenarioText(const char* map, const char* shortName) {
    return std::string("MapName\t") + map + "\nShortName\t" + shortName +
           "\n}\nObjectives\n{\nboss Arrest 1\n}\nVESK_Start\n{\nfront\tHall\n}\nTerr_Start\n{\nback\tCellar\n}\n"
           "Characters\n{\nBGboss\tboss\t\"B\"\tNONE\trifle\t1\trifle\t1\t100\t0\t1\t1\t1\t1\t1\t1\t0\t1\tOffice\n}\n";
}

class CampaignListTest : public CareerTest {
protected:
    void SetUp() override {
        CareerTest::SetUp();
        // The table has two maps, lobby and yard, so a scenario set on any other map counts as
        // having none.
        files->Put("Maps.dat",
                   "Maps\n{\nlobby 1 (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (0,0,0,0) 1 d p\n"
                   "yard 1 (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (M4,1,1,1) (0,0,0,0) 1 d p\n}\n");
        // Two scenarios share yard on purpose: it lets the tests tell a scenario's index within
        // its map from its place in the list, and check that a repeated map is reported once.
        for (const auto& [file, map] :
             {std::pair{"first.scn", "lobby"}, {"second.scn", "yard"}, {"third.scn", "yard"}}) {
            auto stream = tabletest::StreamOf(ScenarioText(map, file));
            ASSERT_TRUE(scenarios.LoadScenarioFile(*stream, file));
        }
        links = CampaignLinks{&career, &scenarios, &state.setup, nullptr};
    }
    bool Parse(const std::string& text) { return record.Parse(text, &scenarios); }
    // The career's objectives after the mission: boss's Arrest with these counters.
    void Objective(const char* name, int32_t type, int32_t evacuated, int32_t required) {
        // Earlier objectives are removed first, so each call leaves exactly one for the conditions
        // to find.
        career.DeleteObjectives();
        MissionObjective objective;
        objective.characterName.Assign(name);
        objective.type = type;
        objective.evacuated = evacuated;
        objective.requiredCount = required;
        career.AddObjectiveRecord(objective);
    }

    ScenarioList scenarios;
    CampaignLinks links;
    CampaignRecord record;
};

} // namespace

TEST_F(CampaignListTest, NodesAndBranchesRead) {
    // A branch line has five fields: its number, the condition, the wanted result, the text shown
    // and the target, which is a node number or an end such as [WIN]. Node 1 points to node 2
    // before that node has been read, so targets can only be settled after the nodes are known.
    ASSERT_TRUE(Parse(std::string(kHeader) + "1\n{\nfirst\n1 any SUCCESSFUL] won 2\n2 any FAILED] lost [LOSE]\n}\n"
                                             "// between nodes\n2\n{\nsecond\n"
                                             "1 [Rescue 1 clerk SUCCESSFUL] saved [WIN]\n}\n"));
    EXPECT_STREQ(record.title.Text(), "Raids");
    EXPECT_STREQ(record.firstMap.Text(), "lobby");
    ASSERT_NE(record.FirstNode(), nullptr);
    EXPECT_STREQ(record.FirstNode()->scenario.Text(), "first");
    // Branches are looked up by the number written in the file, which is why at(2) is valid with
    // two entries.
    EXPECT_EQ(record.FirstNode()->branches.size(), 2u);
    EXPECT_EQ(record.FirstNode()->branches.at(1).target, record.FindNode(2));
    EXPECT_TRUE(record.FirstNode()->branches.at(2).target->failureEnd);
    EXPECT_STREQ(record.FirstNode()->branches.at(2).result.Text(), "lost");
    EXPECT_TRUE(record.FindNode(2)->branches.at(1).target->successEnd);
    EXPECT_FALSE(record.HasAdvanced());
}

// A joining machine is told the maps to check: each once, and none for a node whose scenario is unknown.
TEST_F(CampaignListTest, TheMissionMapsAreTheNodesScenariosMapsEachOnce) {
    ASSERT_TRUE(Parse(std::string(kHeader) + "1\n{\nfirst\n1 any SUCCESSFUL] next 2\n}\n"
                                             "2\n{\nsecond\n1 any SUCCESSFUL] next 3\n}\n"
                                             "3\n{\nthird\n1 any SUCCESSFUL] won [WIN]\n}\n"));
    // Nodes 2 and 3 both play on yard, which is listed once, in the order of the nodes. Without a
    // scenario list no map can be found and the result is empty.
    EXPECT_EQ(record.MissionMaps(&scenarios), (std::vector<std::string>{"lobby", "yard"}));
    EXPECT_TRUE(record.MissionMaps(nullptr).empty());
}

TEST_F(CampaignListTest, FilesThatBreakARuleAreRefused) {
    struct Case {
        const char* what;
        std::string text;
    };
    // Each text breaks one rule. Several also point to a node 2 that does not exist, but that is
    // not what gets them refused: a target without a node is accepted and leads to the failure
    // end.
    const Case cases[] = {
        {"six fields", std::string(kHeader) + "1\n{\nfirst\n1 any SUCCESSFUL] won 2 extra\n}\n"},
        {"an unknown result", std::string(kHeader) + "1\n{\nfirst\n1 any MAYBE] won 2\n}\n"},
        {"an unknown condition", std::string(kHeader) + "1\n{\nfirst\n1 [Escort 1 x SUCCESSFUL] won 2\n}\n"},
        {"an unknown target", std::string(kHeader) + "1\n{\nfirst\n1 any SUCCESSFUL] won [DRAW]\n}\n"},
        {"a node number used twice", std::string(kHeader) + "1\n{\nfirst\n}\n1\n{\nsecond\n}\n"},
        {"a close before the open", std::string(kHeader) + "1\n}\n{\nfirst\n}\n"},
        {"no header", "1\n{\nfirst\n}\n"},
        {"a start that names no node", "0\n{\nRaids 4\n}\n1\n{\nfirst\n}\n"},
        {"a node without its close", std::string(kHeader) + "1\n{\nfirst\n"},
        {"an empty file", ""},
    };
    for (const Case& c : cases) {
        // A new record for each text keeps the remains of a refused one out of the next case.
        CampaignRecord fresh;
        EXPECT_FALSE(fresh.Parse(c.text, &scenarios)) << c.what;
    }
}

TEST_F(CampaignListTest, DuplicateBranchesAndMissingTargets) {
    // Neither oddity refuses the file. The repeated branch 1 would have led to a win, so the check
    // on its target shows that the first one was kept, and target 9 lies beyond the two nodes
    // given.
    ASSERT_TRUE(Parse(std::string(kHeader) + "1\n{\nfirst\n1 any SUCCESSFUL] won 2\n1 any FAILED] lost [WIN]\n"
                                             "2 any FAILED] lost 9\n}\n2\n{\nsecond\n}\n"));
    const CampaignNode& first = *record.FirstNode();
    ASSERT_EQ(first.branches.size(), 2u);
    EXPECT_EQ(first.branches.at(1).target, record.FindNode(2)); // the second branch 1 is dropped
    EXPECT_TRUE(first.branches.at(2).target->failureEnd);       // past the last node
}

TEST_F(CampaignListTest, ConditionsOverTheCareer) {
    CampaignCondition rescue;
    rescue.kind = CampaignCondition::Rescue;
    rescue.character.Assign("clerk");
    rescue.negate = true; // written "FAILED]"
    // None of the one required rescue has happened, so the plain test fails and its negation
    // holds. With 1 of 1 it turns round.
    Objective("clerk", kObjectiveRescue, 0, 1);
    EXPECT_TRUE(rescue.Holds(career)); // not settled
    Objective("clerk", kObjectiveRescue, 1, 1);
    EXPECT_FALSE(rescue.Holds(career));
    Objective("other", kObjectiveRescue, 0, 1);
    EXPECT_FALSE(rescue.Holds(career)); // no objective of that name: the test holds

    CampaignCondition arrest;
    arrest.kind = CampaignCondition::Arrest;
    arrest.character.Assign("boss");
    // This objective serves both checks below: with its counter at 0 of 1, neither the arrest nor
    // the neutralize condition holds.
    Objective("boss", kObjectiveNeutralize, 0, 1);
    EXPECT_FALSE(arrest.Holds(career));

    CampaignCondition killed;
    killed.kind = CampaignCondition::Neutralize;
    killed.character.Assign("boss");
    EXPECT_FALSE(killed.Holds(career));
}

TEST_F(CampaignListTest, AdvancingFollowsTheFirstHoldingBranch) {
    ASSERT_TRUE(Parse(std::string(kHeader) + "1\n{\nfirst\n1 any SUCCESSFUL] won 2\n2 any FAILED] lost 3\n}\n"
                                             "2\n{\nsecond\n1 any SUCCESSFUL] won [WIN]\n}\n3\n{\nthird\n}\n"));
    // Result 2 is a failed mission, so branch 1 is passed over and branch 2 leads to node 3. The
    // outcome is 0 because that target is an ordinary node and the campaign goes on.
    MissionSummaryHeader failed;
    failed.result = 2;
    career.SetMissionSummary(failed, nullptr, 0);
    EXPECT_EQ(record.Outcome(career), 0);
    record.Advance(links);
    EXPECT_EQ(record.CurrentNodeNumber(), 3);
    EXPECT_TRUE(record.HasAdvanced());
    // Advancing also carries the new node's map and scenario into the setup and makes that
    // scenario current, through the links passed in.
    EXPECT_STREQ(state.setup.mapName.Text(), "yard");
    EXPECT_EQ(state.setup.scenarioIndex, 1); // "third" is the second scenario of its map
    EXPECT_EQ(scenarios.Current(), scenarios.FindScenario("third"));
    EXPECT_EQ(record.Outcome(career), 1); // a node without branches ends the campaign

    // A direct jump needs no mission result. It fails for a number without a node, as with 7
    // below.
    ASSERT_TRUE(record.GotoNode(2, links));
    MissionSummaryHeader won;
    won.result = 1;
    career.SetMissionSummary(won, nullptr, 0);
    EXPECT_EQ(record.Outcome(career), 1);
    record.Advance(links); // a branch to the success end does not advance
    EXPECT_EQ(record.CurrentNodeNumber(), 2);
    EXPECT_FALSE(record.GotoNode(7, links));
}

TEST_F(CampaignListTest, TheListKeepsCampaignsWhoseMapsExist) {
    plat::test::TempDir folder;
    const std::string old = plat::GetCurrentDirectory();
    // The campaigns folder is looked up from the current directory, so the test moves into its own
    // folder and goes back at the end.
    ASSERT_TRUE(plat::SetCurrentDirectory(folder.path()));
    folder.Write("campaigns/good.dat", std::string(kHeader) + "1\n{\nfirst\n}\n");
    folder.Write("campaigns/Broken.dat", "not a campaign");
    auto stream = tabletest::StreamOf(ScenarioText("nowhere", "lost"));
    // This scenario loads although its map is not in the table. The campaign that uses it is
    // therefore well formed and is left out for its map, unlike Broken.dat, which cannot be read
    // as a campaign.
    ASSERT_TRUE(scenarios.LoadScenarioFile(*stream, "lost.scn"));
    folder.Write("campaigns/missing.dat", std::string(kHeader) + "1\n{\nlost\n}\n");
    folder.Write("campaigns/notes.txt", "ignored");

    CampaignList list;
    list.SetLinks(links);
    list.ScanCampaigns();
    EXPECT_EQ(list.Names(), std::vector<std::string>{"good"});
    // Scanning collects names but selects no campaign; that takes a load by index or by name.
    EXPECT_EQ(list.Current(), nullptr);
    EXPECT_TRUE(list.CampaignExists("good"));
    EXPECT_FALSE(list.CampaignExists("../good"));
    EXPECT_EQ(GetCampaignFirstMap("good", &scenarios), "lobby");
    EXPECT_EQ(GetCampaignFirstMap("Broken", &scenarios), "");

    ASSERT_TRUE(list.LoadByIndex(0));
    list.SetCustomCareer(true);
    EXPECT_TRUE(list.IsCustomCampaignPlaying());
    // Starting hands the first node's map to the career, so career and list both report lobby.
    list.StartCampaign();
    EXPECT_STREQ(career.GetMissionName(), "lobby");
    EXPECT_STREQ(list.CurrentMapName(), "lobby");
    // A failed load also drops the campaign that was loaded before, so a caller cannot count on
    // the old one staying current.
    EXPECT_FALSE(list.Load("Broken"));
    EXPECT_EQ(list.Current(), nullptr);
    plat::SetCurrentDirectory(old);
}
