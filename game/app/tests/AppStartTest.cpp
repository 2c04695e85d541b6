// The application's construction and initialisation as the program runs them.
#include <string>

#include "AppFixture.h"
#include "game/app/GameSetup.h"
#include "game/app/StandInMenu.h"
#include "game/app/PromptStack.h"
#include "game/app/Prompts.h"
#include "game/data/ConsoleWindow.h"
#include "game/data/GameTables.h"
#include "game/data/SoundDataTable.h"
#include "game/data/StringLookup.h"
#include "game/data/TableAssets.h"
#include "game/data/TextLabel.h"
#include "game/data/UIElementHost.h"
#include "game/entity/EntityGames.h"
#include "game/entity/NetSetup.h"
#include "platform/progress.h"

namespace {

// Gives the index of the first console line equal to the whole text, or -1 when there is none.
// Later output has higher indexes, so callers check for 0 or more and compare two results to learn
// which line came first.
int FindLine(const ConsoleWindow& console, const std::string& text) {
    for (int i = 0; i < console.LineCount(); ++i)
        if (text == console.Line(i)) return i;
    return -1;
}

// With the intro skipped the start ends in the menus at 1920 by 1080. The layer order matters:
// status label, prompt stack and console take indexes 0 to 2, and the menu dialog follows at 3.
TEST_F(AppTest, StartsWithWelcomeLayersAndTheMenus) {
    RecordingApp& app = Start({"-nointro"});
    ASSERT_NE(app.console, nullptr);
    EXPECT_GE(FindLine(*app.console, "*** Welcome to VESK3:JX build Nov 12 2001 ***"), 0);
    EXPECT_EQ(app.layers.At(0), app.statusLabel);
    EXPECT_EQ(app.layers.At(1), app.promptStack);
    EXPECT_EQ(app.layers.At(2), app.console);
    EXPECT_EQ(app.appScreen, kScreenMenus);
    ASSERT_NE(app.menuDialog, nullptr);
    EXPECT_EQ(app.layers.IndexOf(app.menuDialog), 3);
    EXPECT_EQ(gEngineGlobals->gameWidth, 1920);
    EXPECT_EQ(gEngineGlobals->gameHeight, 1080);
    EXPECT_EQ(app.lightingMode, 4);
    // The flag is tested with a mask because the field may hold other bits as well.
    EXPECT_TRUE(app.textureOptionFlags & GEngine::kDefaultFileFallback);
    EXPECT_EQ(TheGameApp(), &app);
    EXPECT_EQ(TheGameTables(), &app.tables);
}

// No words at all means the intro is played: the screen is 640 wide instead of the menus' 1920,
// and the movie is a prompt on top of the prompt stack.
TEST_F(AppTest, WithTheIntroTheLogoMovieOpensAt640By480) {
    RecordingApp& app = Start({});
    EXPECT_EQ(app.appScreen, kScreenLogoMovie);
    EXPECT_EQ(gEngineGlobals->gameWidth, 640);
    ASSERT_NE(app.promptStack->Top(), nullptr);
    // The cast gives null if the top prompt is of another type, so it is asserted before Movie()
    // is called.
    auto* movie = dynamic_cast<MoviePrompt*>(app.promptStack->Top());
    ASSERT_NE(movie, nullptr);
    EXPECT_STREQ(movie->Movie(), "tavlin.avi");
}

// Each script holds one word the console does not know, so each leaves an "Unknown command" line
// whose position shows when it ran. The first script runs without being named on the command line,
// and the second is named without its data folder.
TEST_F(AppTest, ConsoleScriptRunsBeforeTheCommandLine) {
    Write("data/console.con", "fromconsolecon\n");
    Write("data/late.con", "fromscript\n");
    RecordingApp& app = Start({"-nointro", "-script", "late.con"});
    const int early = FindLine(*app.console, "Unknown command: \"fromconsolecon\"");
    const int late = FindLine(*app.console, "Unknown command: \"fromscript\"");
    // The early line has to exist, because a -1 here would let the order check pass with the late
    // line alone. A missing late line fails the next check by itself, as -1 is not greater than
    // any found index.
    ASSERT_GE(early, 0);
    EXPECT_GT(late, early);
}

TEST_F(AppTest, FirstScreenFollowsTheCommandLine) {
    struct Case {
        std::vector<std::string> words;
        int32_t screen;
    };
    const Case cases[] = {
        {{"-join"}, kScreenNone},        {{"-host", "demo"}, kScreenNone},
        {{"-host"}, kScreenLogoMovie}, // without its map the option does nothing
        {{"-map"}, kScreenMenus},      // the intro is skipped all the same
        {{"-map", "demo"}, kScreenNone}, {{"-blmaps"}, kScreenMenus},
    };
    for (const Case& c : cases) {
        RecordingApp& app = Start(c.words);
        EXPECT_EQ(app.appScreen, c.screen) << c.words[0];
        // Each round starts a complete application, so the old one is deleted, the engine's
        // pointer to it is cleared, and the switches are reset; otherwise words such as -join
        // could still affect the next case.
        delete &app;
        gEngineGlobals->game = nullptr;
        ResetAppSwitches();
    }
}

TEST_F(AppTest, MapOnTheCommandLineStartsItThroughTheConsole) {
    RecordingApp& app = Start({"-map", "demo"});
    // The map is looked at after one frame, not straight after the start, which leaves the console
    // time to act on it.
    Frame();
    EXPECT_STREQ(app.currentMap.Text(), "demo");
}

TEST_F(AppTest, ScreenSizeBecomesThePreferredResolution) {
    windowSize = {800, 600}; // as the entry took it
    RecordingApp& app = Start({"-nointro", "-screensize", "800", "600"});
    EXPECT_EQ(app.prefs.resWidth, 800);
    EXPECT_EQ(app.prefs.resHeight, 600);
}

// A refused size is not moved to the nearest accepted one: 300 by 200 leaves 640 by 480 in the
// preferences.
TEST_F(AppTest, RefusedScreenSizeLeavesThePreferredResolutionAt640By480) {
    RecordingApp& app = Start({"-nointro", "-screensize", "300", "200"});
    EXPECT_EQ(app.prefs.resWidth, 640);
    EXPECT_EQ(app.prefs.resHeight, 480);
}

TEST_F(AppTest, CommandLineFlagsReachTheApplication) {
    // -modem and -seed each take the word after them as their value, while the other options here
    // stand alone.
    RecordingApp& app = Start({"-nointro", "-noai", "-modem", "28", "-deathmatch", "-seed", "7", "-handsup"});
    EXPECT_EQ(app.aiEnabled, 0);
    EXPECT_EQ(app.modemValue, 28);
    EXPECT_EQ(app.deathmatchFlag, 1);
    EXPECT_EQ(app.setup->seed, 7);
    EXPECT_EQ(app.handsUp, 1);
    // The log calls -noai an invalid parameter even though aiEnabled is 0 after the start; the
    // test holds both results in place.
    EXPECT_TRUE(Logged("Invalid command line parameter '-noai'"));
}

TEST_F(AppTest, ChecksummedFiles) {
    RecordingApp& app = Start();
    struct Case {
        const char* name;
        bool checksummed;
    };
    // The names mark the edges of the rule. Letter case does not matter, the ending has to be
    // exactly .dat, so "maps.datx" and a bare "dat" fail, and a second dot rules out "a.b.dat". A
    // digit closing the name is accepted in "officers2.dat", but the one inside "m3nu.dat" is not.
    const Case cases[] = {
        {"guns.dat", true},     {"GUNS.DAT", true},      {"modstrings.dat", false},
        {"strings.dat", false}, {"a.b.dat", false},      {"readme.txt", false},
        {"dat", false},         {"m3nu.dat", false},     {"mymaps.dat", false},
        {"maps.datx", false},   {"officers2.dat", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app.IsChecksummedFile(c.name), c.checksummed) << c.name;
}

TEST_F(AppTest, MemoryLimitsFollowThePhysicalMemory) {
    struct Case {
        uint32_t memory;
        uint64_t multiplier;
        uint32_t cache;
    };
    // The upper step lies just above 64000000 bytes: one byte more raises the multiplier from 2 to
    // 4. With 4, the 2D sprite limit is 4 * 24000000 = 96000000 and the 3D sprite and animation
    // limits are 16000000 each. The lightmap cache has its own steps and does not follow the
    // multiplier.
    const Case cases[] = {{64000001, 4, 16777216}, {64000000, 2, 8388608}, {32000000, 1, 2097152}};
    for (const Case& c : cases) {
        // The memory size has to be in place before Start(), since the limits are checked right
        // after it with no further call.
        gEngineGlobals->machineInfo->physicalMemory = c.memory;
        RecordingApp& app = Start();
        EXPECT_EQ(app.spriteLimit2D, c.multiplier * 24000000) << c.memory;
        EXPECT_EQ(app.spriteLimit3D, c.multiplier * 4000000) << c.memory;
        EXPECT_EQ(app.skelAnimLimit, c.multiplier * 4000000) << c.memory;
        EXPECT_EQ(app.lightmapBudget, c.cache) << c.memory;
        delete &app;
        gEngineGlobals->game = nullptr;
    }
}

TEST_F(AppTest, ConfiguredLightmapCacheStaysWithinTheEngineBounds) {
    struct Case {
        const char* value;
        uint32_t cache;
    };
    // The accepted range is 2097152 to 16777216. 4000000 lies inside and is kept, 100 is raised
    // and 99999999 is lowered. -5 ends at the lower bound, so it is not taken as a huge unsigned
    // number, which would have given the upper one.
    const Case cases[] = {{"4000000", 4000000}, {"100", 2097152}, {"99999999", 16777216}, {"-5", 2097152}};
    for (const Case& c : cases) {
        Write("data/config.dat", std::string("Strings\n{\n    placeholder 0\n    LightmapCacheSize ") + c.value +
                                     "\n    SpriteMemLimit2D 1000\n}\n");
        gEngineGlobals->machineInfo->physicalMemory = 16000000;
        RecordingApp& app = Start();
        EXPECT_EQ(app.lightmapBudget, c.cache) << c.value;
        // The sprite limit from the same file has no such lower bound: 1000 is used as written.
        EXPECT_EQ(app.spriteLimit2D, 1000u) << c.value;
        delete &app;
        gEngineGlobals->game = nullptr;
    }
}

TEST_F(AppTest, NoFileManagersIsFatalWithItsText) {
    // Without this file the start finds no file managers, which is fatal.
    std::filesystem::remove(folder / "vesk.ini");
    try {
        Start();
        // Reached if Start() returns. The headless platform reports the end of the process as a
        // ProcessExit exception, which lets the test read the exit code and carry on.
        FAIL() << "the start went on";
    } catch (const plat::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    const auto boxes = plat::headless::MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "No file managers found.  Check VESK.INI");
}

// The message names 640 by 480, not the 1600 by 1200 asked for, because the smaller mode is the
// last one tried before giving up. The app reference is dead once the exit has been thrown, so
// nothing below uses it.
TEST_F(AppTest, AnImpossibleModeIsFatalAfterThe640By480Retry) {
    plat::headless::SetPrimaryAdapter3D(false); // no 3-D mode at all, 640 by 480 neither
    RecordingApp& app = Start();
    try {
        app.SetWindowSize(1600, 1200, 1, 1);
        FAIL() << "the mode was set";
    } catch (const plat::ProcessExit& exit) {
        EXPECT_EQ(exit.code, 1);
    }
    gEngineGlobals->game = nullptr; // the fatal path deleted it
    const auto boxes = plat::headless::MessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().text, "Unable to set 3D video mode (640x480)");
}

// The third argument decides the result: with 0 the width becomes 640, with 1 it becomes 1920, and
// neither is the 1600 requested. Both calls return 1, so a caller has to read the engine globals
// to learn which size it got.
TEST_F(AppTest, AnUnofferedModeFallsBackUnlessForced) {
    RecordingApp& app = Start();
    EXPECT_EQ(app.SetWindowSize(1600, 1200, 0, 0), 1);
    EXPECT_EQ(gEngineGlobals->gameWidth, 640);
    EXPECT_EQ(app.SetWindowSize(1600, 1200, 1, 0), 1);
    EXPECT_EQ(gEngineGlobals->gameWidth, 1920);
}

TEST_F(AppTest, LowDetailTurnsLowResolutionTexturesOn) {
    RecordingApp& app = Start();
    // Cleared first, so that the 1 checked below must come from SetWindowSize seeing detail 0.
    app.lowResTextures = 0;
    app.prefs.detail = 0;
    app.SetWindowSize(800, 600, 0, 0);
    EXPECT_EQ(app.lowResTextures, 1);
}

TEST_F(AppTest, TablesGetTheEngineHandles) {
    Start();
    EXPECT_NE(TheTableAssets().FindSprite("cursor"), 0u);
}

TEST_F(AppTest, FileExitCommandQuits) {
    RecordingApp& app = Start();
    EXPECT_EQ(app.MessageFilter(273, 40016, 0), 1);
    plat::Msg msg;
    bool quit = false;
    // Empties the message queue and remembers whether a quit message was among its entries,
    // whatever else was waiting before or after it.
    while (plat::PeekMessage(&msg, true))
        quit = quit || msg.message == plat::WM_QUIT;
    EXPECT_TRUE(quit);
    // The return value tells that the message kind was handled, not that the command was known:
    // another number still gives 1, while a key message carrying 40016 gives 0.
    EXPECT_EQ(app.MessageFilter(273, 1, 0), 1);
    EXPECT_EQ(app.MessageFilter(plat::WM_KEYDOWN, 40016, 0), 0);
}

TEST_F(AppTest, SequenceCounterWraps) {
    RecordingApp& app = Start();
    EXPECT_EQ(app.NextMessageSequence(), 1);
    // The counter is returned before it advances, so 65535 is still handed out and the field then
    // goes to 0 as a 16-bit number would.
    app.messageSequence = 65535;
    EXPECT_EQ(app.NextMessageSequence(), 65535);
    EXPECT_EQ(app.messageSequence, 0);
}

} // namespace

