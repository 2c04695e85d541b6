/*
 * Loads strings.dat and config.dat from the source tree's data folder and checks the values that
 * the string and configuration lookups return. SetUp copies both texts into the test's file set
 * and installs the tables globally, since the lookup functions take no table argument. An edit to
 * a value checked here has to be made in both places.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TableTestSupport.h"
#include "game/data/CheckedFormat.h"
#include "game/data/ConfigLookup.h"
#include "game/data/GameTables.h"
#include "game/data/StringLookup.h"

using namespace tabletest;

namespace {

std::string ReadDemoFile(const char* name) {
    // The fixtures folder may not exist; the tests folder beside it does.
    const std::filesystem::path tests = std::filesystem::path(VESK_TEST_FIXTURES).parent_path();
    // Three steps up from game/data/tests lead to the folder that holds the top-level data folder.
    // A file that cannot be opened gives an empty string, which SetUp reports as a failure.
    std::ifstream in(tests / ".." / ".." / ".." / "data" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DemoDataTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        for (const char* name : {"strings.dat", "config.dat"}) {
            const std::string text = ReadDemoFile(name);
            ASSERT_FALSE(text.empty()) << name;
            files->Put(name, text);
        }
        // Installed after the files are in place, so a lookup finds them.
        SetGameTables(&tables);
    }
    void TearDown() override {
        // Cleared before the tables member is destroyed, so no later lookup reaches it.
        SetGameTables(nullptr);
        TableTest::TearDown();
    }

    GameTables tables;
};

} // namespace

TEST_F(DemoDataTest, TheDemoStringsLoad) {
    ExpectQuiet([] { LookupString("ui_title"); });
    EXPECT_STREQ(LookupString("ui_title"), "VESK");
    EXPECT_STREQ(LookupString("ui_help_url"), "http://vesk.example/manual");
    // Two lines, each short enough for the establishing screen's wide font.
    EXPECT_STREQ(LookupString("ui_demo_briefing"),
                 "Shots fired in the old cannery on the east dock.\n"
                 "Two workers may be inside. Bring all out alive.");
    // An unknown key gives a visible marker with the key in it instead of an empty text.
    EXPECT_STREQ(LookupString("placeholder"), "<string 'placeholder' not found>");

    // The three notices of a player leaving a network game each take the name.
    const struct {
        const char* key;
        const char* text;
    } notices[] = {
        {"UserHasLeft", "Officer Reyes has left the game."},
        {"UserHasDisconnected", "Officer Reyes has lost the connection."},
        {"UserWasKilled", "Officer Reyes was removed from the game."},
    };
    for (const auto& notice : notices) {
        char line[128];
        // The format comes from the data file, so a notice edited to no longer take the name is
        // caught here.
        EXPECT_TRUE(CheckedFormat(line, sizeof line, LookupString(notice.key), {"Officer Reyes"})) << notice.key;
        EXPECT_STREQ(line, notice.text);
    }
}

TEST_F(DemoDataTest, TheDemoSettingsLoad) {
    ExpectQuiet([] { GetConfigInt("SpriteMemLimit2D", 0); });
    EXPECT_EQ(GetConfigInt("SpriteMemLimit2D", 0), 24000000);
    EXPECT_EQ(GetConfigInt("SkelAnimMemLimit", 0), 4000000);
    EXPECT_EQ(GetConfigInt("MaxPathDepth", 0), 20);
    // 0.5 and 8.0 have exact binary forms, so comparing the floats for equality is sound.
    EXPECT_EQ(GetConfigFloat("SuspectFireDelay_Hard", 0.0f), 0.5f);
    EXPECT_EQ(GetConfigFloat("TutorialTextDuration", 0.0f), 8.0f);
    // The caller's default comes back unchanged.
    EXPECT_EQ(GetConfigInt("DeathmatchCapture", 2), 2) << "a key the file leaves out";
}
