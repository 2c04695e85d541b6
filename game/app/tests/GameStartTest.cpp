// Starting and stopping a game, the mission's tables, the loading screen's
// stages and progress, and the players' loading lines.
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "AppFixture.h"
#include "TableTestSupport.h"
#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "game/app/Career.h"
#include "game/app/GameSetup.h"
#include "game/app/MissionRecord.h"
#include "game/app/MissionLoader.h"
#include "game/data/GameTables.h"
#include "game/data/SkinDataTable.h"
#include "game/entity/NetTransport.h"
#include "game/entity/TcpListenTransport.h"

namespace {

// Files the game looks for that no folder has: each name asked for is noted,
// and the ones put here open with their text.
class RecordingFiles : public FileManager {
public:
    // The set belongs to the test, which reads the names after the file manager has been given
    // this object.
    explicit RecordingFiles(std::set<std::string>& asked) : asked_(asked) {}
    void Put(const std::string& name, const std::string& text) { files_[Fold(name)] = text; }
    // The name is noted before the lookup, so a file that is missing still counts as asked for.
    // Null stands for missing; otherwise the caller gets the stream to own. Names are folded to
    // lower case on both sides, so a request for O_SKINS.DAT finds what was put as o_skins.dat.
    GMemStream* Open(const char* name) override {
        asked_.insert(Fold(name));
        const auto it = files_.find(Fold(name));
        return it == files_.end() ? nullptr : tabletest::StreamOf(it->second).release();
    }
    GStream* OpenRegion(const char*, uint32_t*, uint32_t*, int) override { return nullptr; }
    bool Find(const char* name, char*, uint32_t) override {
        asked_.insert(Fold(name));
        return files_.count(Fold(name)) != 0;
    }

private:
    static std::string Fold(std::string name) {
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    }
    std::set<std::string>& asked_;
    std::map<std::string, std::string> files_;
};

// Tests here drive a whole application frame by frame: a call or a key changes the state, and the
// loader moves through its stages as frames pass. The waits are bounded, so a stage that never
// comes fails an expectation instead of hanging.
class GameStartTest : public AppTest {
protected:
    // Frames until the application shows the screen; false when it never comes.
    bool RunUntilScreen(RecordingApp& app, int32_t screen, int frames = 40) {
        for (int i = 0; i < frames && app.appScreen != screen; ++i)
            Frame();
        return app.appScreen == screen;
    }
    MissionLoader* Loader(RecordingApp& app) { return static_cast<MissionLoader*>(app.missionLoader); }
    // A joining machine's game of the demo, loaded and waiting for the host on the loading screen.
    MissionLoader* JoinAndLoad(RecordingApp& app) {
        app.setup->Reset();
        app.setup->SetMap("demo");
        auto* local = new PlayerInfo;
        local->Set("player0", 0, 0, 4, 0, 0, 0, 0, 1);
        app.setup->AddPlayer(local);
        const int32_t lan = 1;
        app.OnAppEvent(kEventJoin, &lan, sizeof lan);
        MissionLoader* loader = Loader(app);
        if (!loader) return nullptr;
        // One frame brings the loader to its pause stage, where Escape skips both the wait and the
        // typing of the text.
        Frame();
        app.OnKeyDown(plat::VK_ESCAPE, 1);
        // Loaded: stage 3, and the loading panel hidden again for the loading prompt.
        for (int i = 0; i < 40; ++i) {
            Frame();
            // Both conditions are needed: the loading stage begins before the loading is done, and
            // the hidden panel marks its end. Running out of frames is not reported here, so a
            // caller that depends on the stage checks it.
            if (loader->GetStage() == MissionLoader::kStageLoading && !loader->Loading().IsVisible()) break;
        }
        return loader;
    }
    // Pixels are 16-bit and stored row by row, so (5, 5) in a frame 640 wide is element 5 * 640 +
    // 5 = 3205. The coordinates must lie inside the frame.
    uint16_t PixelAt(int x, int y) {
        const plat::headless::Frame& frame = plat::headless::LastFrame();
        return frame.pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)];
    }
};