namespace {

TEST_F(AppTest, InstallsItselfBehindTheWaitingInterfacesAndLeavesThemEmpty) {
    RecordingApp& app = Start();
    EXPECT_EQ(GetUIElementHost(), &app);
    EXPECT_EQ(GetGameStateSource(), &app);
    // The application has several base classes, so its NetSetup part may have a different address
    // from the object itself; the cast makes the two pointers comparable.
    EXPECT_EQ(&TheNetSetup(), static_cast<NetSetup*>(&app));
    gEngineGlobals->gameTime = 3.5f;
    EXPECT_FLOAT_EQ(TheEntityApp().GameTime(), 3.5f);
    TheEntityApp().ConsoleText("from an entity");
    EXPECT_STREQ(app.console->Line(app.console->LineCount() - 1), "from an entity");
    // 6 is 4 + 2, so the mask 2 is on and the mask 1 is off. The argument is a mask and not a bit
    // number, for bit number 1 is set in 6.
    app.prefs.CheatFlags = 6;
    EXPECT_TRUE(IsCheatOn(2));
    EXPECT_FALSE(IsCheatOn(1));
    EXPECT_TRUE(TheEntityApp().AreCheatsOn());
    app.prefs.netPort = 17000;
    EXPECT_EQ(TheNetSetup().GamePort(), 17000);
    app.setup->host = 1;
    EXPECT_TRUE(TheNetSetup().IsHost());
    EXPECT_EQ(TheSetupLinks().GetActiveProfile(), app.prefs.GetActiveOfficerProfile());
    EXPECT_FALSE(TheSetupLinks().HostsOnlineRoom()); // not online

    // Once the application is gone the host and state pointers are null, but TheEntityApp() can
    // still be called and answers that cheats are off, although the deleted preferences held 6.
    delete &app;
    gEngineGlobals->game = nullptr;
    EXPECT_EQ(TheGameApp(), nullptr);
    EXPECT_EQ(GetUIElementHost(), nullptr);
    EXPECT_EQ(GetGameStateSource(), nullptr);
    EXPECT_FALSE(TheEntityApp().AreCheatsOn());
}

} // namespace

