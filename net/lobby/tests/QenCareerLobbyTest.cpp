// The online career lobby over a small campaign and two saves in the game
// folder: the two lists' choice, the select button, the create-game screen
// aimed at the chosen career's map, Back through the hub, and the hosted
// career game's session record, a save that cannot be read and a campaign
// whose mission names no known scenario.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DebriefTestSupport.h"
#include "OnlineScreensSupport.h"
#include "TableTestSupport.h"
#include "game/app/ScenarioList.h"
#include "game/data/MapDataTable.h"
#include "net/lobby/LanLobby.h"
#include "net/lobby/QenCareerLobby.h"
#include "net/lobby/QenSocket.h"
#include "ui/prompts/CreateGamePrompt.h"
#include "ui/prompts/FixedPromptGame.h"
#include "ui/prompts/ItemList.h"

namespace {

using namespace online_screens;

// SetUp hands these three control strings to the career screen in one Push, so the tests need no
// shipped script for it. The lists are told apart by their names and variables, careerlist and
// savegamelist.
constexpr const char* kCareers = "container 6 0 0 ((ListCareers 100 100 380 300 0 0 0 0 1 1 0 1)careerlist("
                                 "Hel_11pt_gray_general_text:40 64 112:152 200 248))";
constexpr const char* kSaves = "container 6 0 0 ((ListSavegames 424 100 664 300 0 0 0 0 1 1 0 1)savegamelist("
                               "Hel_11pt_gray_general_text:40 64 112:152 200 248))";
// The button's command line is the same text the tests send with kCareerSelect and the key SetUp
// registers in screens.makers. The three must change together.
constexpr const char* kSelect =
    "button 6 0 0 ((btnQenCareerSelect 440 484 560 520 255 0 255 btn_qen_select 1 3 0 1)16500 0 0 "
    "(run qencreategame.con) (0) (0) (Click) (Rollover))";

// Only the map varies. The short name patrol, like the file name patrol.scn that SetUp loads it
// under, matches the mission named in campaigns/patrol.dat, and that is how the campaign leads to
// this map.
std::string ScenarioText(const char* map) {
    return std::string("MapName\t") + map +
           "\nShortName\tpatrol\n}\nObjectives\n{\nboss Arrest 1\n}\nVESK_Start\n{\nfront\tHall\n}\nTerr_Start\n{\n"
           "back\tCellar\n}\nCharacters\n{\nBGboss\tboss\t\"B\"\tNONE\trifle\t1\trifle\t1\t100\t0\t1\t1\t1\t1\t1\t1\t0"
           "\t1\tOffice\n}\n";
}

// The careers and campaigns of the fake game, as the program's host works them.
class FolderCareers : public LanCareerHost {
public:
    explicit FolderCareers(prompt_test::FakeDebriefGame& game) : game_(game) {}
    // The career is begun afresh and the custom flag set before the campaign is loaded. With an
    // index that does not load, StartCampaign is skipped but the new career and the flag remain.
    void StartCampaign(int32_t index) override {
        game_.career.StartNewCareer();
        game_.campaigns.SetCustomCareer(true);
        if (game_.campaigns.LoadByIndex(index)) game_.campaigns.StartCampaign();
    }
    // Only a result of 1 counts as loaded. For the file that is no career the answer is false,
    // which sends the screen down its error path.
    bool LoadSavedCareer(const char* name) override { return game_.career.Load(name) == 1; }
    std::string FirstMissionMap() override { return game_.campaigns.CurrentMapName(); }
    // A save tells its map through its own summary. A campaign's map is worked out through
    // whatever scenario list is linked at that moment, so relinking the campaigns changes the
    // answer.
    std::string CareerMap(const char* name, bool saved) override {
        return saved ? Career::ReadSaveSummary(name) : GetCampaignFirstMap(name, game_.campaigns.Links().scenarios);
    }
    // The flag lives in two places, the campaigns and the session setup, and both are set here so
    // that they agree.
    void SetCustomCampaign(bool on) override {
        game_.campaigns.SetCustomCareer(on);
        TheSessionServices().Setup().careerGame = on ? 1 : 0;
    }
    // Counted because hosting must hide the menu exactly once.
    void HideMenuScreen() override { ++hides; }
    void OpenMenuScreen() override {}
    int hides = 0;

private:
    prompt_test::FakeDebriefGame& game_;
};

class FolderSaves : public FixedPromptGame {
public:
    // The four answers about the kind of game together describe an online cooperative game:
    // networked, not LAN, not single player and not deathmatch.
    bool IsNetworkGame() override { return true; }
    bool IsLanGame() override { return false; }
    bool IsSinglePlayerMode() override { return false; }
    bool IsDeathmatchGame() override { return false; }
    bool ObjectivesMet() override { return false; }
    void PressObserverView() override {}
    bool TakeOverOfficer() override { return false; }
    void RebuildScoreTable() override {}
    void RunScript(const char*) override {}
    // The order is part of the tests: row 0 is the unreadable save and row 1 the readable one. The
    // names must match the files SetUp makes in the careers folder.
    std::vector<SavedCareer> ListSavedCareers() override {
        std::vector<SavedCareer> saves(2);
        saves[0].name.Assign("broken");
        saves[1].name.Assign("nightshift");
        return saves;
    }
    int32_t SaveCareer(const char*) override { return 0; }
    void SetTutorialFlags(uint32_t) override {}
    uint32_t TutorialFlags() override { return 0; }
};

class CareerLobby : public OnlineScreens {
protected:
    void SetUp() override {
        OnlineScreens::SetUp();
        auto stream = tabletest::StreamOf(ScenarioText("demo"));
        ASSERT_TRUE(scenarios.LoadScenarioFile(*stream, "patrol.scn"));
        game.Write("campaigns/patrol.dat", "0\n{\nPatrols 1\n}\n1\n{\npatrol\n}\n");
        // The scenarios are loaded and linked before the scan, so the campaigns are listed with
        // their mission's scenario already known.
        debrief.campaigns.SetLinks(CampaignLinks{&debrief.career, &scenarios, &debrief.setup, nullptr});
        debrief.campaigns.ScanCampaigns();
        ASSERT_EQ(debrief.campaigns.Names(), std::vector<std::string>{"patrol"});
        // A readable save whose next mission is the demo, and one that is not a save.
        debrief.career.Init();
        // The save is made by the real career code: a new career is pointed at demo and written
        // out, and the summary read back below proves that the file names that mission.
        debrief.career.StartNewCareer();
        debrief.career.SetMissionByName("demo");
        ASSERT_EQ(debrief.career.Save("nightshift"), 1);
        game.Write("careers/broken.sav", "not a career");
        ASSERT_STREQ(Career::ReadSaveSummary("nightshift"), "demo");
        // The career in memory is emptied again, so a mission name seen later in a test can only
        // come from loading the file.
        debrief.career.Reset();
        // These calls install pointers to members of the fixture, which is why TearDown clears
        // each of them.
        SetDebriefGame(&debrief);
        SetFixedPromptGame(&saves);
        SetLanCareerHost(&careers);
        InstallItemLists();
        // Running the select button's line makes this screen. The pointer is kept so that a test
        // can see whether the screen opened and which map it was given.
        screens.makers["run qencreategame.con"] = [this] {
            create = new QenCreateGame(nullptr, GameSize{64, 64}, 0);
            return create;
        };
        screen = Push<lobby::QenLobbyCareerPrompt>({kCareers, kSaves, kSelect});
        // The finished session record goes to the hub under this code, the one Prepared listens
        // for.
        screen->SetResultTarget(PromptOwner::Of(hub), lobby::kHubStartSession);
    }
    void TearDown() override {
        // The installed pointers are cleared in the reverse order of SetUp, and the base class is
        // torn down last because the screens were built on it.
        SetLanCareerHost(nullptr);
        SetFixedPromptGame(nullptr);
        SetDebriefGame(nullptr);
        OnlineScreens::TearDown();
    }
    // Clicks a row of a list and tells the screen as the list does.
    void Choose(ItemList* list, int32_t row) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(list, nullptr);
        // The first point over the row.
        plat::Point at{list->X() + 5, list->Y()};
        // The row is searched for by hovering one pixel at a time, up to 200 pixels down, so no
        // row height is assumed here. If no point hits the row, the click falls below the searched
        // range and the check of the selection tells.
        for (; at.y < list->Y() + 200; ++at.y) {
            list->OnMouseMove(&at);
            if (list->HoverRow() == row) break;
        }
        list->OnLButtonDown(&at);
        ASSERT_EQ(list->SelectedRow(), row);
        // The screen learns of the selection through a queued message, so its state is up to date
        // only after this.
        Deliver();
    }
    // The career screen hosts the created game.
    void Host() {
        uint8_t block[kCreateGameRecordSize];
        // The map name "ignored" is there to be overruled: a hosted career game must take its map
        // from the career.
        WriteCreateGameRecord(block, "Night game", "pw", "ignored", kGameCoop, 4);
        // The message is handed over directly instead of being queued, so the block on the stack
        // is still alive while the screen handles it.
        screen->HandleMessage(lobby::kCareerHosted, reinterpret_cast<uintptr_t>(block), sizeof block);
    }
    // Call this right after Host, with no Deliver between, because the record is taken while the
    // hub's message is being delivered. It returns null when no record came.
    std::unique_ptr<SessionStartParams> Prepared() {
        std::unique_ptr<SessionStartParams> taken;
        hub->onMessage = [&](uint32_t code, uintptr_t a, uintptr_t b) {
            if (code == lobby::kHubStartSession) taken = lobby::TakeSessionRecord(a, b);
        };
        Deliver();
        // The hook refers to the local variable above and must be gone before the method returns.
        hub->onMessage = nullptr;
        return taken;
    }

