// The command line's readings: the entry's split and window options, the
// constructor's pre-scan, and the initialisation's option loop over a bare engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/NullGame.h"
#include "game/app/AppSwitches.h"
#include "game/app/CommandLine.h"
#include "game/data/ChatOwner.h"

namespace {

// Keeps console lines apart from log texts, so a test can show that an option ran a command
// without complaining, or the reverse.
class RecordingSink : public InitOptionSink {
public:
    void RunConsoleLine(const char* line) override { lines.emplace_back(line); }
    void Log(const char* text) override { log.emplace_back(text); }
    std::vector<std::string> lines, log;
};

// Imitates the argument array of main. The pointers refer to the strings held in the same object,
// so it must outlive the call that reads them.
struct Words {
    explicit Words(std::vector<std::string> text) : text(std::move(text)) {
        // this->text is the member; the plain name is the parameter, which has already been moved
        // from.
        for (std::string& w : this->text)
            pointers.push_back(w.data());
    }
    char** data() { return pointers.data(); }
    int count() const { return static_cast<int>(pointers.size()); }
    std::vector<std::string> text;
    std::vector<char*> pointers;
};

class CommandLineTest : public ::testing::Test {
protected:
    // The switches and engine globals outlast a test, so they are reset on both sides of it.
    void SetUp() override {
        ResetAppSwitches();
        ResetEngineGlobals();
    }
    void TearDown() override {
        ResetAppSwitches();
        ResetEngineGlobals();
    }
    // The result is fresh for each run, but engine and sink carry over, so tests that run twice
    // clear the log in between.
    InitOptionResult RunInit(std::vector<std::string> text) {
        Words words(std::move(text));
        InitOptionResult result;
        RunInitOptions(words.data(), words.count(), engine, sink, result);
        return result;
    }
    NullGame engine;
    RecordingSink sink;
};

TEST_F(CommandLineTest, EntrySplitsAtBlanksCommasAndTabsAndReadsOnlyTheLimit) {
    // A run of separators counts as one, so no empty words appear.
    EXPECT_EQ(SplitEntryWords("-window,-screensize\t800  600"),
              (std::vector<std::string>{"-window", "-screensize", "800", "600"}));
    EXPECT_TRUE(SplitEntryWords(nullptr).empty());
    // The run of letters fills the part that is read exactly; the blank and "tail" lie beyond it
    // and are dropped.
    const std::string longLine = std::string(kEntryLineLimit - 1, 'a') + " tail";
    const auto words = SplitEntryWords(longLine.c_str());
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0].size(), kEntryLineLimit - 1);
}

TEST_F(CommandLineTest, EntryWindowOptions) {
    struct Case {
        const char* line;
        int32_t fullScreen;
        AppSize size;
    };
    // A size is taken when it reaches 320 by 240, and a refused one leaves 640 by 480. A number
    // too large for an int is held at 2147483647.
    const Case cases[] = {
        {"-window", 0, {640, 480}},
        {"-window -FULLSCREEN", 1, {640, 480}},
        {"-screensize 800 600", 1, {800, 600}},
        {"-screensize 300 200", 1, {640, 480}}, // below 320 by 240: ignored
        {"-screensize 320 240", 1, {320, 240}},
        {"-screensize 800", 1, {640, 480}}, // the height counts as 0
        {"-screensize 0 1024 -window", 0, {640, 480}},
        {"-screensize 99999999999 600", 1, {2147483647, 600}},
    };
    for (const Case& c : cases) {
        // windowSize is global, so without the reset a case would start with the size of the one
        // before.
        ResetAppSwitches();
        int32_t fullScreen = 1;
        ApplyEntryWords(SplitEntryWords(c.line), fullScreen);
        EXPECT_EQ(fullScreen, c.fullScreen) << c.line;
        EXPECT_EQ(windowSize.width, c.size.width) << c.line;
        EXPECT_EQ(windowSize.height, c.size.height) << c.line;
    }
}