namespace {

// A missing texture, sound or movie still gets a handle that leads to an object. The empty message
// box list shows that no fatal error was raised on the way.
TEST_F(AppTest, MissingFilesLoadTheDefaultsInsteadOfEndingTheGame) {
    RecordingApp& app = Start();
    EXPECT_NE(app.GetTexture(app.FindOrCreateTexture("no_such_texture", true)), nullptr);
    EXPECT_NE(app.GetSoundRes(app.FindOrCreateSoundRes("no_such_sound.wav", true)), nullptr);
    EXPECT_NE(app.GetMovie(app.FindOrCreateMovie("no_such_movie.avi", true, true)), nullptr);
    EXPECT_TRUE(plat::headless::MessageBoxes().empty());
}

} // namespace

TEST_F(AppTest, TheLoadingDialogFollowsTheStartAndClosesBeforeTheFirstScreen) {
    using Step = plat::headless::ProgressStep;
    // The captions are registered before Start(), which shows them while it runs, and the recorded
    // steps are cleared so that the list holds this start alone.
    plat::RegisterResourceString(1001, "Loading Game Files...");
    plat::RegisterResourceString(1002, "Loading Mods and Drop-In Missions...");
    plat::RegisterResourceString(1003, "Loading Scenarios...");
    plat::headless::ClearProgressSteps();
    RecordingApp& app = Start();
    EXPECT_EQ(plat::OpenedProgressDialog(), 0);
    EXPECT_EQ(progressDialog, 0);
    EXPECT_EQ(app.appScreen, kScreenMenus);

    // The captions in order, the bar moving while the files are scanned.
    std::vector<std::string> captions;
    int moves = 0;
    const std::vector<Step> steps = plat::headless::ProgressSteps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().kind, Step::Open);
    EXPECT_EQ(steps.back().kind, Step::Close);
    for (const Step& step : steps) {
        // The opening step carries a caption too, which is why four captions are expected from one
        // opening and three changes. Position steps are counted by adding the comparison as 0 or
        // 1.
        if (step.kind == Step::Open || step.kind == Step::Caption) captions.push_back(step.caption);
        moves += step.kind == Step::Position;
    }
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(captions, (std::vector<std::string>{"Loading Files...", "Loading Game Files...",
                                                  "Loading Mods and Drop-In Missions...", "Loading Scenarios..."}));
    EXPECT_GT(moves, 0);
}