// The player is not left before a black screen: the menus open again after the warning.
TEST_F(GameStartTest, MissingMapWarnsWithItsSceneFileAndGoesBackToTheMenus) {
    RecordingApp& app = Start();
    ASSERT_EQ(app.appScreen, kScreenMenus);
    // Boxes are collected until cleared; emptying them here makes the count of 1 belong to
    // StartMap alone.
    plat::headless::ClearMessageBoxes();
    app.StartMap("nowhere");
    const auto boxes = plat::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Map 'nowhere.scn' not found");
    EXPECT_EQ(app.appScreen, kScreenMenus);
    EXPECT_NE(app.menuDialog, nullptr);
    EXPECT_EQ(app.client, nullptr);
    EXPECT_EQ(app.missionLoader, nullptr);
}

TEST_F(GameStartTest, MapStartMakesBothGamesTheLoaderAndTheLocalPlayer) {
    RecordingApp& app = Start();
    app.StartMap("demo");
    EXPECT_EQ(app.appScreen, kScreenLoading);
    ASSERT_NE(app.client, nullptr);
    ASSERT_NE(app.server, nullptr);
    ASSERT_NE(Loader(app), nullptr);
    // IndexOf is negative for a layer that is not in the stack; at this point the loader is a
    // layer and the client exists without being one.
    EXPECT_GE(app.layers.IndexOf(app.missionLoader), 0);
    EXPECT_LT(app.layers.IndexOf(app.client), 0) << "the games join the layers with screen 6";
    EXPECT_EQ(app.setup->multiplayer, 0);
    EXPECT_EQ(app.setup->host, 1);
    const PlayerInfo* local = app.setup->GetLocalPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_STREQ(local->name.Text(), "player0");
    EXPECT_EQ(local->clientId, 0);
    EXPECT_EQ(local->slot, 0);
    EXPECT_EQ(local->race, 4);
    ASSERT_NE(local->transports[0].get(), nullptr);
    ASSERT_NE(local->transports[2].get(), nullptr);
    // A single-player game needs no socket: both of these transports stay inside the process.
    EXPECT_TRUE(local->transports[0]->IsInProcess());
    EXPECT_TRUE(local->transports[2]->IsInProcess());
    EXPECT_EQ(gEngineGlobals->gameTime, 0.01f);
}

TEST_F(GameStartTest, DeathmatchSwitchMakesEveryStartFreeForAll) {
    RecordingApp& app = Start({"-nointro", "-deathmatch", "-paintball"});
    app.StartMap("demo");
    EXPECT_EQ(app.setup->gameType, kGameFreeForAll);
    EXPECT_EQ(app.setup->respawnAI, 1);
    EXPECT_EQ(app.setup->paintball, 1);
    ASSERT_NE(Loader(app), nullptr);
    EXPECT_TRUE(Loader(app)->Skip()) << "a deathmatch game skips the establishing text";

    // A co-op game set up elsewhere and hosted becomes one too.
    app.StopGame();
    app.setup->Reset();
    app.setup->SetGameType(kGameCoop);
    // Co-op and 0 are the opposite of what the switch demands, so the values checked below must
    // come from the start itself.
    app.setup->respawnAI = 0;
    app.setup->singlePlayerMode = 1;
    app.setup->SetMap("demo");
    app.OnAppEvent(kEventHostStart, nullptr, 0);
    EXPECT_EQ(app.setup->gameType, kGameFreeForAll);
    EXPECT_EQ(app.setup->respawnAI, 1);
}

// Nothing is typed in a deathmatch game: the establishing stage is black and
// passes on its own, without a key, to the loading and the game.
TEST_F(GameStartTest, DeathmatchLoadingPassesTheBlackEstablishingStageToTheGame) {
    RecordingApp& app = Start({"-nointro", "-deathmatch"});
    app.StartMap("demo");
    MissionLoader* loader = Loader(app);
    ASSERT_NE(loader, nullptr);
    for (int i = 0; i < 5 && loader->GetStage() != MissionLoader::kStageEstablishing; ++i)
        Frame();
    ASSERT_EQ(loader->GetStage(), MissionLoader::kStageEstablishing);
    EXPECT_FALSE(loader->Establishing().IsVisible());
    EXPECT_STREQ(loader->Establishing().Text(), "") << "no opening text";
    EXPECT_TRUE(RunUntilScreen(app, kScreenGame, 10));
    EXPECT_EQ(app.missionLoader, nullptr);
    EXPECT_GE(app.layers.IndexOf(app.client), 0);
}

