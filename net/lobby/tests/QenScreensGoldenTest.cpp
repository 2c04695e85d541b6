// How the online rooms, create-room and career lobby screens look, each built
// from its shipped script: the room list with three rooms (one closed), the
// create-room screen with a name typed, and the career lobby over one
// campaign and one save.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "DebriefTestSupport.h"
#include "SessionTestSupport.h"
#include "TableTestSupport.h"
#include "engine/display/tests/Golden.h"
#include "game/app/ScenarioList.h"
#include "game/data/GameTables.h"
#include "net/lobby/ChatRoomList.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/QenCareerLobby.h"
#include "net/lobby/QenLobbyChatPrompt.h"
#include "net/lobby/QenRoomScreens.h"
#include "net/lobby/RoomList.h"
#include "online/core/QenAPICore.h"
#include "platform/files.h"
#include "platform/tests/TempDir.h"
#include "ui/prompts/FixedPromptGame.h"
#include "ui/prompts/ItemList.h"
#include "ui/prompts/TextControl.h"

namespace session_test {
namespace {

// Gives the prompts a game that is networked but neither LAN, single-player nor deathmatch. Every
// other answer is an inert constant except ListSavedCareers, which supplies the row that the
// career case draws.
class SavedCareers : public FixedPromptGame {
public:
    bool IsNetworkGame() override { return true; }
    bool IsLanGame() override { return false; }
    bool IsSinglePlayerMode() override { return false; }
    bool IsDeathmatchGame() override { return false; }
    bool ObjectivesMet() override { return false; }
    void PressObserverView() override {}
    bool TakeOverOfficer() override { return false; }
    void RebuildScoreTable() override {}
    void RunScript(const char*) override {}
    // The two fields get different text, "nightshift" and "Night shift", so the picture tells
    // which one the lobby shows.
    std::vector<SavedCareer> ListSavedCareers() override {
        std::vector<SavedCareer> saves(1);
        saves[0].name.Assign("nightshift");
        saves[0].display.Assign("Night shift");
        return saves;
    }
    int32_t SaveCareer(const char*) override { return 0; }
    void SetTutorialFlags(uint32_t) override {}
    uint32_t TutorialFlags() override { return 0; }
};

// SetUp puts the data, fonts, key, core and client in place, Build turns a script into a prompt on
// the stack, and Shot compares its drawn frame. The globals set here hold raw pointers into the
// fixture, so TearDown clears them before their targets go.
class QenScreensGolden : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The data files are announced by bare file name before GameTables is constructed below;
        // keep that order.
        for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".dat") UseBuilt(entry.path().filename().string());
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        for (const char* file : {"lanlobby_bg.bmp", "lancreate_bg.bmp", "qen_hq_bg.bmp", "btn_lan_join.bmp",
                                 "btn_lan_back.bmp", "btn_qen_create.bmp", "btn_qen_select.bmp", "lan_lock.bmp",
                                 "Scroll_arrow_up.bmp", "Scroll_arrow_down.bmp"})
            UseBuilt(file);
        // Every font the scripts name: a missing one is a placeholder sprite whose letters are a few pixels high.
        for (const char* font : {"Baz_15pt_Lt_BLUE_Prompt", "Hel_12pt_blue", "Hel_11pt_Gray_general_text",
                                 "Hel_11pt_gray_general_text", "Hel_11pt_gold", "Hel_11pt_blue_general_text",
                                 "Hel_11pt_red_general_text", "Hel_11pt_green_general_text"})
            UseGeneratedFont(font);
        // The old folder is kept because the game folder is global and has to be put back for the
        // tests that follow.
        previousFolder_ = plat::GameFolder();
        plat::SetGameFolder(folder.path());
        // Binary mode and istreambuf_iterator keep each byte of the key, where formatted reading
        // would drop whitespace.
        std::ifstream key(VESK_TESTSERVICE_DATA "/kver.pub", std::ios::binary);
        folder.Write("data/kver.pub", std::string(std::istreambuf_iterator<char>(key), {}));
        // The core sits in an optional so that it is built here, after the game folder and its key
        // exist, and not with the fixture's members before SetUp runs.
        core_.emplace(true, true, false);
        lobby::LobbyHooks hooks;
        // No host name ever resolves, so the screens cannot depend on a name server.
        hooks.resolve = [](const std::string&, uint16_t, QenAPI::IPAddr&) { return false; };
        hooks.inSearchPaths = [](const char*) { return false; };
        lobby::SetLobbyHooks(hooks);
        // Registration comes before any Build, which expects each prompt and control named by a
        // script to be created.
        lobby::RegisterChatRoomList();
        lobby::RegisterQenLobbyChat();
        InstallItemLists();
        lobby::RegisterQenRoomScreens();
        lobby::LobbyClient::CreateInstance();
        client = lobby::LobbyClient::Instance();
    }
    void TearDown() override {
        // Prompts go first, while the client, core and tables they were built on still exist. Each
        // turn removes one until Top returns null.
        while (fake->stack.Top())
            fake->stack.Pop(false);
        lobby::LobbyClient::ReleaseInstance();
        core_->Stop();
        lobby::SetLobbyHooks({});
        plat::SetGameFolder(previousFolder_);
        SetGameTables(nullptr);
        tables.reset();
        SessionTest::TearDown();
    }
    // The prompt of the shipped script with its controls, on the prompt stack.
    EPrompt* Build(const char* script) {
        std::ifstream in(std::string(VESK_DATA_DIR) + "/" + script);
        EXPECT_TRUE(in.good()) << script;
        EPrompt* prompt = nullptr;
        std::string line;
        while (std::getline(in, line)) {
            // rfind with position 0 tests for a line start. The space in "prompt " keeps
            // "promptctrl" lines out of this branch.
            if (line.rfind("prompt ", 0) == 0) {
                prompt = Open(line.substr(7).c_str());
                EXPECT_NE(prompt, nullptr) << line;
            } else if (line.rfind("promptctrl ", 0) == 0 && prompt) {
                // The keyword and its space take 11 characters, and the bracket after them is
                // dropped along with the last one: "promptctrl (abc)" is 16 long, so substr(12, 3)
                // gives "abc".
                const std::string control = line.substr(12, line.size() - 13);
                EXPECT_NE(Add(prompt, control.c_str()), nullptr) << control;
            }
        }
        return prompt;
    }
    // The entry is handed to the client's room list and not deleted here. A closed value of 1
    // marks a room that asks for a password.
    void Room(const char* name, uint32_t members, const char* description, uint8_t closed = 0) {
        auto* entry = new lobby::RoomEntry;
        entry->name = Str(name);
        entry->description = Str(description);
        entry->memberCount = members;
        entry->closed = closed;
        client->Rooms().Append(entry);
    }
    // The comparison reads the last presented frame, so PresentFrame has to stand between drawing
    // and comparing.
    void Shot(EPrompt& prompt, const char* golden) {
        prompt.Draw();
        game->GEngine::PresentFrame();
        golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, golden);
    }

    std::unique_ptr<GameTables> tables;
    plat::test::TempDir folder;
    lobby::LobbyClient* client = nullptr;