TEST_F(CommandLineTest, PreScanChoosesRendererIntroMultitextureAndAI) {
    // -noai takes effect although it follows -map, so this pass does not treat it as the map's
    // name.
    Words words({"-SOFTWARE", "-nomultitex", "-map", "-noai", "-console"});
    PreScanResult result;
    PreScanWords(words.data(), words.count(), engine, result);
    EXPECT_EQ(rendererChoice, 3);
    EXPECT_EQ(engine.multitextureAllowed, 0);
    EXPECT_EQ(playIntro, 0);
    EXPECT_EQ(result.aiEnabled, 0);
    EXPECT_EQ(result.consoleAllowed, 1);

    ResetAppSwitches();
    // -software selects renderer 3 and -primary selects 2.
    Words last({"-software", "-primary"});
    PreScanWords(last.data(), last.count(), engine, result);
    EXPECT_EQ(rendererChoice, 2); // the last renderer word wins
}

TEST_F(CommandLineTest, ScreenSizeNeedsTwoPositiveNumbers) {
    // The 320 by 240 minimum of the entry line does not apply here; positive numbers are enough.
    EXPECT_TRUE(RunInit({"-screensize", "300", "200"}).screenSizeGiven);
    EXPECT_TRUE(sink.log.empty());

    // With a single number nothing is consumed, so 800 is read again as an option and logged a
    // second time.
    const InitOptionResult trailing = RunInit({"-screensize", "800"});
    EXPECT_FALSE(trailing.screenSizeGiven);
    EXPECT_EQ(sink.log, (std::vector<std::string>{"Error: invalid size specified for -screensize",
                                                  "Invalid command line parameter '800'"}));

    sink.log.clear();
    // Two numbers are consumed even when one is refused, so there is a single message and -nointro
    // is still read as an option.
    EXPECT_FALSE(RunInit({"-screensize", "0", "600", "-nointro"}).screenSizeGiven);
    EXPECT_EQ(sink.log, (std::vector<std::string>{"Error: invalid size specified for -screensize"}));
}

TEST_F(CommandLineTest, ModemTakesANumberButNoOption) {
    // A word starting with an option dash is not taken as the number. The value stays at 100, and
    // -noai is then read on its own, where this loop does not know it.
    InitOptionResult r = RunInit({"-modem", "-noai"});
    EXPECT_EQ(r.modemValue, 100);
    EXPECT_EQ(sink.log, (std::vector<std::string>{"Invalid command line parameter '-noai'"}));
    EXPECT_EQ(RunInit({"-modem", "28"}).modemValue, 28);
    EXPECT_EQ(RunInit({"-modem"}).modemValue, 100);
}

TEST_F(CommandLineTest, OptionsWithAnArgumentRunTheirLineOrLogTheirUsage) {
    InitOptionResult r = RunInit({"-map", "demo", "-script", "a.con", "-ptfile", "p.pts", "-skinname", "s"});
    EXPECT_TRUE(r.mapStarted);
    // -skinname takes its argument but runs no console line, so three lines come from four
    // options.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"start single demo", "run a.con", "ptfile p.pts"}));
    EXPECT_TRUE(sink.log.empty());

    struct Case {
        const char* option;
        const char* usage;
    };
    const Case cases[] = {
        {"-map", "Usage: -map <map name>"},
        {"-script", "Usage: -script <script name>"},
        {"-ptfile", "Usage: -ptfile <file name>"},
        {"-host", "Usage: -host <map name>"},
        {"-seed", "Usage: -seed <#>"},
        {"-primarygun", "Usage: -primarygun <name>"},
        {"-skinname", "Usage: -skinname <name>"},
        {"-officername", "Usage: -officername <name>"},
        {"-camoname", "Usage: -camoname <name>"},
    };
    for (const Case& c : cases) {
        sink.lines.clear();
        sink.log.clear();
        // The option is the last word, so its argument is missing: the usage text is logged and
        // nothing else may change.
        const InitOptionResult last = RunInit({c.option});
        EXPECT_EQ(sink.log, (std::vector<std::string>{c.usage})) << c.option;
        EXPECT_TRUE(sink.lines.empty()) << c.option;
        EXPECT_FALSE(last.mapStarted || last.noFirstScreen || last.seedGiven) << c.option;
    }
}