TEST_F(GameStartTest, StopEmptiesTheRegistryAndForgetsTheMissionTables) {
    RecordingApp& app = Start();
    app.StartMap("demo");
    app.LoadMissionData(true, true, false);
    ASSERT_TRUE(app.tables.IsLoaded(GameTable::Skins));
    ASSERT_TRUE(app.tables.IsLoaded(GameTable::Dialog));
    ASSERT_NE(app.sceneHandle, 0u);
    app.StopGame();
    EXPECT_EQ(app.tables.Registry().Index().Count(), 0);
    for (GameTable table : {GameTable::Skins, GameTable::Ammo, GameTable::Guns, GameTable::Effects,
                            GameTable::Sprites, GameTable::Dialog})
        EXPECT_FALSE(app.tables.IsLoaded(table)) << static_cast<int>(table);
    EXPECT_TRUE(app.tables.IsLoaded(GameTable::Characters)) << "the character table stays";
    EXPECT_EQ(app.client, nullptr);
    EXPECT_EQ(app.server, nullptr);
    EXPECT_EQ(app.sceneHandle, 0u);
    // Once more without a game: only the release runs.
    app.StopGame();
    EXPECT_EQ(app.tables.Registry().Index().Count(), 0);
}

TEST_F(GameStartTest, PerMapFilesAreReadOnlyWhenPresent) {
    RecordingApp& app = Start();
    std::set<std::string> asked;
    auto* files = new RecordingFiles(asked);
    // Just one of the six files exists, which tests the rule from both sides: each name must be
    // asked for, the one present must be read, and the other five must raise no message box.
    files->Put("o_skins.dat", "Skins\n{\n    mapskin  officer.gsm  0  0  0\n}\n");
    gEngineGlobals->fileManager->Add(files);
    app.StartMap("demo");
    plat::headless::ClearMessageBoxes();
    app.LoadMissionData(true, true, false);
    // The names are kept in a set, so a count of 1 says a file was asked for at least once, not
    // how often.
    for (const char* name : {"o_skins.dat", "o_ammo.dat", "o_guns.dat", "o_effects.dat", "o_dialog.dat",
                             "o_sprites.dat"})
        EXPECT_EQ(asked.count(name), 1u) << name;
    int32_t index = 0;
    GetSkinData("mapskin", &index);
    EXPECT_GT(index, 0) << "the present file was read";
    EXPECT_TRUE(plat::headless::MessageBoxes().empty()) << "the missing ones are skipped quietly";
    Loader(app)->LoadSounds();
    EXPECT_EQ(asked.count("o_sounds.dat"), 1u);
}

TEST_F(GameStartTest, EscapeInThePauseAlsoCompletesTheTyping) {
    RecordingApp& app = Start();
    app.StartMap("demo");
    MissionLoader* loader = Loader(app);
    ASSERT_NE(loader, nullptr);
    Frame();
    ASSERT_EQ(loader->GetStage(), MissionLoader::kStagePause);
    app.OnKeyDown(plat::VK_ESCAPE, 1);
    EXPECT_TRUE(loader->Skip());
    for (int i = 0; i < 3 && loader->GetStage() != MissionLoader::kStageEstablishing; ++i)
        Frame();
    ASSERT_EQ(loader->GetStage(), MissionLoader::kStageEstablishing);
    // Skipping shows in this one frame of typing: the whole text appears at once. The length check
    // keeps the comparison from passing as 0 equal to 0.
    Frame();
    const size_t length = std::strlen(loader->Establishing().Text());
    ASSERT_GT(length, 0u);
    EXPECT_EQ(loader->Establishing().Shown(), length);
}

