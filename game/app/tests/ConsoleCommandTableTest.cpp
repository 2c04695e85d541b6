// The console commands the application answers: start, single, stats, quit, showconsole.
#include "game/app/ConsoleCommandTable.h"
#include "AppFixture.h"
#include "engine/GCamera.h"
#include "engine/display/PixelMasks.h"
#include "engine/math/ScreenVertex.h"
#include "engine/render/GRenderContext.h"
#include "engine/render/GTexture.h"
#include "game/app/ConsoleServices.h"
#include "game/app/GameButtonTable.h"
#include "game/app/GameSetup.h"
#include "game/app/PromptBase.h"
#include "game/app/PromptStack.h"
#include "game/data/ConsoleWindow.h"
#include "platform/headless.h"
#include <iterator>
#include <tuple>

namespace {

// Empties the message queue and tells whether a quit message was in it. The loop goes on after
// finding one, so nothing is left for a later check.
bool QuitQueued() {
    plat::Msg msg;
    bool quit = false;
    while (plat::PeekMessage(&msg, true))
        quit = quit || msg.message == plat::WM_QUIT;
    return quit;
}

TEST_F(AppTest, StartSingleAndPlusPostTheMap) {
    struct Case {
        const char* line;
        const char* map;
    };
    // None of these maps exists: the start that the posted map reaches names its scene file.
    const Case cases[] = {
        {"start single vault", "vault"},
        {"START Single   office", "office"},
        {"single warehouse", "warehouse"},
        {"+ bank", "bank"},
        {"single", ""},
    };
    RecordingApp& app = Start();
    for (const Case& c : cases) {
        // Boxes accumulate, so they are cleared to let the count of one below belong to this line.
        plat::headless::ClearMessageBoxes();
        app.console->ExecuteCommand(c.line);
        // The command just posts the map; the start, and with it the message box, happens in the
        // next frame.
        Frame();
        const auto boxes = plat::headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.line;
        EXPECT_EQ(boxes[0].text, std::string("Map '") + c.map + ".scn' not found") << c.line;
    }
}

TEST_F(AppTest, StartTakesOnlySingleAndAMap) {
    RecordingApp& app = Start();
    for (const char* line : {"start host demo", "start join demo", "start single", "start singledemo"}) {
        // A marker that would be replaced if the command started a map after all.
        app.currentMap = Str("before");
        app.console->ExecuteCommand(line);
        Frame();
        EXPECT_STREQ(app.currentMap.Text(), "before") << line;
        // line + 6 skips "start ", so "start host demo" is reported with "host demo". "start
        // single" is refused without a map, whereas plain "single" accepts an empty one.
        const std::string expected = std::string("Invalid parameter(s): \"") + (line + 6) + "\"";
        EXPECT_STREQ(app.console->Line(app.console->LineCount() - 1), expected.c_str()) << line;
    }
}

TEST_F(AppTest, StatsToggles) {
    RecordingApp& app = Start();
    app.console->ExecuteCommand("stats");
    EXPECT_EQ(app.showStats, 1);
    // Command names are matched without regard to case.
    app.console->ExecuteCommand("STATS");
    EXPECT_EQ(app.showStats, 0);
}

TEST_F(AppTest, QuitEndsTheLoop) {
    RecordingApp& app = Start();
    // Clears out earlier messages, so the quit found below must come from the command.
    QuitQueued();
    app.console->ExecuteCommand("quit");
    EXPECT_TRUE(QuitQueued());
}

TEST_F(AppTest, ShowConsoleNeedsShiftAndPermission) {
    RecordingApp& app = Start();
    app.console->ExecuteCommand("showconsole");
    EXPECT_FALSE(app.console->IsVisible());
    // From here Shift is held, so the next refusal is due to consoleAllowed alone.
    plat::headless::KeyDown(plat::VK_SHIFT);
    app.consoleAllowed = 0;
    app.console->ExecuteCommand("showconsole");
    EXPECT_FALSE(app.console->IsVisible());
    app.consoleAllowed = 1;
    app.console->ExecuteCommand("showconsole");
    EXPECT_TRUE(app.console->IsVisible());
    // The key state belongs to the platform layer, not to the fixture, and would otherwise stay
    // pressed for later tests.
    plat::headless::KeyUp(plat::VK_SHIFT);
}

TEST(ConsoleCommandTable, EndsWithANullRecordAndKeepsTheInterpretersOwn) {
    int count = 0;
    bool run = false;
    // The table has no length of its own; a null name ends it.
    for (const ConsoleCommand* c = kConsoleCommandTable; c->name; ++c, ++count)
        run = run || std::string(c->name) == "run";
    EXPECT_TRUE(run);
    EXPECT_GE(count, 10);
}

} // namespace

