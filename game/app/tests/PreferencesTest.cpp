// The preferences file: both reads, the save, the options and steps, and the
// sealed online password.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "AppTestSupport.h"
#include "engine/NullGame.h"
#include "engine/display/DisplayMode.h"
#include "engine/sound/GSoundManager.h"
#include "engine/sound/SoundStartup.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/secret.h"
#include "platform/tests/TempDir.h"

using namespace apptest;

namespace {

const char kStrings[] = "Strings\n{\nplaceholder held\npref_detail_low Low\npref_detail_med Medium\n"
                        "pref_detail_high High\npref_adapter_software Software\npref_milliseconds ms\n"
                        "pref_password_lost Password lost\n}\n";

// Game buttons by their built-in numbers.
constexpr int32_t kFire = 0, kCrouch = 3, kStand = 4;

// Profiles exist, so a read keeps the LAN name it found.
const char kProfiles[] = "v2\nJo\nJoey\nLee\n20:0\n0\n10:10\n0\n10:10\n10:10:10\n0\n0\n\n";

// Takes the place of the program around the preferences: it keeps the notices, counts the
// refreshes and reports whatever processor speed a test sets.
class FakeHost : public PreferencesHost {
public:
    void ConsoleNotice(const char* text) override { notices.push_back(text); }
    void RefreshLayers() override { ++refreshed; }
    int32_t MeasureCpuMhz() override { return mhz; }

    std::vector<std::string> notices;
    int refreshed = 0;
    // Fast enough for detail 2, so a file without a detail line leaves the usual detail unless a
    // test lowers the speed.
    int32_t mhz = 500;
};

class PreferencesTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        files->Put("strings.dat", kStrings);
        savedFolder = plat::GameFolder();
        // Relative file names are resolved against the game folder, so moving it keeps the
        // preferences, profiles and chat files of each test in its own directory.
        plat::SetGameFolder(dir.path());
        plat::SetSecretKeyFolder(dir / "keys");
        // This has to be set before StartSound, so that no real device is opened on the machine
        // that runs the tests.
        plat::headless::SetNoSoundDevice(true);
        engine = new NullGame;
        gEngineGlobals->game = engine;
        StartSound(*engine);
        prefs.host = &host;
        // Written before any test reads the preferences, since the read also looks at the profiles
        // and would otherwise make a default one and take over its nick as LAN name.
        dir.Write("mpofc.dat", kProfiles);
    }
    void TearDown() override {
        // The sound is released while the engine still exists. The base TearDown, which deletes
        // the engine, must therefore come last.
        ReleaseSound(*engine);
        plat::headless::SetNoSoundDevice(false);
        plat::SetSecretKeyFolder("");
        plat::SetGameFolder(savedFolder);
        AppTest::TearDown();
    }

    // Writes the file and reads it in full.
    int Read(const std::string& text, bool adapterOnly = false) {
        dir.Write("vesk.cfg", text);
        return prefs.Load("vesk.cfg", adapterOnly);
    }
    void AddMode(int width, int height, int kind, int threeD) { engine->AddDisplayMode(width, height, kind, threeD); }
    std::string Saved() const { return dir.Read("vesk.cfg"); }

    plat::test::TempDir dir;
    std::string savedFolder;
    NullGame* engine = nullptr; // deleted by the table fixture
    FakeHost host;
    // Declared after the host it points to, so it is destroyed first.
    Preferences prefs;
};

} // namespace