TEST_F(GameStartTest, WithoutSkippingTheTextTypesAfterASecond) {
    RecordingApp& app = Start();
    app.StartMap("demo");
    MissionLoader* loader = Loader(app);
    for (int i = 0; i < 40 && loader->GetStage() != MissionLoader::kStageEstablishing; ++i)
        Frame();
    ASSERT_EQ(loader->GetStage(), MissionLoader::kStageEstablishing);
    // Time on the stage adds up to 500 ms, then 1100 ms, when the first character appears. Each
    // further step of 101 ms is just over the 100 ms between characters and adds one, which makes
    // 3; a single long frame would not add several.
    Frame(500);
    EXPECT_EQ(loader->Establishing().Shown(), 0u) << "nothing shows in the first second";
    Frame(600);
    Frame(101);
    Frame(101);
    EXPECT_EQ(loader->Establishing().Shown(), 3u) << "the first at once, then one a frame more than 100 ms apart";
}

TEST_F(GameStartTest, SinglePlayerLoadingPassesScreensSevenAndSix) {
    RecordingApp& app = Start();
    app.StartMap("demo");
    Frame();
    app.OnKeyDown(plat::VK_ESCAPE, 1);
    EXPECT_TRUE(RunUntilScreen(app, kScreenGame, 40));
    EXPECT_EQ(app.missionLoader, nullptr);
    EXPECT_GE(app.layers.IndexOf(app.server), 0);
    EXPECT_GE(app.layers.IndexOf(app.client), 0);
    EXPECT_EQ(app.openPromptCount, 0) << "the loader's pause ended with it";
}

TEST_F(GameStartTest, JoiningMachineWaitsForTheHostsStart) {
    RecordingApp& app = Start();
    MissionLoader* loader = JoinAndLoad(app);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(app.setup->multiplayer, 1);
    EXPECT_EQ(app.setup->host, 0);
    EXPECT_EQ(app.server, nullptr);
    ASSERT_EQ(loader->GetStage(), MissionLoader::kStageLoading);
    Frame();
    Frame();
    EXPECT_EQ(app.appScreen, kScreenLoading) << "loaded, it waits for the host";
    // Message 20, made as if it came from the server, is the start; putting it in the inbox stands
    // in for the network.
    loader->Inbox().Add(MakeLocalLinkMessage(20, nullptr, 0));
    Frame();
    EXPECT_EQ(app.appScreen, kScreenGame);
    EXPECT_EQ(app.missionLoader, nullptr);
}

TEST_F(GameStartTest, HostsAbortTakesTheJoiningMachineBackToTheLanLobby) {
    RecordingApp& app = Start();
    MissionLoader* loader = JoinAndLoad(app);
    ASSERT_NE(loader, nullptr);
    // Message 22 is the abort. The frame that reads it releases the game and shows the menus; the
    // move to the lobby comes through an event handled afterwards, so the lan check follows a
    // second Frame.
    loader->Inbox().Add(MakeLocalLinkMessage(22, nullptr, 0));
    Frame();
    EXPECT_EQ(app.client, nullptr);
    EXPECT_EQ(app.missionLoader, nullptr);
    EXPECT_EQ(app.appScreen, kScreenMenus);
    Frame();
    EXPECT_EQ(app.setup->lan, 1) << "event 20: back to the LAN lobby";
    EXPECT_EQ(app.setup->multiplayer, 0);
}

// The start and the abort are the host's word: the same messages claiming a client's sender change nothing.
TEST_F(GameStartTest, TheJoiningMachineTakesTheStartAndTheAbortOnlyFromTheServer) {
    RecordingApp& app = Start();
    MissionLoader* loader = JoinAndLoad(app);
    ASSERT_NE(loader, nullptr);
    for (const int32_t type : {20, 22}) {
        auto claim = std::make_unique<NetMessage>();
        claim->Set(kUnsequenced, 10, 3, type, nullptr, 0);
        loader->Inbox().Add(std::move(claim));
    }
    Frame();
    Frame();
    EXPECT_EQ(app.appScreen, kScreenLoading);
    EXPECT_EQ(app.missionLoader, loader);
    // The server's own start still works after the two claimed ones, so those were passed over
    // without blocking the inbox.
    loader->Inbox().Add(MakeLocalLinkMessage(20, nullptr, 0));
    Frame();
    EXPECT_EQ(app.appScreen, kScreenGame);
}