namespace {

// Records what the commands ask of the games.
class FakeGames : public CommandGames {
public:
    bool HasClientGame() override { return client; }
    bool HasServerGame() override { return server; }
    bool HasUserInterface() override { return userInterface; }
    bool HasAIEntity() override { return aiEntity; }
    // The inverse of HasServerGame, so clearing server turns the fake into a pure client.
    bool IsClientMachine() override { return !server; }
    void SendEntityCommand(const char* text, uint32_t size) override { sent.emplace_back(text, size); }
    // One entity, which is why listents is expected to report a total of 1.
    std::vector<std::pair<std::string, std::string>> ServerEntities() override { return {{"Door", "d1"}}; }
    bool LocalPlayerPosition(GVector& out) override {
        // spawn turns this position into its last word, "origin=1.00 2.50 3.00".
        out = GVector{1.0f, 2.5f, 3.0f};
        return true;
    }
    bool DumpLocalPlayer() override { return false; }
    void CreateEntity(const char* className, const std::vector<std::string>& words) override {
        spawned = className;
        spawnWords = words;
    }
    void SetButtonState(int32_t button, bool pressed) override { buttons.emplace_back(button, pressed); }
    // No speaker is known, so dialog has to fall back on its default code.
    int32_t FindSpeakerCode(const char*) override { return -1; }
    void PlayDialog(const char*, const char*, const char*, int32_t speaker) override { lastSpeaker = speaker; }
    void TraceSegment(const GVector& from, const GVector& to, uint32_t flags) override {
        ++traces;
        // Keeps a running verdict over all segments instead of storing half a million of them:
        // each coordinate must lie from -500 to 499 and equal its own integer part.
        for (float c : {from.x, from.y, from.z, to.x, to.y, to.z})
            inRange = inRange && c >= -500.0f && c <= 499.0f && c == static_cast<float>(static_cast<int>(c));
        traceFlags = flags;
    }
    void DrawClientView() override {
        ++views;
        // Asking for the surface marks the texture as used, which is what the texture statistics
        // count.
        for (GTexture* t : drawn)
            TextureSurfaceOf(t, 0);
    }
    bool ApplyHands(bool) override { return true; }