    // Declared before careers, which keeps a reference to it.
    prompt_test::FakeDebriefGame debrief;
    ScenarioList scenarios;
    FolderSaves saves;
    FolderCareers careers{debrief};
    lobby::QenLobbyCareerPrompt* screen = nullptr;
    QenCreateGame* create = nullptr;
};

TEST_F(CareerLobby, ChoosingInOneListClearsTheOtherAndDroppingClearsBoth) {
    Choose(screen->Careers(), 0);
    EXPECT_TRUE(screen->CareerIsChosen());
    Choose(screen->Saves(), 1);
    EXPECT_TRUE(screen->SaveIsChosen());
    EXPECT_FALSE(screen->CareerIsChosen());
    EXPECT_EQ(screen->Careers()->SelectedRow(), -1);
    Choose(screen->Careers(), 0);
    EXPECT_EQ(screen->Saves()->SelectedRow(), -1);
    // This message goes straight to the handler, so the checks need no Deliver. A selected row of
    // -1 means that nothing is selected.
    screen->HandleMessage(lobby::kCareerChoiceDropped, 0, 0);
    EXPECT_FALSE(screen->CareerIsChosen() || screen->SaveIsChosen());
    EXPECT_EQ(screen->Careers()->SelectedRow(), -1);
    EXPECT_EQ(screen->Saves()->SelectedRow(), -1);
}