TEST_F(PreferencesTest, ValuesAreClampedAsTheyAreRead) {
    struct Case {
        const char* line;
        int32_t Preferences::*field;
        int32_t want;
    };
    // Most values move to the nearer end of their range, even a number too long for an integer.
    // The port does not: 0 and 99999 both give the default 16638. Displaydialog turns 9 into 1
    // while blood turns 2 into 0, so these two do not share one rule.
    const Case cases[] = {
        {"detail=7", &Preferences::detail, 3},
        {"difficulty=-2", &Preferences::difficulty, 0},
        {"AIOfficerTime=0", &Preferences::aiOfficerTime, 1},
        {"AIOfficerTime=25", &Preferences::aiOfficerTime, 20},
        {"aiofficertime=  7", &Preferences::aiOfficerTime, 7},
        {"AISUSPECTTIME=3", &Preferences::aiSuspectTime, 3},
        {"sound=250", &Preferences::soundVolume, 100},
        {"brightness=-1", &Preferences::brightness, 0},
        {"displaydialog=9", &Preferences::displayDialog, 1},
        {"blood=2", &Preferences::blood, 0},
        {"invertmouse=1", &Preferences::invertMouse, 1},
        {"netport=0", &Preferences::netPort, 16638},
        {"netport=99999", &Preferences::netPort, 16638},
        {"netport=20000", &Preferences::netPort, 20000},
        {"detail=99999999999999999999", &Preferences::detail, 3},
    };
    for (const Case& c : cases) {
        // A new object for each line makes sure that no value is left over from the case before.
        Preferences fresh;
        fresh.host = &host;
        dir.Write("vesk.cfg", std::string(c.line) + "\n");
        EXPECT_EQ(fresh.Load("vesk.cfg", false), 1);
        EXPECT_EQ(fresh.*c.field, c.want) << c.line;
    }
}

TEST_F(PreferencesTest, SensitivityResolutionAndTexts) {
    // Three kinds of line end are mixed on purpose. The lone carriage return must end the LAN
    // name, or the online name would become part of it.
    Read("mousesensitivity=1\r\nres=800 600\r\nLANUsername=  Ann Lee\rInetUsername=ann\ninetofcrace=9\n");
    EXPECT_FLOAT_EQ(prefs.mouseSensitivity, 0.01001f);
    EXPECT_EQ(prefs.resWidth, 640) << "a mode the adapter does not offer";
    EXPECT_STREQ(prefs.lanUserName.Text(), "Ann Lee");
    EXPECT_STREQ(prefs.inetUserName.Text(), "ann");
    EXPECT_EQ(prefs.onlineProfile.race, 5);
    // Comparisons with a NaN are false, so a simple range check could let it through. It has to
    // end up as the lowest sensitivity.
    Read("mousesensitivity=nan\n");
    EXPECT_FLOAT_EQ(prefs.mouseSensitivity, 0.0005f);
}

TEST_F(PreferencesTest, ADetailLineOrElseTheProcessorClockSetsTheDetail) {
    for (auto [mhz, want] : {std::pair{250, 0}, std::pair{300, 1}, std::pair{400, 2}}) {
        host.mhz = mhz;
        // Detail is put back to 2 before each read, so the 0 and the 1 can only come from the
        // processor speed.
        prefs.detail = 2;
        Read("blood=1\n");
        EXPECT_EQ(prefs.detail, want) << mhz;
    }
    // At this speed the clock alone would choose detail 0. The line in the file takes precedence.
    host.mhz = 100;
    Read("detail=1\n");
    EXPECT_EQ(prefs.detail, 1);
}

TEST_F(PreferencesTest, KeyCodeLinesBindGameButtons) {
    // Only the first line is good, and its button name is matched in any case. The others have a
    // key code out of range, key 0, an unknown button or a missing half, and each is skipped
    // without stopping the read.
    Read("32=CROUCH\n300=fire\n0=stand\n33=nobutton\nnonsense\n=5\n40=\n");
    EXPECT_EQ(prefs.GetIndexedWord(kCrouch), 32);
    EXPECT_EQ(prefs.GetIndexedWord(kFire), 0);
    EXPECT_EQ(prefs.GetIndexedWord(kStand), 0);
    // A bad line must not bind some other button by accident, so all of them are looked at; 0
    // means that no key is bound.
    for (int32_t button = 0; button < kGameButtons; ++button)
        if (button != kCrouch) {
            EXPECT_EQ(prefs.GetIndexedWord(button), 0) << button;
        }
}

TEST_F(PreferencesTest, AMissingFileChangesNothing) {
    prefs.detail = 1;
    prefs.resWidth = 1024;
    EXPECT_EQ(prefs.Load("absent.cfg", false), 0);
    EXPECT_EQ(prefs.detail, 1);
    EXPECT_EQ(prefs.resWidth, 1024);
    // The name is kept even when the file is missing, so a later save knows where to write.
    EXPECT_STREQ(prefs.fileName.Text(), "absent.cfg");
    EXPECT_EQ(prefs.customChat, nullptr);
}