TEST_F(CommandLineTest, HostAndJoinOpenNoScreen) {
    EXPECT_TRUE(RunInit({"-join"}).noFirstScreen);
    // The host's address may follow -join; an option there is not taken for one.
    const InitOptionResult peer = RunInit({"-join", "127.0.0.2:20000"});
    EXPECT_TRUE(peer.join);
    EXPECT_EQ(peer.joinPeer, "127.0.0.2:20000");
    const InitOptionResult option = RunInit({"-join", "-deathmatch"});
    EXPECT_TRUE(option.join);
    EXPECT_EQ(option.joinPeer, "");
    EXPECT_TRUE(option.deathmatch);
    InitOptionResult host = RunInit({"-host", "demo", "-seed", "42"});
    EXPECT_TRUE(host.noFirstScreen);
    EXPECT_TRUE(host.seedGiven);
    EXPECT_EQ(host.seed, 42);
    EXPECT_TRUE(sink.log.empty());
}

TEST_F(CommandLineTest, EngineWordsAndTheirLogTexts) {
    RunInit({"-nomirrors", "-monolmaps", "-lowrestex", "-lineskip"});
    EXPECT_EQ(engine.mirrorsOn, 0);
    EXPECT_EQ(engine.monoLightmaps, 1);
    EXPECT_EQ(engine.lowResTextures, 1);
    // The renderer has not been chosen as 3 here, so -lineskip neither sets the flag nor logs.
    EXPECT_EQ(gEngineGlobals->lineSkip, 0); // line skipping is the software rasteriser's
    EXPECT_EQ(sink.log,
              (std::vector<std::string>{"Disabling mirrors", "Force mono lightmaps", "Forcing low res textures"}));

    sink.log.clear();
    // Set directly because the renderer words belong to the pre-scan, not to this loop.
    rendererChoice = 3;
    RunInit({"-hirestex", "-lineskip"});
    EXPECT_EQ(engine.lowResTextures, 0);
    EXPECT_EQ(gEngineGlobals->lineSkip, 1);
    EXPECT_EQ(sink.log, (std::vector<std::string>{"Forcing high res textures", "Setting SW line skip mode"}));
}

TEST_F(CommandLineTest, FlagsOfTheGameAndTheNetwork) {
    InitOptionResult r = RunInit({"-deathmatch", "-paintball", "-handsup", "-blmaps", "-qenunreliable", "-udpreliable",
                                  "-nop2p", "-editprompts", "-nosysmsg", "-verifyanims"});
    EXPECT_EQ(r.deathmatch, 1);
    EXPECT_EQ(r.paintball, 1);
    EXPECT_EQ(r.handsUp, 1);
    EXPECT_EQ(playIntro, 0);
    EXPECT_EQ(buildLightmapsPending, 1);
    EXPECT_EQ(qenUnreliable, 1);
    EXPECT_EQ(udpReliable, 1);
    EXPECT_EQ(noPeerToPeer, 1);
    EXPECT_EQ(editPrompts, 1);
    EXPECT_FALSE(ChatSystemMessagesOn());
    EXPECT_TRUE(sink.log.empty());
}

TEST_F(CommandLineTest, UnknownWordsOnlyLog) {
    // -window and -software pass silently, as words already dealt with by an earlier pass.
    // -console and -noai are logged although the pre-scan knows them, and -MAPX shows that an
    // option must match as a whole word.
    InitOptionResult r = RunInit({"-window", "-software", "bogus", "-console", "-noai", "-MAPX"});
    EXPECT_EQ(sink.log, (std::vector<std::string>{
                            "Invalid command line parameter 'bogus'", "Invalid command line parameter '-console'",
                            "Invalid command line parameter '-noai'", "Invalid command line parameter '-MAPX'"}));
    EXPECT_TRUE(sink.lines.empty());
    EXPECT_FALSE(r.mapStarted || r.noFirstScreen || r.screenSizeGiven);
}

TEST_F(CommandLineTest, NumbersAreReadAsTheCLibraryReadsThem) {
    struct Case {
        const char* word;
        int32_t value;
    };
    // Leading blanks and a sign are accepted, reading stops at the first other character, and text
    // without digits gives 0. Values out of range stop at the int limits.
    const Case cases[] = {{"28", 28},
                          {"  -7x", -7},
                          {"abc", 0},
                          {"", 0},
                          {"+12", 12},
                          {"2147483648", 2147483647},
                          {"-99999999999", -2147483647 - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(WordToInt(c.word), c.value) << c.word;
}

} // namespace