TEST_F(CareerLobby, SelectIsDisabledWithoutAChoiceAndThenDoesNothing) {
    // Update is what brings the button in line with the choice, so it comes before each look at
    // the button.
    screen->Update();
    EXPECT_FALSE(screen->SelectButton()->IsEnabled());
    // The code is posted although the button is disabled, which shows that the handler checks the
    // choice itself.
    PostPromptNotify(screen, lobby::kCareerSelect, "run qencreategame.con");
    Deliver();
    EXPECT_TRUE(screens.lines.empty());
    Choose(screen->Careers(), 0);
    screen->Update();
    EXPECT_TRUE(screen->SelectButton()->IsEnabled());
}

TEST_F(CareerLobby, TheCreateGameScreenGetsTheChosenCareerAndItsMap) {
    int32_t demo = -1;
    // The index is looked up by name, so the test does not depend on the order of the map table.
    ASSERT_NE(GetMapData("demo", &demo), nullptr);
    const struct {
        bool save;
        int32_t row;
        std::string name;
        int32_t map;
    } cases[] = {{false, 0, "patrol", demo}, {true, 1, "nightshift", demo}, {true, 0, "broken", 0}};
    for (const auto& c : cases) {
        // Cleared each round, so that a screen left from the round before cannot satisfy the check
        // below.
        create = nullptr;
        Choose(c.save ? screen->Saves() : screen->Careers(), c.row);
        PostPromptNotify(screen, lobby::kCareerSelect, "run qencreategame.con");
        Deliver();
        ASSERT_NE(create, nullptr) << c.name;
        EXPECT_EQ(screen->ChosenCareerName(), c.name);
        EXPECT_EQ(create->MapIndex(), c.map) << c.name << ": 0 when the save names no map";
        // The create screen reports to the career screen.
        create->HandleMessage(kCreateGameCancel, 0, 0);
        Deliver();
    }
}