TEST_F(PreferencesTest, LongLinesAreReadInPieces) {
    Read("LANUsername=" + std::string(400, 'a') + "=1\n");
    // A line is read in pieces of 299 characters. The key and its equals sign take 12 of them,
    // which leaves 287 for the name. The rest of the line is handled as a line of its own and does
    // not touch the name.
    EXPECT_EQ(prefs.lanUserName.Length(), 299u - 12u);
}

TEST_F(PreferencesTest, TheAdapterOnlyReadTakesAdapterModesAndIdentifiers) {
    for (auto [value, want] : {std::pair{"primary", 2}, std::pair{"SECONDARY", 1}, std::pair{"Voodoo Card", 3}}) {
        Read(std::string("adapter=") + value + "\n", true);
        EXPECT_EQ(prefs.adapter, want) << value;
    }
    // The engine may already have modes, so the new ones are counted and indexed from here.
    const int32_t before = engine->displayModes.Count();
    // Of the five modes, the repeated one is added once, and the one with three numbers and the
    // one with a negative width are refused, which leaves two.
    Read("detail=0\ndisplay_mode=800 600 2 1\ndisplay_mode=800 600 2 1\ndisplay_mode=1024 768 1 0\n"
         "display_mode=1 2 3\ndisplay_mode=-5 600 2 1\nprimary_guid=1 a0 ffffffff 7\nsecondary_guid=1 2\n",
         true);
    EXPECT_EQ(prefs.detail, 2) << "only the adapter lines are read";
    ASSERT_EQ(engine->displayModes.Count(), before + 2);
    const auto* mode = static_cast<const DisplayMode*>(engine->displayModes.At(before));
    EXPECT_EQ(mode->width, 800u);
    EXPECT_EQ(mode->height, 600u);
    EXPECT_EQ(mode->kind, 2u);
    EXPECT_EQ(mode->threeD, 1u);
    // The file has no colour depth, so the read supplies 16.
    EXPECT_EQ(mode->depth, 16u);
    EXPECT_EQ(static_cast<const DisplayMode*>(engine->displayModes.At(before + 1))->threeD, 0u);
    // Each of the four hexadecimal words fills four bytes, lowest byte first, so a0 becomes a0 00
    // 00 00. The secondary line has only two words and leaves its identifier at zero.
    const uint8_t id[16] = {1, 0, 0, 0, 0xa0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 7, 0, 0, 0};
    EXPECT_EQ(std::memcmp(engine->primaryAdapterId, id, 16), 0);
    const uint8_t none[16] = {};
    EXPECT_EQ(std::memcmp(engine->secondaryAdapterId, none, 16), 0);
}

// A first start has no file: what it saves is the adapter the engine chose, so the next start's
// adapter-only read picks that one again and not the software rasteriser.
TEST_F(PreferencesTest, AFirstStartKeepsTheAdapterTheEngineChose) {
    const struct {
        int32_t chosen;
        const char* line;
    } cases[] = {{2, "adapter=primary\n"}, {1, "adapter=secondary\n"}, {3, "adapter=software\n"}};
    for (const auto& c : cases) {
        std::filesystem::remove(dir / "vesk.cfg");
        // 0 stands for no choice made yet, which is what lets the full read take over the engine's
        // renderer even though it returns 0.
        prefs.adapter = 0;
        engine->rendererKind = c.chosen;
        EXPECT_EQ(prefs.Load("vesk.cfg", false), 0) << "no file yet";
        EXPECT_EQ(prefs.adapter, c.chosen);
        prefs.Save();
        EXPECT_NE(Saved().find(c.line), std::string::npos) << c.chosen;
        // A separate object proves that the adapter comes from the saved line and not from memory.
        Preferences next;
        next.host = &host;
        next.Load("vesk.cfg", true);
        EXPECT_EQ(next.adapter, c.chosen);
    }
    // The adapter-only read of a first start knows of no choice yet: the engine picks.
    std::filesystem::remove(dir / "vesk.cfg");
    prefs.adapter = 0;
    EXPECT_EQ(prefs.Load("vesk.cfg", true), 0);
    EXPECT_EQ(prefs.adapter, 0);
}

