/*
 * Covers the sound table and the sound environment table, which are read from separate sections of
 * the same text. The tests follow a sound from its line to its record, its resource handle and its
 * lock count, then through lookup by name, by starred name and after an override. Environment
 * tests check the accepted ranges and the conversion of the delay. The global getters find their
 * data in the sounds.dat put in place before each test.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "MissionTableSupport.h"
#include "game/data/Random.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SoundEnvDataTable.h"

using namespace tabletest;

namespace {

// The order fixes the indexes used below: first is 0, door is 1 and step0 to step3 are 2 to 5. The
// seven values behind a sound's file are volume, inner range, outer range, loop, value7, value8
// and the preload flag.
const char kSounds[] = "Sounds\n{\n"
                       "first first.wav\n"
                       "door door.wav 80 2.5 30 1 0.5 0.75 1\n"
                       "step0 s0.wav\nstep1 s1.wav\nstep2 s2.wav\nstep3 s3.wav\n"
                       "}\n"
                       "SoundEnv\n{\n"
                       "hall 1 2 3 0.5\n"
                       "}\n";

class SoundDataTableTest : public MissionTableTest {
protected:
    void SetUp() override {
        // The base must run first, since it creates the file store that the next line fills.
        MissionTableTest::SetUp();
        files->Put("sounds.dat", kSounds);
    }
};

} // namespace

TEST_F(SoundDataTableTest, SoundLinesTakeDefaultsForMissingFields) {
    SoundDataTable table;
    ExpectQuiet([&] { Load(table, kSounds); });
    ASSERT_EQ(table.Count(), 6);
    const SoundData* first = table.GetEntry(0);
    EXPECT_STREQ(first->resource.Text(), "first.wav");
    EXPECT_EQ(first->volume, 100);
    EXPECT_EQ(first->innerRange, 0.0f);
    EXPECT_EQ(first->outerRange, 0.0f) << "not positional";
    EXPECT_EQ(first->loop, 0);
    EXPECT_EQ(first->value7, -1.0f);
    EXPECT_EQ(first->value8, -1.0f);
    EXPECT_EQ(first->locked, 0);
    EXPECT_EQ(first->handle, assets.Known("sound", "first.wav"));

    const SoundData* door = table.GetEntry(1);
    EXPECT_EQ(door->volume, 80);
    EXPECT_FLOAT_EQ(door->innerRange, 2.5f);
    EXPECT_FLOAT_EQ(door->outerRange, 30.0f);
    EXPECT_EQ(door->loop, 1);
    EXPECT_FLOAT_EQ(door->value7, 0.5f);
    EXPECT_FLOAT_EQ(door->value8, 0.75f);
    EXPECT_EQ(door->locked, 1) << "preloaded sounds are held";
    EXPECT_EQ(assets.soundLocks[door->handle], 1);

    EXPECT_EQ(LoadError<SoundDataTable>("Sounds\n{\nalone\n}\n"), "Error reading sound data, line 3  ");
}

TEST_F(SoundDataTableTest, DestroyingTheTableLetsGoOfHeldSounds) {
    ResourceHandle door = 0;
    {
        SoundDataTable table;
        Load(table, kSounds);
        door = table.GetEntry(1)->handle;
        // The same line is loaded again, so the new entry takes a lock of its own. The count stays
        // at 1 only because the old entry gives its lock back; otherwise it would be 2.
        LoadOverride(table, "Sounds\n{\ndoor door.wav 80 2.5 30 1 0.5 0.75 1\n}\n");
        EXPECT_EQ(assets.soundLocks[door], 1) << "the replaced entry let go of its lock";
    }
    EXPECT_EQ(assets.soundLocks[door], 0);
}

TEST_F(SoundDataTableTest, AStarPicksAVariantAtRandom) {
    ExpectQuiet([] {
        GameSrand(5);
        std::set<int32_t> seen;
        // The number behind the star is the highest variant and is included, so STEP*3 draws from
        // step0 to step3, indexes 2 to 5. With *0 only step0 is left, which is index 2 on each
        // draw.
        for (int i = 0; i < 200; ++i)
            seen.insert(GetSoundTable()->FindIndex("STEP*3"));
        EXPECT_EQ(seen, (std::set<int32_t>{2, 3, 4, 5}));
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(GetSoundTable()->FindIndex("step*0"), 2);
        int32_t index = -1;
        EXPECT_STREQ(GetSoundData("door", &index)->name.Text(), "door");
        EXPECT_EQ(index, 1);
        // A miss gives 0, the same value as the first sound in the list, so a caller cannot tell
        // the two apart by index.
        EXPECT_EQ(GetSoundTable()->FindIndex("absent"), 0);
        EXPECT_FALSE(HasSoundData("first")) << "index 0 reads as none";
        EXPECT_TRUE(HasSoundData("door"));
        EXPECT_FALSE(HasSoundData("absent"));
    });
}

TEST_F(SoundDataTableTest, AnOverrideKeepsTheIndexOfAReplacedSound) {
    SoundDataTable table;
    Load(table, kSounds);
    // STEP1 matches step1 without regard to case and takes over index 3; the new name goes behind
    // the six known sounds, at 6.
    LoadOverride(table, "Sounds\n{\nSTEP1 other.wav\nnew new.wav\n}\n");
    EXPECT_EQ(table.FindIndex("step1"), 3);
    EXPECT_STREQ(table.GetEntry(3)->resource.Text(), "other.wav");
    EXPECT_EQ(table.FindIndex("new"), 6);
}

TEST_F(SoundDataTableTest, EnvironmentsHoldTheirModesAndDelay) {
    SoundEnvDataTable table;
    ExpectQuiet([&] { Load(table, "SoundEnv\n{\nhall 1 2 3 0.5\nbig 3 4 4 4.0\nnone 0 0 0 0\n}\n"); });
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.GetEntry(0)->mode3, 3);
    // Seconds are stored multiplied by 22050: 0.5 gives 11025 and 4.0 gives 88200.
    EXPECT_EQ(table.GetEntry(0)->delay, 11025);
    EXPECT_EQ(table.GetEntry(1)->delay, 88200) << "four seconds is the most";
    // The first mode runs from 0 to 3, the other two from 0 to 4, and the delay from 0 to 4
    // seconds. Each out-of-range line breaks one limit; the last line lacks its delay and fails
    // without a reason.
    struct Case {
        const char* line;
        const char* reason;
    } cases[] = {
        {"x 0 0 0 4.01", "Parameter out of range"},
        {"x -1 0 0 1", "Parameter out of range"},
        {"x 4 0 0 1", "Parameter out of range"},
        {"x 0 5 0 1", "Parameter out of range"},
        {"x 0 0 5 1", "Parameter out of range"},
        {"x 0 0 0 -0.5", "Parameter out of range"},
        {"x 0 0 0", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadError<SoundEnvDataTable>(std::string("SoundEnv\n{\n") + c.line + "\n}\n"),
                  std::string("Error reading sound env data, line 3  ") + c.reason)
            << c.line;
    }
    ExpectQuiet([] {
        int32_t index = -1;
        EXPECT_STREQ(GetSoundEnvData("HALL", &index)->name.Text(), "hall");
        EXPECT_EQ(index, 0);
        // Unlike an unknown skin, an unknown environment is no error and yields the first entry.
        EXPECT_STREQ(GetSoundEnvData("absent", &index)->name.Text(), "hall");
        EXPECT_EQ(index, 0);
    });
}