private:
    std::optional<QenAPI::QenAPICore> core_;
    std::string previousFolder_;
};

TEST_F(QenScreensGolden, TheRoomListWithThreeRooms) {
    Room("Briefing Room", 12, "Where every shift starts");
    Room("Range", 3, "Talk about gear and tactics");
    Room("Night Watch", 2, "Invitation only", 1);
    EPrompt* rooms = Build("qenrooms.con");
    // A failed Build returns null and the cast of null is null too, so this one check guards the
    // dereference below.
    ASSERT_NE(dynamic_cast<lobby::QenLobbyRoomsPrompt*>(rooms), nullptr);
    Shot(*rooms, "qen_rooms.png");
}

TEST_F(QenScreensGolden, TheCreateRoomScreenWithANameAndAMaskedPassword) {
    EPrompt* create = Build("qencreaterm.con");
    ASSERT_NE(dynamic_cast<lobby::QenCreateRoomPrompt*>(create), nullptr);
    auto* name = dynamic_cast<EditTextControl*>(create->FindControl("etxtQenCreaRmName"));
    ASSERT_NE(name, nullptr);
    const std::string typed = "Cellar";
    // Seven characters are written, the six of "Cellar" and the ending null. The buffer is filled
    // behind the control's back, so UpdateWindow has to follow.
    std::copy(typed.begin(), typed.end() + 1, name->buffer.begin());
    name->UpdateWindow();
    auto* password = dynamic_cast<EditTextControl*>(create->FindControl("etxtQenCreaRmPass"));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->masked, 1) << "the room's password is shown as stars";
    EXPECT_EQ(name->masked, 0);
    const std::string secret = "key";
    std::copy(secret.begin(), secret.end() + 1, password->buffer.begin());
    password->UpdateWindow();
    Shot(*create, "qen_create_room.png");
}

TEST_F(QenScreensGolden, TheCareerLobbyWithACampaignAndASave) {
    prompt_test::FakeDebriefGame debrief;
    ScenarioList scenarios;
    // The name "patrol" is the scenario's short name, its file name and the entry in the campaign
    // file below; change all three together.
    auto stream = tabletest::StreamOf(
        "MapName\tdemo\nShortName\tpatrol\n}\nObjectives\n{\nboss Arrest 1\n}\nVESK_Start\n{\nfront\tHall\n}\n"
        "Terr_Start\n{\nback\tCellar\n}\nCharacters\n{\nBGboss\tboss\t\"B\"\tNONE\trifle\t1\trifle\t1\t100\t0\t1\t1"
        "\t1\t1\t1\t1\t0\t1\tOffice\n}\n");
    ASSERT_TRUE(scenarios.LoadScenarioFile(*stream, "patrol.scn"));
    folder.Write("campaigns/patrol.dat", "0\n{\nPatrols 1\n}\n1\n{\npatrol\n}\n");
    // The links and the campaign file both have to be in place before ScanCampaigns runs.
    debrief.campaigns.SetLinks(CampaignLinks{&debrief.career, &scenarios, &debrief.setup, nullptr});
    debrief.campaigns.ScanCampaigns();
    SavedCareers saves;
    SetDebriefGame(&debrief);
    SetFixedPromptGame(&saves);
    Screen(800, 600);
    EPrompt* career = Build("qencareer.con");
    ASSERT_NE(dynamic_cast<lobby::QenLobbyCareerPrompt*>(career), nullptr);
    // Unlike the room list, this screen gets one Update before it is drawn.
    career->Update();
    Shot(*career, "qen_career_lobby.png");
    // The game objects above are locals that die when this body ends, before TearDown runs. The
    // prompts are therefore popped here and the two globals cleared after them.
    while (fake->stack.Top())
        fake->stack.Pop(false);
    SetFixedPromptGame(nullptr);
    SetDebriefGame(nullptr);
}

} // namespace
} // namespace session_test