TEST_F(PreferencesTest, TheSaveWritesEveryLineInOrder) {
    AddMode(640, 480, 2, 1);
    AddMode(800, 600, 1, 0);
    engine->primaryAdapterId[0] = 0x12;
    // Byte 15 is the highest byte of the fourth word, so it appears in the file as ab000000, while
    // byte 0 of the primary gives a plain 12.
    engine->secondaryAdapterId[15] = 0xab;
    prefs.fileName.Assign("vesk.cfg");
    prefs.adapter = 2;
    prefs.inetUserName.Assign("online");
    // This nick must not reach the file: the line inetofcnick takes the online user name.
    prefs.onlineProfile.nickName.Assign("not written");
    // A line break inside a value would start a new line in the file and be read back as a
    // setting. The save writes it as a space.
    prefs.onlineProfile.firstName.Assign("Jo\nhacked=1");
    prefs.lanUserName.Assign("lan");
    // The keys are set in the opposite order to the one expected: the save goes by button number,
    // so fire comes before crouch although its key code is higher.
    prefs.buttonKeys[kCrouch] = 32;
    prefs.buttonKeys[kFire] = 70;
    ASSERT_EQ(prefs.Save(), 1);
    EXPECT_EQ(Saved(), "res=640 480\nblood=1\nlightmaps=1\nsound=100\nmusic=100\ndialog=100\ndetail=2\n"
                       "shootgoodguys=1\ndifficulty=1\ninvertmouse=0\nadapter=primary\nbrightness=0\n"
                       "mousesensitivity=0.005000\naiofficertime=10\naisuspecttime=10\ndisplaydialog=0\n"
                       "netport=16638\ninetofcfirst=Jo hacked=1\ninetofcnick=online\ninetofclast=\ninetofcyears=20\n"
                       "inetofcrace=0\ninetofcgun1=\ninetofcammo11=10\ninetofcammo12=10\ninetofcgun2=\n"
                       "inetofcammo21=10\ninetofcammo22=10\ninetofcfb=10\ninetofcc2=10\ninetofccs=10\n"
                       "inetofcskin=\ninetofccamo=\ndisplay_mode=640 480 2 1\ndisplay_mode=800 600 1 0\n"
                       "primary_guid=12 0 0 0\nsecondary_guid=0 0 0 ab000000\nLANUsername=lan\n"
                       "InetUsername=online\nInetPassword=\n70=fire\n32=crouch\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "CustomChat.dat"));
    EXPECT_NE(prefs.customChat, nullptr);
    // A successful save refreshes the layers once, and a failed one not at all, as the next test
    // shows.
    EXPECT_EQ(host.refreshed, 1);
    Preferences back;
    back.host = &host;
    ASSERT_EQ(back.Load("vesk.cfg", false), 1);
    EXPECT_STREQ(back.onlineProfile.nickName.Text(), "online") << "the online nick follows the user name";
    EXPECT_EQ(back.GetIndexedWord(kFire), 70);
}

TEST_F(PreferencesTest, AFileThatCannotBeWrittenWritesNothingElse) {
    // Two ways to fail: a directory under the file's name, and a path whose folders do not exist.
    std::filesystem::create_directory(dir / "blocked");
    prefs.fileName.Assign("blocked");
    EXPECT_EQ(prefs.Save(), 0);
    prefs.fileName.Assign("no/such/folder/vesk.cfg");
    EXPECT_EQ(prefs.Save(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "CustomChat.dat"));
    // The preferences file has to be opened before the profiles and the chat are written. In any
    // other order a failed save would leave the files out of step with each other.
    EXPECT_EQ(dir.Read("mpofc.dat"), kProfiles);
    EXPECT_EQ(host.refreshed, 0);
}

TEST_F(PreferencesTest, DetailDifficultyAndTogglesStepRound) {
    struct Case {
        int32_t option;
        int32_t Preferences::*field;
        int32_t before, direction, after;
    };
    // Choices and switches wrap round, while amounts stop at their ends: brightness goes from 98
    // to 100 and not beyond. Detail 3, which a read accepts, steps up to 0 just as 2 does. Option
    // 42 does not exist and changes nothing.
    const Case cases[] = {
        {kOptDetail, &Preferences::detail, 2, +1, 0},
        {kOptDetail, &Preferences::detail, 0, -1, 2},
        {kOptDetail, &Preferences::detail, 3, +1, 0},
        {kOptDifficulty, &Preferences::difficulty, 2, +1, 0},
        {kOptDifficulty, &Preferences::difficulty, 0, -1, 2},
        {kOptBlood, &Preferences::blood, 1, -1, 0},
        {kOptInvertMouse, &Preferences::invertMouse, 0, +1, 1},
        {kOptBrightness, &Preferences::brightness, 98, +1, 100},
        {kOptAIOfficerTime, &Preferences::aiOfficerTime, 1, -1, 1},
        {kOptAISuspectTime, &Preferences::aiSuspectTime, 20, +1, 20},
        {kOptMusicVolume, &Preferences::musicVolume, 3, -1, 0},
        {42, &Preferences::detail, 1, +1, 1},
    };
    for (const Case& c : cases) {
        prefs.*c.field = c.before;
        c.direction > 0 ? prefs.IncreaseOption(c.option) : prefs.DecreaseOption(c.option);
        EXPECT_EQ(prefs.*c.field, c.after) << "option " << c.option << " from " << c.before;
    }
}

TEST_F(PreferencesTest, VolumeStepsReachTheEngineAtOnce) {
    prefs.soundVolume = 98;
    prefs.IncreaseOption(kOptSoundVolume);
    EXPECT_EQ(prefs.soundVolume, 100);
    // The step passes the volume to the sound manager itself, without a call to Apply.
    EXPECT_EQ(engine->soundManager->GetCategoryVolume(0), 100);
    prefs.dialogVolume = 50;
    prefs.DecreaseOption(kOptDialogVolume);
    // Dialog covers two sound categories, 2 and 3, and both must follow its volume.
    EXPECT_EQ(engine->soundManager->GetCategoryVolume(2), 45);
    EXPECT_EQ(engine->soundManager->GetCategoryVolume(3), 45);
}

TEST_F(PreferencesTest, SensitivityStepsStayInRangeAndShowTruncated) {
    // The default of 0.005 shows as 49, because the fraction is dropped.
    EXPECT_STREQ(prefs.GetOptionText(kOptMouseSensitivity).Text(), "49");
    prefs.mouseSensitivity = 0.0098f;
    prefs.IncreaseOption(kOptMouseSensitivity);
    // The step stops at 0.010001, slightly below the 0.01001 that a read allows.
    EXPECT_FLOAT_EQ(prefs.mouseSensitivity, 0.010001f);
    prefs.mouseSensitivity = 0.0007f;
    prefs.DecreaseOption(kOptMouseSensitivity);
    EXPECT_FLOAT_EQ(prefs.mouseSensitivity, 0.0005f);
}

TEST_F(PreferencesTest, OptionTexts) {
    prefs.detail = 3;
    prefs.soundVolume = 35;
    prefs.aiSuspectTime = 4;
    prefs.adapter = 3;
    EXPECT_STREQ(prefs.GetOptionText(kOptDetail).Text(), "High");
    EXPECT_STREQ(prefs.GetOptionText(kOptSoundVolume).Text(), "35%");
    EXPECT_STREQ(prefs.GetOptionText(kOptAISuspectTime).Text(), "4 ms");
    EXPECT_STREQ(prefs.GetOptionText(kOptAdapter).Text(), "Software");
    EXPECT_STREQ(prefs.GetOptionText(kOptResolution).Text(), "640 X 480");
    // An unknown option gives an empty text and not null, so the result can be printed without a
    // check.
    EXPECT_STREQ(prefs.GetOptionText(13).Text(), "");
    // For a 3-D adapter the text is the name the engine has for the card, not an entry of the
    // string table.
    engine->SetPrimary3DName("Fast card");
    prefs.adapter = 2;
    EXPECT_STREQ(prefs.GetOptionText(kOptAdapter).Text(), "Fast card");
}

TEST_F(PreferencesTest, AnOutOfRangeDetailLeavesTheEnginesDisplayFlags) {
    // These flags are the opposite of what detail 2 sets, so the first Apply shows that 3 touches
    // none of them and the second that 2 sets them all.
    engine->lowResTextures = 1;
    engine->mirrorsOn = 0;
    gEngineGlobals->lineSkip = 1;
    engine->highResTextures = 1;
    prefs.detail = 3;
    prefs.Apply();
    EXPECT_EQ(engine->lowResTextures, 1);
    EXPECT_EQ(engine->mirrorsOn, 0);
    EXPECT_EQ(gEngineGlobals->lineSkip, 1);
    prefs.detail = 2;
    prefs.Apply();
    EXPECT_EQ(engine->lowResTextures, 0);
    EXPECT_EQ(engine->mirrorsOn, 1);
    EXPECT_EQ(gEngineGlobals->lineSkip, 0);
    // The adapter overrules the detail here: detail is still 2, which would otherwise turn the
    // mirrors on.
    prefs.adapter = 3;
    prefs.Apply();
    EXPECT_EQ(engine->mirrorsOn, 0) << "no mirrors in software";
    prefs.detail = 0;
    prefs.Apply();
    EXPECT_EQ(engine->lowResTextures, 1);
    EXPECT_EQ(gEngineGlobals->lineSkip, 1);
}

TEST_F(PreferencesTest, ResolutionStepsMoveThroughTheAdaptersThreeDModes) {
    AddMode(640, 480, 2, 1);
    AddMode(800, 600, 2, 0);  // 2-D only
    AddMode(1024, 768, 1, 1); // other adapter
    AddMode(1280, 1024, 2, 1);
    prefs.adapter = 2;
    prefs.resWidth = 1280;
    prefs.resHeight = 1024;
    // Only 640 by 480 and 1280 by 1024 are both 3-D and on the primary adapter. A step up from the
    // last one therefore goes round to the first.
    prefs.StepResolution(+1);
    EXPECT_EQ(prefs.resWidth, 640) << "wrapping past the end";
    prefs.StepResolution(-1);
    EXPECT_EQ(prefs.resWidth, 1280);
    prefs.adapter = 3;
    prefs.StepResolution(+1);
    EXPECT_EQ(prefs.resWidth, 640) << "software uses the primary's modes";

    // An offered mode is kept; one not offered becomes 640 by 480, then the usable mode before it.
    Read("res=1280 1024\n");
    EXPECT_EQ(prefs.resWidth, 1280);
    EXPECT_EQ(prefs.resHeight, 1024);
    // The 800 by 600 mode is 2-D only, so it is replaced by 640 by 480. One step back from there
    // goes round to 1280 by 1024, which is the result.
    Read("res=800 600\n");
    EXPECT_EQ(prefs.resWidth, 1280);
    EXPECT_EQ(prefs.resHeight, 1024);
}

TEST_F(PreferencesTest, AnAdapterStepKeepsToTheAdaptersThatExist) {
    prefs.adapter = 3;
    // Going round finds no other adapter with a name, so the step ends where it began, on
    // software.
    prefs.StepAdapter(+1);
    EXPECT_EQ(prefs.adapter, 3) << "no 3-D adapter";
    engine->SetPrimary3DName("Fast card");
    prefs.StepAdapter(+1);
    EXPECT_EQ(prefs.adapter, 2);
    prefs.StepAdapter(+1);
    EXPECT_EQ(prefs.adapter, 3) << "no secondary";
    prefs.StepAdapter(-1);
    EXPECT_EQ(prefs.adapter, 2);
    // With no adapter chosen there is nothing to step from, and the value stays 0 although a 3-D
    // card exists.
    prefs.adapter = 0;
    prefs.StepAdapter(+1);
    EXPECT_EQ(prefs.adapter, 0);
}

TEST_F(PreferencesTest, ThePasswordIsStoredSealedAndReadBack) {
    const std::string password = "Tr0ub4dor&3-horse";
    prefs.fileName.Assign("vesk.cfg");
    prefs.inetPassword.Assign(password.c_str());
    ASSERT_EQ(prefs.Save(), 1);
    const std::string saved = Saved();
    // Every run of four characters is looked for, 14 in all, so even a part of the password left
    // readable in the file would be found.
    for (size_t i = 0; i + 4 <= password.size(); ++i)
        EXPECT_EQ(saved.find(password.substr(i, 4)), std::string::npos) << password.substr(i, 4);
    EXPECT_NE(saved.find("InetPassword=vesk-protected:"), std::string::npos);
    Preferences back;
    back.host = &host;
    ASSERT_EQ(back.Load("vesk.cfg", false), 1);
    EXPECT_EQ(back.inetPassword.Text(), password);
    EXPECT_TRUE(host.notices.empty());
}

TEST_F(PreferencesTest, APlainPasswordFromBeforeIsReadAndSealedAtTheNextSave) {
    // Text without the marker of a sealed password is taken as it stands, apart from the blanks in
    // front.
    Read("InetPassword=  old secret\n");
    EXPECT_STREQ(prefs.inetPassword.Text(), "old secret");
    ASSERT_EQ(prefs.Save(), 1);
    EXPECT_EQ(Saved().find("old secret"), std::string::npos);
    EXPECT_EQ(Saved().find("secret"), std::string::npos);
}

TEST_F(PreferencesTest, APasswordSealedUnderAnotherKeyReadsAsEmpty) {
    prefs.fileName.Assign("vesk.cfg");
    prefs.inetPassword.Assign("hunter2");
    ASSERT_EQ(prefs.Save(), 1);
    // A different key folder means a different key, so the stored text can no longer be opened.
    plat::SetSecretKeyFolder(dir / "another user");
    Preferences back;
    back.host = &host;
    // The old value shows that the read empties the field on failure and does not merely leave it
    // alone.
    back.inetPassword.Assign("stale");
    // A password that cannot be opened does not make the read fail. The other settings still
    // count, and the player is told by a single notice.
    ASSERT_EQ(back.Load("vesk.cfg", false), 1);
    EXPECT_STREQ(back.inetPassword.Text(), "");
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], "Password lost");
    EXPECT_EQ(host.notices[0].find("vesk-protected"), std::string::npos) << "never the stored text";
}