TEST_F(GameStartTest, RejectedPlayerBecomesAComputerPlayer) {
    RecordingApp& app = Start();
    MissionLoader loader(app);
    auto* remote = new PlayerInfo;
    remote->Set("guest", 3, 3, 4, 0, 0, 0, 0, 0);
    app.setup->AddPlayer(remote);
    // The career's entries of the player's slot and of another one; its officers' first names.
    for (int32_t officer = 19; officer <= 66; ++officer)
        app.GetCareer().SetOfficerFirstName(officer, "Rook");
    // All 48 officers, 19 to 66, share one first name, so the result is known whichever of them is
    // picked. The mission is begun first so that there is a current record to fetch.
    app.GetCareer().BeginMission();
    MissionRecord* record = app.GetCareer().CurrentRecord();
    ASSERT_NE(record, nullptr);
    // Two entries with the same name in different slots: a rename that matched by name instead of
    // slot would change both.
    for (const uint32_t slot : {2u, 3u}) {
        auto entry = std::make_unique<MissionCharacter>();
        entry->name = Str("guest");
        entry->index = slot;
        record->characters.push_back(std::move(entry));
    }
    // RejectPlayer takes a client id. 7 belongs to nobody, so nothing may change; 3 is the
    // guest's.
    loader.RejectPlayer(7);
    EXPECT_EQ(remote->computer, 0) << "no player of that client id";
    loader.RejectPlayer(3);
    EXPECT_EQ(remote->computer, 1);
    EXPECT_STREQ(remote->name.Text(), "Rook") << "a career officer's name";
    EXPECT_STREQ(record->FindCharacterByIndex(3)->name.Text(), remote->name.Text());
    EXPECT_STREQ(record->FindCharacterByIndex(2)->name.Text(), "guest");
    EXPECT_EQ(loader.GetStage(), MissionLoader::kStageLoading);
    // Renamed because a second rejection would give Rook again and go unnoticed.
    remote->name = Str("kept");
    loader.RejectPlayer(3);
    EXPECT_STREQ(remote->name.Text(), "kept") << "a computer player is not rejected again";
}

// The set-up screen's computer player is named after one of the career's officers.
TEST_F(GameStartTest, AComputerPlayerOfTheSetupTakesACareerOfficersName) {
    RecordingApp& app = Start();
    for (int32_t officer = 19; officer <= 66; ++officer)
        app.GetCareer().SetOfficerFirstName(officer, "Rook");
    const PlayerInfo* bot = app.setup->AddAIPlayer(2);
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->computer, 1);
    EXPECT_STREQ(bot->name.Text(), "Rook");
}

TEST_F(GameStartTest, ProgressOfAHundredPresentsWithoutDrawingThePanel) {
    RecordingApp& app = Start();
    MissionLoader loader(app);
    loader.Loading().Show();
    constexpr uint32_t kRed = 0x0000FF;
    // Fills the screen with a colour the panel does not have at the sampled point, so a later read
    // tells whether the panel was drawn over it. The constant has red in its low byte, the
    // COLORREF order of Windows.
    app.FillScreenRects(kRed, nullptr, 0);
    int presents = plat::headless::PresentCount();
    // The range is 0 to 100 and the step 50 of 100, so the value is 50. The later call passes null
    // and -1 to keep the text and the range, which makes 100 of 100 the value 100. That last value
    // is presented without a draw, so the draw count stays 1 while the present count rises.
    loader.SetProgress("prog_map", 0, 100, 50, 100);
    EXPECT_EQ(loader.Loading().Value(), 50);
    EXPECT_EQ(plat::headless::PresentCount(), presents + 1);
    EXPECT_EQ(loader.Loading().DrawCount(), 1);
    const uint16_t drawn = PixelAt(5, 5);

    app.FillScreenRects(kRed, nullptr, 0);
    presents = plat::headless::PresentCount();
    loader.SetProgress(nullptr, -1, -1, 100, 100);
    EXPECT_EQ(loader.Loading().Value(), 100);
    EXPECT_EQ(plat::headless::PresentCount(), presents + 1);
    EXPECT_EQ(loader.Loading().DrawCount(), 1);
    EXPECT_NE(PixelAt(5, 5), drawn) << "the red fill shows: the panel was not drawn again";

    presents = plat::headless::PresentCount();
    loader.SetProgress(nullptr, -1, -1, 100, 100);
    EXPECT_EQ(plat::headless::PresentCount(), presents) << "an unchanged value presents nothing";
}