TEST_F(AppTest, InterfaceSoundsPlayFromTheSoundTable) {
    RecordingApp& app = Start();
    const SoundData* click = GetSoundData("click");
    ASSERT_NE(click, nullptr);
    ASSERT_NE(click->handle, 0u);
    app.PlayUISound("click");
    // Asking again with the same handle and name yields the sound that PlayUISound started, so its
    // playing state can be read.
    const ResourceHandle sound = app.FindOrCreateSound(click->handle, "click");
    EXPECT_FALSE(app.IsSoundDone(sound));
    // Names the table lacks stay silent.
    app.PlayUISound("no_such_sound");
    // A null name is accepted as well; the test passes if both calls simply return.
    app.PlayUISound(nullptr);
}

TEST_F(AppTest, TheSetupRecordAsksTheScenariosForNamesAndFindsNoneYet) {
    RecordingApp& app = Start();
    GameSetup& setup = *app.setup;
    setup.SetScenario(3);
    setup.SetMap("lobby");
    EXPECT_STREQ(setup.subTypeLabel.Text(), LookupString("OPS_GAMESUBTYPE_SCENARIO"));
    // A value other than 0 is stored so that the last check proves PrepareMission resets it. Until
    // then the index has no scenario to take a name from, and both names come out empty.
    setup.entryPointIndex[0] = 2;
    setup.RefreshEntryPointNames();
    EXPECT_STREQ(setup.entryPointNames[0].Text(), "");
    EXPECT_STREQ(setup.entryPointNames[1].Text(), "");
    setup.PrepareMission("other");
    EXPECT_EQ(setup.entryPointIndex[0], 0);
}