TEST_F(PreferencesTest, CustomChatLinesBySlot) {
    EXPECT_EQ(prefs.GetCustomChatName(0, 0), nullptr) << "no table yet";
    prefs.SetCustomChatName(0, 0, "ignored");
    // A missing chat file still creates the table, with empty entries. Until then the setters do
    // nothing and the getters give null.
    prefs.LoadCustomChat("absent.dat");
    ASSERT_NE(prefs.customChat, nullptr);
    prefs.SetCustomChatName(2, 3, "Hello");
    prefs.SetCustomChatSendTo(2, 3, 4);
    prefs.SetCustomChatText(4, 9, "Last");
    // Entries lie page after page, ten slots to a page, so page 2 and slot 3 is entry 2 * 10 + 3 =
    // 23.
    EXPECT_STREQ(prefs.customChat[23].name.Text(), "Hello");
    EXPECT_STREQ(prefs.GetCustomChatName(2, 3), "Hello");
    EXPECT_EQ(prefs.GetCustomChatSendTo(2, 3), 4);
    EXPECT_STREQ(prefs.GetCustomChatText(4, 9), "Last");
    EXPECT_STREQ(prefs.GetCustomChatSound(2, 3), "");
    // Pages run from 0 to 4 and slots from 0 to 9. Outside them the setters do nothing and the
    // text getters give null, whereas an unused entry gives an empty text. Slot 10 of page 0 must
    // not spill over into page 1.
    for (auto [page, slot] : {std::pair{0, 10}, std::pair{5, 0}, std::pair{-1, 0}, std::pair{0, -1}}) {
        prefs.SetCustomChatName(page, slot, "x");
        EXPECT_EQ(prefs.GetCustomChatName(page, slot), nullptr);
        EXPECT_EQ(prefs.GetCustomChatSendTo(page, slot), 0);
    }
}

TEST_F(PreferencesTest, TheSaveWritesTheCustomChatAndReadsItBack) {
    prefs.fileName.Assign("vesk.cfg");
    prefs.LoadCustomChat("absent.dat");
    prefs.SetCustomChatName(1, 2, "Go");
    prefs.SetCustomChatText(1, 2, "Moving in");
    prefs.SetCustomChatSendTo(1, 2, 3);
    ASSERT_EQ(prefs.Save(), 1);
    EXPECT_NE(dir.Read("CustomChat.dat").find("Moving in"), std::string::npos);
    // The save reads the table back, and the entry moves from slot 2 to slot 1. Slot numbers noted
    // before a save may therefore be out of date after it.
    EXPECT_STREQ(prefs.GetCustomChatText(1, 2), "") << "the table was read back from the file";
    EXPECT_STREQ(prefs.GetCustomChatText(1, 1), "Moving in") << "renumbered from 1 within its page";
    EXPECT_EQ(prefs.GetCustomChatSendTo(1, 1), 3);
    // The whole folder is searched, so a scratch file left by any of the files written in a save
    // would be found.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a scratch file left behind";
}