TEST_F(GameStartTest, LoadingLineIsSeventySixBytesWithATerminatedText) {
    LoadingLine line;
    line.slot = 3;
    // Four different bytes, so the order shows: written low byte first they come out as 4, 3, 2,
    // 1.
    line.value = 0x01020304;
    line.scale = 6;
    line.SetText(std::string(100, 'x').c_str());
    // One byte longer than a record and filled with 0xEE, so a write past the end shows up in the
    // last byte. It also leaves room for the 77-byte read that is refused at the end.
    uint8_t bytes[LoadingLine::kSize + 1];
    std::memset(bytes, 0xEE, sizeof bytes);
    line.Write(bytes);
    EXPECT_EQ(bytes[LoadingLine::kSize], 0xEE) << "nothing past 76 bytes";
    const uint8_t head[12] = {3, 0, 0, 0, 4, 3, 2, 1, 6, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, head, sizeof head), 0);
    // Three 4-byte numbers take 12 bytes and the text 64, which gives 76. Of the 100 characters 63
    // fit, and byte 12 + 63 = 75 is the terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 12)), std::string(63, 'x'));
    EXPECT_EQ(bytes[75], 0);

    LoadingLine back;
    ASSERT_TRUE(back.Read(bytes, LoadingLine::kSize));
    EXPECT_EQ(back.slot, 3u);
    EXPECT_EQ(back.value, 0x01020304u);
    EXPECT_STREQ(back.text, line.text);
    // A record whose text runs to its end still reads as a terminated text.
    std::memset(bytes + 12, 'y', 64);
    ASSERT_TRUE(back.Read(bytes, LoadingLine::kSize));
    EXPECT_EQ(std::strlen(back.text), 63u);
    // The size must match exactly: 75 and 77 bytes are both refused.
    EXPECT_FALSE(back.Read(bytes, LoadingLine::kSize - 1));
    EXPECT_FALSE(back.Read(bytes, LoadingLine::kSize + 1));
}

TEST_F(GameStartTest, LoadingStatesFillTheSlotsLineInNetworkGamesOnly) {
    RecordingApp& app = Start();
    MissionLoader loader(app);
    app.setup->multiplayer = 0;
    loader.SetClientLoadingState(2, 2, true);
    EXPECT_EQ(loader.Loading().Line(2).value, 0u) << "not in a single-player game";
    app.setup->multiplayer = 1;
    struct Case {
        int32_t state;
        bool ok, server;
        uint32_t value, scale;
    };
    const Case cases[] = {
        {2, true, false, 3, 6}, {2, false, false, 0, 3}, {6, false, false, 4, 3},
        {0, true, true, 1, 3},  {2, false, true, 3, 3},
    };
    for (const Case& c : cases) {
        if (c.server)
            loader.SetServerLoadingState(4, c.state, c.ok);
        else
            loader.SetClientLoadingState(4, c.state, c.ok);
        EXPECT_EQ(loader.Loading().Line(4).value, c.value) << c.state << c.ok << c.server;
        EXPECT_EQ(loader.Loading().Line(4).scale, c.scale) << c.state << c.ok << c.server;
    }
    loader.SetClientLoadingState(4, 7, true);
    loader.SetServerLoadingState(4, 3, true);
    loader.SetClientLoadingState(10, 1, true);
    EXPECT_EQ(loader.Loading().Line(4).value, 3u) << "a state outside the table changes nothing";
}

} // namespace