    bool client = true, server = true, userInterface = true, aiEntity = false;
    std::vector<std::pair<std::string, uint32_t>> sent;
    std::string spawned;
    std::vector<std::string> spawnWords;
    std::vector<std::pair<int32_t, bool>> buttons;
    int32_t lastSpeaker = 0;
    int views = 0;
    std::vector<GTexture*> drawn; // textures each view draws
    int traces = 0;
    bool inRange = true;
    uint32_t traceFlags = 0;
};

class CommandsTest : public AppTest {
protected:
    void TearDown() override {
        // The fake games are locals of the test body and are gone by now, so the pointer must be
        // dropped before the application shuts down.
        SetCommandGames(nullptr);
        AppTest::TearDown();
    }
    std::string LastLine(RecordingApp& app) const {
        const int32_t n = app.console->LineCount();
        // An empty console gives an empty text instead of reading line -1.
        return n ? app.console->Line(n - 1) : "";
    }
    int32_t Lines(RecordingApp& app) const { return app.console->LineCount(); }
};

TEST(ConsoleCommandTable, HoldsTheFortyFourCommandsInOrder) {
    const char* const names[] = {
        "btn",        "stats",        "quit",        "savecon",   "start",     "single",     "+",        "stop",
        "clearcon",   "clearlog",     "logger",      "logmsg",    "flat",      "lmaps",      "blmaps",   "?",
        "help",       "ent",          "entity",      "listents",  "mapkey",    "defmacro",   "run",      "genconscript",
        "ptfile",     "showconsole",  "ai",          "texstats",  "memstats",  "screenshot", "whereami", "whichsound",
        "sound",      "pan",          "dialog",      "testtrace", "paintball", "spawn",      "prompt",   "promptctrl",
        "popprompts", "ShellExecute", "UDPReliable", "handsup"};
    size_t i = 0;
    for (const ConsoleCommand* c = kConsoleCommandTable; c->name; ++c, ++i) {
        // Stops before names is read past its end if the table has grown.
        ASSERT_LT(i, std::size(names));
        EXPECT_STREQ(c->name, names[i]);
        EXPECT_TRUE(c->help && *c->help) << c->name;
    }
    EXPECT_EQ(i, std::size(names));
    // The aliases share their help text: "+" with "single" here, "entity" with "ent" below.
    EXPECT_STREQ(kConsoleCommandTable[6].help, kConsoleCommandTable[5].help);
    EXPECT_STREQ(kConsoleCommandTable[18].help, kConsoleCommandTable[17].help);
}

TEST_F(CommandsTest, FlagCommandsReportAndRefuseOtherWords) {
    struct Case {
        const char* line;
        const char* last; // the console's last line afterwards
    };
    // The order matters because the flag carries over: it is False at first, "True" is refused,
    // and after "on" the query reports True.
    const Case cases[] = {
        {"UDPReliable", "UDP Reliable flag: False"},           {"UDPReliable True", "Invalid parameter(s): \"True\""},
        {"udpreliable on", "UDP Reliable flag set to True"},   {"UDPReliable", "UDP Reliable flag: True"},
        {"UDPReliable OFF", "UDP Reliable flag set to False"}, {"logger maybe", "Invalid parameter(s): \"maybe\""},
    };
    RecordingApp& app = Start();
    for (const Case& c : cases) {
        app.console->ExecuteCommand(c.line);
        EXPECT_EQ(LastLine(app), c.last) << c.line;
    }
    // These must add no line to the console at all.
    for (const char* quiet : {"help", "?", "logger on", "logger off", "HELP"}) {
        const int32_t before = Lines(app);
        app.console->ExecuteCommand(quiet);
        EXPECT_EQ(Lines(app), before) << quiet;
    }
}

TEST_F(CommandsTest, EntityCommandsNeedASingleSimulation) {
    RecordingApp& app = Start();
    // Without games installed there is no simulation to send the command to.
    app.console->ExecuteCommand("ent door1 open");
    EXPECT_EQ(LastLine(app), "Simulation must be running first");
    FakeGames games;
    SetCommandGames(&games);
    app.console->ExecuteCommand("entity door1 open");
    ASSERT_EQ(games.sent.size(), 1u);
    EXPECT_EQ(games.sent[0].first, "door1 open");
    // Ten characters of "door1 open" plus the terminating zero, which is sent along.
    EXPECT_EQ(games.sent[0].second, 11u);
    app.console->ExecuteCommand("ent");
    EXPECT_EQ(LastLine(app), "Invalid parameter(s): \"\"");
    app.console->ExecuteCommand("listents");
    EXPECT_EQ(LastLine(app), "1 entities total");
    // Without a server the entities have no names to list, so the command is refused with a
    // different message.
    games.server = false;
    app.console->ExecuteCommand("listents");
    EXPECT_EQ(LastLine(app), "This command must be run from the server (client entities are unnamed)");
}

TEST_F(CommandsTest, SpawnNeedsATargetNameAndAddsTheOrigin) {
    RecordingApp& app = Start();
    FakeGames games;
    SetCommandGames(&games);
    app.console->ExecuteCommand("spawn door");
    EXPECT_EQ(LastLine(app), "Must specify targetname");
    // The refusal comes before the games are asked to create anything.
    EXPECT_TRUE(games.spawned.empty());
    app.console->ExecuteCommand("spawn door targetname=d1,origin=5,6,7");
    EXPECT_EQ(games.spawned, "door");
    // Commas separate words, so origin=5,6,7 falls into three. The player's position is then
    // appended as another origin.
    EXPECT_EQ(games.spawnWords,
              (std::vector<std::string>{"targetname=d1", "origin=5", "6", "7", "origin=1.00 2.50 3.00"}));
    std::string line = "spawn door targetname=d1";
    // Makes 121 words together with targetname. The first 100 are kept, so index 99 holds k98, and
    // the added origin makes 101.
    for (int i = 0; i < 120; ++i)
        line += " k" + std::to_string(i) + "=1";
    app.console->ExecuteCommand(line.c_str());
    ASSERT_EQ(games.spawnWords.size(), 101u);
    EXPECT_EQ(games.spawnWords[99], "k98=1");
    games.server = false;
    app.console->ExecuteCommand("spawn door targetname=d1");
    EXPECT_EQ(LastLine(app), "Entities can only be spawned at the server.");
}

TEST_F(CommandsTest, ButtonsGoToTheClientAndUnknownOnesToTheDebugOutput) {
    RecordingApp& app = Start();
    FakeGames games;
    SetCommandGames(&games);
    const int32_t before = Lines(app);
    app.console->ExecuteCommand("btn +nosuch");
    // An unknown button leaves the console untouched; the complaint goes to the debug output.
    EXPECT_EQ(Lines(app), before);
    EXPECT_TRUE(Logged("'nosuch' does not map to a button"));
    // The name is taken from the button table, so the test follows a renaming there. The minus
    // sign means release, hence the false below.
    const std::string crouch = std::string("btn -") + GameButtonName(kButtonCrouch);
    app.console->ExecuteCommand(crouch.c_str());
    ASSERT_EQ(games.buttons.size(), 1u);
    EXPECT_EQ(games.buttons[0], std::make_pair(kButtonCrouch, false));
    // A name without + or - says neither press nor release and is refused.
    app.console->ExecuteCommand("btn crouch");
    EXPECT_EQ(LastLine(app), "Invalid parameter(s): \"crouch\"");
}

TEST_F(CommandsTest, SoundStopNamesAMissingInstance) {
    RecordingApp& app = Start();
    // A missing instance is named in the answer, while a missing argument gives the usage of that
    // subcommand and an unknown subcommand gives the general usage.
    app.console->ExecuteCommand("sound stop nope");
    EXPECT_EQ(LastLine(app), "Sound instance 'nope' not found");
    app.console->ExecuteCommand("sound stop");
    EXPECT_EQ(LastLine(app), "Usage: sound stop <instance name>|all");
    app.console->ExecuteCommand("sound start");
    EXPECT_EQ(LastLine(app), "Usage: sound start <resource name> [loop]");
    app.console->ExecuteCommand("sound start nothing.wav");
    EXPECT_EQ(LastLine(app), "Sound resource 'nothing.wav' not found (be sure to include the extension)");
    app.console->ExecuteCommand("sound louder");
    EXPECT_EQ(LastLine(app), "Usage: sound [enable|disable|start|stop]");
}

class NamedPrompt : public PromptBase {
public:
    explicit NamedPrompt(const char* name) : PromptBase(name, false) {}
};

TEST_F(CommandsTest, PopPromptsStopsAtTheNamedPromptOrClosesAll) {
    RecordingApp& app = Start();
    // Start may leave prompts open, and the counts below need an empty stack.
    app.PopAllPrompts();
    for (const char* name : {"a", "b", "c"})
        app.PushPrompt(new NamedPrompt(name));
    // From a, b, c the top one closes, and b stops the command before its count of 3 is used up.
    // The name matches despite its case.
    app.console->ExecuteCommand("popprompts 3 B");
    ASSERT_EQ(app.GetPromptStack()->Count(), 2);
    // Without words one prompt is closed.
    app.console->ExecuteCommand("popprompts");
    EXPECT_EQ(app.GetPromptStack()->Count(), 1);
    app.PushPrompt(new NamedPrompt("d"));
    // With a and d open no prompt is called zz, so both are closed.
    app.console->ExecuteCommand("popprompts 3 zz");
    EXPECT_EQ(app.GetPromptStack()->Count(), 0);
}

TEST_F(CommandsTest, PopPromptsWithOneWordPopsThatManyAndAtLeastOne) {
    RecordingApp& app = Start();
    const struct {
        const char* line;
        // Starting from four prompts, 3 leaves one. A count of 0 or one that is not a number still
        // closes one, and a count above the stack's height empties it.
        int32_t left;
    } cases[] = {{"popprompts 3", 1}, {"popprompts 0", 3}, {"popprompts x", 3}, {"popprompts 9", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        app.PopAllPrompts();
        for (const char* name : {"a", "b", "c", "d"})
            app.PushPrompt(new NamedPrompt(name));
        app.console->ExecuteCommand(c.line);
        EXPECT_EQ(app.GetPromptStack()->Count(), c.left);
    }
}

// Builds a real control for any text and counts the later steps, so a test can see how far the
// command went.
class CountingFactory : public ControlFactory {
public:
    UIElement* Build(const char*) override { return new ProbeLayer; }
    int32_t AddToPrompt(PromptBase&, UIElement*) override { return ++added; }
    void Complete(UIElement*) override { ++completed; }
    int added = 0, completed = 0;
};

TEST_F(CommandsTest, PromptCtrlWithoutAPromptFreesTheControl) {
    RecordingApp& app = Start();
    app.PopAllPrompts();
    CountingFactory factory;
    SetControlFactory(&factory);
    app.console->ExecuteCommand("promptctrl button x");
    // With no prompt open, the built control must be neither added nor completed.
    EXPECT_EQ(factory.added, 0);
    EXPECT_EQ(factory.completed, 0);
    // The factory is a local, so it has to be unregistered before the test ends; the next line
    // also shows the command being refused without one.
    SetControlFactory(nullptr);
    app.console->ExecuteCommand("promptctrl button x");
    EXPECT_EQ(LastLine(app), "Invalid parameter(s): \"button x\"");
}

TEST_F(CommandsTest, ScreenshotsCountUpAndHoldTheFrame) {
    RecordingApp& app = Start();
    // Two shots without a name get successive numbers, starting at vesk0000.bmp.
    app.console->ExecuteCommand("screenshot");
    app.console->ExecuteCommand("screenshot");
    for (const char* name : {"vesk0000.bmp", "vesk0001.bmp"}) {
        const std::filesystem::path path = folder / name;
        ASSERT_TRUE(std::filesystem::exists(path)) << name;
        std::ifstream file(path, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // 54 bytes are the two headers of a BMP file, 14 and 40, so a longer file holds pixels as
        // well.
        ASSERT_GT(bytes.size(), 54u);
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        // Offset 28 of a BMP file holds the bits per pixel.
        EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24);
    }
    EXPECT_TRUE(Logged("Saved screenshot vesk0001.bmp."));
    // A path leading out of the folder is refused.
    app.console->ExecuteCommand("screenshot ../outside.bmp");
    EXPECT_EQ(LastLine(app), "Invalid path ../outside.bmp");
}

TEST_F(CommandsTest, PanoramaChecksItsRangesAndRestoresTheView) {
    RecordingApp& app = Start();
    float fovBefore = 0;
    app.GetViewport(nullptr, nullptr, nullptr, &fovBefore);
    app.console->ExecuteCommand("pan shot 25");
    EXPECT_TRUE(Logged("Field of view must be between 30 and 120"));
    // The range check comes before the first picture is written.
    EXPECT_FALSE(std::filesystem::exists(folder / "shot_0.bmp"));
    app.console->ExecuteCommand("pan shot 90 45");
    // Steps of 45 degrees make 360 / 45 = 8 pictures, numbered 0 to 7.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(std::filesystem::exists(folder / ("shot_" + std::to_string(i) + ".bmp"))) << i;
    EXPECT_FALSE(std::filesystem::exists(folder / "shot_8.bmp"));
    float fovAfter = 0;
    app.GetViewport(nullptr, nullptr, nullptr, &fovAfter);
    // The panorama changes the field of view for its pictures and must put the old one back.
    EXPECT_FLOAT_EQ(fovAfter, fovBefore);
    app.console->ExecuteCommand("pan shot 60 2");
    EXPECT_TRUE(Logged("Degrees must be between 5 and 90"));
}

TEST_F(CommandsTest, PointFileKeepsAThousandAndTwentyFourPointsAndSwapsYAndZ) {
    RecordingApp& app = Start();
    std::string text;
    // 1100 points, 76 more than the 1024 that are kept.
    for (int i = 0; i < 1100; ++i)
        text += std::to_string(i) + " 2 3\n";
    Write("many.pts", text);
    app.console->ExecuteCommand("ptfile many.pts");
    EXPECT_EQ(app.debugLineCount, 1024);
    // The third line is not three numbers, so reading stops there: the two points before it stay,
    // and the valid fourth line is not reached.
    Write("bad.pts", "1 2 3\n4 5 6\n7 x 9\n10 11 12\n");
    app.console->ExecuteCommand("ptfile bad.pts");
    ASSERT_EQ(app.debugLineCount, 2);
    const auto* points = static_cast<const GScreenVertex*>(app.debugLines);
    // The file's 4 5 6 becomes x 4, y 6, z 5, because the second and third coordinates change
    // places.
    EXPECT_EQ(points[1].x, 4.0f);
    EXPECT_EQ(points[1].y, 6.0f);
    EXPECT_EQ(points[1].z, 5.0f);
    EXPECT_EQ(points[1].diffuse, 0xFFFF0000u);
    app.console->ExecuteCommand("ptfile none.pts");
    EXPECT_EQ(LastLine(app), "Cannot open none.pts");
    // Without a file name the command removes the points on display.
    app.console->ExecuteCommand("ptfile");
    EXPECT_EQ(app.debugLineCount, 0);
}

TEST_F(CommandsTest, ShellExecuteOpensOnlyTypedTargets) {
    RecordingApp& app = Start();
    // The list of opened targets may already hold entries, so the test compares against its size
    // at the start.
    const size_t before = OpenedTargets().size();
    // The same command is tried from a script and from a key binding, and neither may open
    // anything; it is honoured when it arrives through ExecuteTypedLine.
    Write("data/open.con", "ShellExecute https://example.org\n");
    app.console->ExecuteCommand("run open.con");
    app.console->Interpreter().SetKeyBinding('K', 1, "ShellExecute https://example.org");
    app.console->Interpreter().OnBoundKey('K', 0, 1);
    EXPECT_EQ(OpenedTargets().size(), before);
    app.console->Interpreter().ExecuteTypedLine("ShellExecute https://example.org");
    ASSERT_EQ(OpenedTargets().size(), before + 1);
    EXPECT_EQ(OpenedTargets().back(), "https://example.org");
    // Even a typed target is refused when it is a local path, and nothing is added to the list.
    app.console->Interpreter().ExecuteTypedLine("ShellExecute /etc/passwd");
    EXPECT_EQ(LastLine(app), "Invalid path /etc/passwd");
    EXPECT_EQ(OpenedTargets().size(), before + 1);
}

} // namespace

namespace {

TEST_F(CommandsTest, StatisticsGoOnlyToTheDebugOutput) {
    RecordingApp& app = Start();
    const int32_t before = Lines(app);
    app.console->ExecuteCommand("memstats");
    app.console->ExecuteCommand("texstats");
    EXPECT_EQ(Lines(app), before);
    EXPECT_TRUE(Logged("Loaded Resources:"));
    EXPECT_TRUE(Logged("Texture usage:"));
    bool frameRate = false;
    // The frame rate varies, so the line is recognised by its beginning.
    for (const std::string& line : debug)
        frameRate = frameRate || line.rfind("Frame rate: ", 0) == 0;
    EXPECT_TRUE(frameRate);
    // Counting is switched on just for the command's own views and must be off again afterwards.
    EXPECT_EQ(app.textureStatsOn, 0);
}

// The textures the 72 views draw are counted once each, by size, in rows of height.
TEST_F(CommandsTest, TextureStatisticsListTheSizesTheViewsDrew) {
    RecordingApp& app = Start();
    FakeGames games;
    SetCommandGames(&games);
    // Two textures share the size 64 by 32, so they have to appear as one entry with a count of 2.
    for (const auto& [name, w, h] : {std::tuple{"a", 64, 32}, {"b", 64, 32}, {"c", 8, 8}, {"d", 256, 256}})
        games.drawn.push_back(app.GetTexture(app.CreateTexture(name, w, h)));
    // Removes earlier output, so the report starts at index 0.
    debug.clear();
    app.console->ExecuteCommand("texstats");
    EXPECT_EQ(games.views, 72);
    // One row per height, doubling from 4 to 256: 8 is the second row, 32 the fourth and 256 the
    // seventh. Heights without textures leave a blank row.
    const std::vector<std::string> expected = {"Texture usage:", "   ",           "   8x8=1  ", "   ",
                                               "   64x32=2  ",   "   ",           "   ",        "   256x256=1  "};
    ASSERT_GE(debug.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(debug.begin(), debug.begin() + 8), expected);
    // (2 x 2048 + 64 + 65536) texels at 2 bytes.
    EXPECT_EQ(debug[8].rfind("Texture memory: visible from here=136K, system memory used by all textures=", 0), 0u)
        << debug[8];
}

TEST_F(CommandsTest, GameFlowCommandsPostTheirEvents) {
    RecordingApp& app = Start();
    app.console->ExecuteCommand("start host m");
    EXPECT_EQ(LastLine(app), "Invalid parameter(s): \"host m\"");
    app.console->ExecuteCommand("paintball");
    EXPECT_EQ(app.GetSetup().paintball, 1);
    // flat and lmaps take effect at once by setting the lighting mode, with no frame needed in
    // between.
    app.console->ExecuteCommand("flat");
    EXPECT_EQ(app.lightingMode, 3);
    app.console->ExecuteCommand("lmaps");
    EXPECT_EQ(app.lightingMode, 4);
    app.console->ExecuteCommand("dialog a b c");
    EXPECT_EQ(LastLine(app), "Simulation must be running first");
    FakeGames games;
    SetCommandGames(&games);
    // dialog needs three words; the fourth, the speaker, is optional.
    app.console->ExecuteCommand("dialog a b");
    EXPECT_EQ(LastLine(app), "Invalid parameter(s): \"a b\"");
    app.console->ExecuteCommand("dialog a b c nobody");
    // The fake does not know the speaker and answers -1, which the command replaces with 1002.
    EXPECT_EQ(games.lastSpeaker, 1002);
}

} // namespace

namespace {

TEST_F(CommandsTest, TestTraceRunsHalfAMillionWholeNumberSegments) {
    RecordingApp& app = Start();
    FakeGames games;
    SetCommandGames(&games);
    const int32_t before = Lines(app);
    app.console->ExecuteCommand("testtrace");
    // The result belongs in the debug output, so the console must not grow.
    EXPECT_EQ(Lines(app), before);
    EXPECT_EQ(games.traces, 500000);
    EXPECT_TRUE(games.inRange);
    EXPECT_EQ(games.traceFlags, 3211404u);
    // The figures follow from 500000 rays in 1 ms: 1 / 500000 = 0.000002 ms for a ray, and 500000
    // / 0.001 s = 500000000 rays a second.
    EXPECT_TRUE(Logged("500000 rays traced in 1 ms (0.000002 ms/ray, 500000000 rays/sec)"));
}

TEST_F(CommandsTest, SoundStartNamesItsInstancesInTurn) {
    RecordingApp& app = Start();
    // Instance names carry a running number, so the second start must not reuse the first name.
    app.console->ExecuteCommand("sound start default.wav");
    EXPECT_EQ(LastLine(app), "Sound started as instance StartCmdSound1");
    app.console->ExecuteCommand("sound start default.wav loop");
    EXPECT_EQ(LastLine(app), "Sound started as instance StartCmdSound2");
    app.console->ExecuteCommand("sound");
    // The listing ends with a rule of 37 hyphens, so the instance itself has to be searched for in
    // the lines above.
    EXPECT_EQ(LastLine(app), std::string(37, '-'));
    bool listed = false;
    for (int32_t i = 0; i < Lines(app); ++i)
        listed = listed || std::string(app.console->Line(i)).find("instance=StartCmdSound2") != std::string::npos;
    EXPECT_TRUE(listed);
    app.console->ExecuteCommand("sound stop StartCmdSound1");
    // The first instance must still be known under its name when it is stopped, whether or not it
    // has finished playing.
    EXPECT_NE(LastLine(app), "Sound instance 'StartCmdSound1' not found");
}

} // namespace

namespace {

TEST_F(CommandsTest, AiNeedsAHostWithItsCellMapOrTheBuildWord) {
    RecordingApp& app = Start();
    // The cell map's file name is derived from this map name, giving nomap.ccm, which does not
    // exist.
    app.currentMap = Str("nomap");
    FakeGames games;
    SetCommandGames(&games);
    struct Case {
        bool userInterface, aiEntity, server;
        const char* line;
        const char* last;
    };
    // The cases follow the order of the checks: user interface, existing AI, server, then the map
    // file. Each passes the checks before its own.
    const Case cases[] = {
        {false, false, true, "ai", "User Interface must be started first."},
        {true, true, true, "ai", "AI Entity already created."},
        {true, false, false, "ai", "Can't start the AI on a Client."},
        {true, false, true, "ai", "nomap.ccm not found -- use 'ai build' to build."},
    };
    for (const Case& c : cases) {
        games.userInterface = c.userInterface;
        games.aiEntity = c.aiEntity;
        games.server = c.server;
        app.console->ExecuteCommand(c.line);
        EXPECT_EQ(LastLine(app), c.last) << c.last;
    }
    EXPECT_TRUE(games.spawned.empty());
    // The fake still has the last case's settings, so all conditions but the map file are met; the
    // build word lifts that one.
    app.console->ExecuteCommand("ai build");
    EXPECT_EQ(games.spawned, "AI_Entity");
    EXPECT_EQ(games.spawnWords, std::vector<std::string>{"targetname=AI"});
}

} // namespace

namespace {

TEST_F(CommandsTest, ReportsOfTheSmallCommands) {
    RecordingApp& app = Start();
    app.console->ExecuteCommand("savecon");
    EXPECT_EQ(LastLine(app), "Usage: savecon <filename>");
    app.console->ExecuteCommand("savecon con.txt");
    EXPECT_EQ(LastLine(app), "Console text saved to 'con.txt'");
    app.console->ExecuteCommand("whereami");
    EXPECT_TRUE(Logged("You are in a maze of twisty passages, all alike (not in a valid region)."));
    app.console->ExecuteCommand("whichsound");
    EXPECT_TRUE(Logged("Useage: whichsound <index>"));
    app.console->ExecuteCommand("whichsound 999999");
    EXPECT_TRUE(Logged("Invalid sound index."));
    // Without games the command has nobody to apply it to, and the flag stays 0.
    app.console->ExecuteCommand("handsup");
    EXPECT_EQ(app.handsUp, 0);
    FakeGames games;
    SetCommandGames(&games);
    // With games that accept the change the flag toggles: on with this call, off with the next.
    app.console->ExecuteCommand("handsup");
    EXPECT_EQ(app.handsUp, 1);
    app.console->ExecuteCommand("handsup");
    EXPECT_EQ(app.handsUp, 0);
}

} // namespace

namespace {

TEST_F(CommandsTest, EntityCommandsAreRefusedInANetworkGame) {
    RecordingApp& app = Start();
    FakeGames games;
    SetCommandGames(&games);
    // The games are present and running as a server, so the network setting alone causes the
    // refusals.
    app.GetSetup().multiplayer = 1;
    for (const char* line : {"ent door1 open", "entity door1 open", "listents"}) {
        app.console->ExecuteCommand(line);
        EXPECT_EQ(LastLine(app), "Command not available in multiplayer.") << line;
    }
    // The refusal comes before any text is handed to the games.
    EXPECT_TRUE(games.sent.empty());
    app.GetSetup().multiplayer = 0;
}

// Paints a few blocks of colour into the back buffer as the client view.
class PaintingGames : public FakeGames {
public:
    explicit PaintingGames(GameApp& app) : app_(app) {}
    void DrawClientView() override {
        ++views;
        // left covers the corner up to 64 by 48 and spot a small area from 100, 30; the pixels
        // checked at the end, 10, 10 and 103, 32, lie inside them.
        const plat::Rect left{0, 0, 64, 48}, spot{100, 30, 107, 35};
        app_.FillSprite(app_.screenSprite, 0x0000FF, &left, 1.0f);
        app_.FillSprite(app_.screenSprite, 0x00FF00, &spot, 1.0f);
    }

private:
    GameApp& app_;
};

// Reads four bytes with the lowest first. Going through uint8_t keeps bytes above 127 from turning
// negative, and the top byte is widened to unsigned before the shift by 24.
uint32_t Word(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

TEST_F(CommandsTest, AScreenshotHoldsThePresentedFramePixelForPixel) {
    RecordingApp& app = Start();
    PaintingGames games(app);
    SetCommandGames(&games);
    // The console is opened first to show that the shot takes the view without it and brings it
    // back.
    app.ShowConsole();
    app.console->ExecuteCommand("screenshot frame.bmp");
    EXPECT_EQ(games.views, 1);
    EXPECT_TRUE(app.console->IsVisible()); // shown again after the shot

    std::ifstream file(folder / "frame.bmp", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 54u);
    const plat::headless::Frame& frame = plat::headless::LastFrame();
    // A BMP file stores its width at offset 18 and its height at 22.
    const uint32_t width = Word(bytes, 18), height = Word(bytes, 22);
    ASSERT_EQ(width, static_cast<uint32_t>(frame.width));
    ASSERT_EQ(height, static_cast<uint32_t>(frame.height));
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const size_t rowBytes = (width * 3 + 3) / 4 * 4;
    ASSERT_EQ(bytes.size(), 54 + rowBytes * height);
    size_t differing = 0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const size_t at = 54 + (height - 1 - y) * rowBytes + x * 3; // rows bottom up, blue first
            // Packs the pixel with red lowest and blue highest, the layout DisplayPixelToColor
            // returns, so the two can be compared directly.
            const uint32_t saved = static_cast<uint8_t>(bytes[at + 2]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                   static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 16;
            const uint32_t shown = DisplayPixelToColor(frame.pixels[y * width + x]);
            // Differences are counted instead of checked one by one, so a bad picture gives one
            // failure and not one for each pixel.
            differing += saved != shown;
        }
    EXPECT_EQ(differing, 0u);
    // The painted blocks are in the picture, not a blank frame on both sides.
    const auto pixel = [&](uint32_t x, uint32_t y) { return DisplayPixelToColor(frame.pixels[y * width + x]); };
    EXPECT_NE(pixel(10, 10), pixel(200, 200));
    EXPECT_NE(pixel(103, 32), pixel(200, 200));
}

TEST_F(CommandsTest, APanoramaPutsTheCameraBackWhereItWas) {
    RecordingApp& app = Start();
    ASSERT_NE(app.camera, nullptr);
    // An off-centre view with an uneven height, so that a camera put back to some default would be
    // noticed.
    app.SetCameraTarget(GVector{5.0f, 1.0f, -2.0f}, false);
    app.SetCameraEye(GVector{8.0f, 6.0f, 10.0f});
    struct View {
        GVector eye, target;
        float yaw, pitch, fov;
    };
    // Copies the values out, since the camera object itself changes while the panorama runs.
    const auto view = [&] {
        const GCamera& c = *app.camera;
        return View{c.eye, c.target, c.yaw, c.pitch, c.fov};
    };
    const View before = view();
    app.console->ExecuteCommand("pan shot 90 45");
    // The last of the eight pictures proves that the camera really went round before it is
    // compared.
    ASSERT_TRUE(std::filesystem::exists(folder / "shot_7.bmp"));
    const View after = view();
    for (const auto& [was, is] : {std::pair{before.eye, after.eye}, std::pair{before.target, after.target}}) {
        // Turning and restoring go through float arithmetic, so small tolerances replace exact
        // equality.
        EXPECT_NEAR(is.x, was.x, 1e-3f);
        EXPECT_NEAR(is.y, was.y, 1e-3f);
        EXPECT_NEAR(is.z, was.z, 1e-3f);
    }
    EXPECT_NEAR(after.yaw, before.yaw, 1e-4f);
    EXPECT_NEAR(after.pitch, before.pitch, 1e-4f);
    EXPECT_NEAR(after.fov, before.fov, 1e-6f);
}

} // namespace