TEST_F(CareerLobby, BackClosesBothScreensAndReopensTheGamesThroughTheHub) {
    const struct {
        const char* text; // null: none
        std::vector<uint8_t> block;
    } cases[] = {{nullptr, {}}, {"0", {}}, {"run qencallup.con", {}}};
    for (const auto& c : cases) {
        screens.events.clear();
        hub->codes.clear();
        hub->blocks.clear();
        // A null text sends the bare code without a block, which is a different case from a block
        // holding "0".
        if (c.text)
            PostPromptNotify(screen, lobby::kCareerBack, c.text);
        else
            PromptOwner::Of(screen).Post(lobby::kCareerBack);
        Deliver();
        // One event of code 7 for each screen to close. The events are only recorded, so the same
        // career screen serves all three rounds.
        EXPECT_EQ(screens.events, (std::vector<uint32_t>{7, 7}));
        ASSERT_EQ(hub->codes, std::vector<uint32_t>{lobby::kHubHostedGames});
        const std::string sent = hub->blocks[0].empty() ? "" : reinterpret_cast<const char*>(hub->blocks[0].data());
        // Both the missing text and "0" must reach the hub as no text, while "run qencallup.con"
        // must arrive unchanged.
        EXPECT_EQ(sent, c.text && std::string(c.text) != "0" ? c.text : "") << "the hub runs its default without one";
    }
}

TEST_F(CareerLobby, ANewCareerIsHostedOnTheCampaignsFirstMissionWithOneGroupSocket) {
    // Both setups start in single player mode, so the 0 expected in the session setup below shows
    // that hosting cleared it.
    debrief.setup.singlePlayerMode = 1;
    screens.setup.singlePlayerMode = 1;
    Choose(screen->Careers(), 0);
    Host();
    EXPECT_EQ(screens.events, (std::vector<uint32_t>{7, 7}));
    std::unique_ptr<SessionStartParams> params = Prepared();
    ASSERT_NE(params, nullptr);
    EXPECT_TRUE(debrief.campaigns.IsCustomCampaignPlaying());
    EXPECT_EQ(screens.setup.careerGame, 1);
    EXPECT_EQ(screens.setup.singlePlayerMode, 0);
    EXPECT_EQ(careers.hides, 1);
    EXPECT_EQ(params->host, 1u);
    auto* socket = dynamic_cast<lobby::QenSocket*>(params->firstLink.get());
    ASSERT_NE(socket, nullptr);
    // The one link is a lobby socket whose target id is 0, and the separate host link stays empty.
    EXPECT_EQ(socket->SendToId(), 0);
    EXPECT_FALSE(params->hostLink);
    EXPECT_STREQ(params->gameName, "Night game");
    EXPECT_STREQ(params->password, "pw");
    EXPECT_STREQ(params->mapName, "demo") << "the campaign's mission, not the create screen's map";
    EXPECT_EQ(params->maxPlayers, 4u);
}

TEST_F(CareerLobby, ASaveThatCannotBeReadIsReportedAndTheCareerFlagStays) {
    Choose(screen->Saves(), 0);
    Host();
    Deliver();
    EXPECT_EQ(screens.prompts, std::vector<std::string>{LookupString("prompt_LoadCareerError")});
    // The prompt has no owner, so its answer is reported to no screen.
    EXPECT_EQ(screens.promptOwners, std::vector<const RegisteredObject*>{nullptr});
    EXPECT_TRUE(screens.events.empty()) << "the screen stays";
    EXPECT_TRUE(hub->codes.empty());
    // The failed load does not take back the custom career flag that was set before it.
    EXPECT_TRUE(debrief.campaigns.IsCustomCareer());
}

TEST_F(CareerLobby, AReadableSaveIsHostedOnItsNextMission) {
    Choose(screen->Saves(), 1);
    Host();
    std::unique_ptr<SessionStartParams> params = Prepared();
    ASSERT_NE(params, nullptr);
    EXPECT_TRUE(debrief.campaigns.IsCustomCareer());
    // SetUp emptied the career, so this name shows that the save was really loaded.
    EXPECT_STREQ(debrief.career.GetMissionName(), "demo");
}

TEST_F(CareerLobby, ACampaignWhoseMissionNamesNoKnownScenarioStartsWithAnEmptyMap) {
    // The choice is made while the scenario is still known. Only the hosting that follows meets
    // the empty list.
    Choose(screen->Careers(), 0);
    // The scenario went away after the campaigns were listed.
    ScenarioList none;
    debrief.campaigns.SetLinks(CampaignLinks{&debrief.career, &none, &debrief.setup, nullptr});
    Host();
    std::unique_ptr<SessionStartParams> params = Prepared();
    ASSERT_NE(params, nullptr);
    // The session is still prepared; the unknown scenario shows only in the empty map name.
    EXPECT_STREQ(params->mapName, "");
}

TEST_F(CareerLobby, WithoutAChoiceHostingDoesNothing) {
    Host();
    Deliver();
    EXPECT_TRUE(screens.events.empty());
    EXPECT_TRUE(hub->codes.empty());
}

} // namespace
