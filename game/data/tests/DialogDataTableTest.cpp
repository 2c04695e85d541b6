/*
 * Parses short reports held in memory and checks the dialog entries they produce. An entry is
 * reached by three words (noun, verb and case) and holds lines with a sound, a subtitle and a
 * delivery code. One sample report covers page headers, aliases, repeated cases and tags, and the
 * sound release test uses it again. The other tests feed in malformed text or set up a single line
 * by hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "game/data/DialogDataTable.h"

using namespace tabletest;

namespace {

// Indentation tells the kinds of line apart: nouns stand at the margin, verbs are indented by two
// blanks, cases by three with a number, followed by the text line with its sound, and a deeply
// indented [..] line is an alias. The three lines at the top, and the three starting at the form
// feed, are page headers and give no entries.
const char kReport[] = "KMT Message Editor                    Page 1\n"
                       "Printed for the demo\n"
                       "Officer  skipped with the header\n"
                       "\n"
                       "Officer  Voice of the officer\n"
                       "  Report\n"
                       "   0 clear    [A] Room is clear\n"
                       "   A101.wav Clear!\n"
                       "   1 clear2!   Second clear   \n"
                       "   A102 All clear here\n"
                       "                [Officer Report clear]\n"
                       "   2 hold     [S] [N] Hold\n"
                       "   A103 Hold position\n"
                       "                [Nobody Says nothing]\n"
                       "\fSuspect  page two\n"
                       "skipped\n"
                       "skipped\n"
                       "Suspect  Voice\n"
                       "  Threat\n"
                       "   0 warn     Back off\n"
                       "   A201 Back off!\n"
                       "   0 WARN     Replaced\n"
                       "   A202 Stay back\n";

class DialogDataTableTest : public MissionTableTest {};

} // namespace

TEST_F(DialogDataTableTest, TheReportGivesOneEntryPerCase) {
    DialogDataTable table;
    ExpectQuiet([&] { Load(table, kReport); });
    // The built-in default entry plus clear, clear2!, hold and warn make five; the second "WARN"
    // replaces the first instead of adding a sixth.
    ASSERT_EQ(table.Count(), 5);
    const DialogEntry* fallback = table.GetEntry(0);
    EXPECT_STREQ(fallback->key.Text(), "default.default.default");
    EXPECT_STREQ(fallback->lines[0]->soundName.Text(), "default");

    int32_t index = -1;
    // Lookups ignore case: "officer", "REPORT" and "Clear" find the words written as Officer,
    // Report and clear.
    const DialogEntry* clear = table.Find("officer", "REPORT", "Clear", &index);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(clear->lines.size(), 1u);
    const DialogLine& line = *clear->lines[0];
    // The report says "A101.wav"; the extension is dropped from the stored sound name.
    EXPECT_STREQ(line.soundName.Text(), "A101");
    EXPECT_EQ(line.sound, assets.Known("soundres", "A101"));
    // The subtitle joins the text of the case line with that of the sound line, and the [A] tag is
    // left out of it. The tag goes into the delivery code instead: [A] gives 1, [S] gives 2 and no
    // tag gives 0.
    EXPECT_STREQ(line.subtitle.Text(), "Room is clear Clear!");
    EXPECT_EQ(line.delivery, 1u);
    EXPECT_STREQ(line.caseWord.Text(), "clear");

    const DialogLine& second = *table.Find("Officer", "Report", "clear2!")->lines[0];
    EXPECT_STREQ(second.soundName.Text(), "A101") << "the alias takes its target's sound";
    EXPECT_EQ(second.sound, line.sound);
    EXPECT_STREQ(second.subtitle.Text(), "Second clear All clear here") << "and keeps its own text";
    EXPECT_EQ(second.delivery, 0u);

    const DialogLine& hold = *table.Find("Officer", "Report", "hold")->lines[0];
    EXPECT_EQ(hold.delivery, 2u) << "[S] before [N]";
    EXPECT_STREQ(hold.subtitle.Text(), "Hold Hold position");
    EXPECT_STREQ(hold.soundName.Text(), "A103") << "an alias whose target is missing keeps its sound";

    const DialogEntry* warn = table.Find("Suspect", "Threat", "warn", &index);
    EXPECT_EQ(index, 4) << "a repeated case keeps its index";
    EXPECT_STREQ(warn->lines[0]->soundName.Text(), "A202");
    // Unknown words give the default entry rather than null, and the index is then written as 0.
    EXPECT_EQ(table.Find("nobody", "says", "nothing", &index), fallback);
    EXPECT_EQ(index, 0);
}

// Both the number and the case word decide. With "clear", 3 uses the distance volume while 10 and
// 1002 do not; a word ending in "!" or no word at all turns it off even for 3.
TEST_F(DialogDataTableTest, FullVolumeLinesAndNarrators) {
    DialogLine line;
    line.caseWord.Assign("clear");
    EXPECT_TRUE(line.UsesDistanceVolume(3));
    EXPECT_FALSE(line.UsesDistanceVolume(10));
    EXPECT_FALSE(line.UsesDistanceVolume(1002));
    line.caseWord.Assign("clear!");
    EXPECT_FALSE(line.UsesDistanceVolume(3));
    line.caseWord.Assign(nullptr);
    EXPECT_FALSE(line.UsesDistanceVolume(3));
}

TEST_F(DialogDataTableTest, ReaderErrorsNameTheirLine) {
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    } cases[] = {
        {"a noun of one word", "Officer\n", "Error reading dialog data, line 1 noun line without a second word"},
        {"a case followed by a case", "Officer  v\n  Report\n   0 a one\n   1 b two\n   A1 text\n",
         "Error reading dialog data, line 4 case line without its text line"},
        {"a case at the end", "Officer  v\n  Report\n   0 a one\n\n",
         "Error reading dialog data, line 4 case line without its text line"},
        {"an alias of two words", "Officer  v\n  Report\n   0 a one\n   A1 text\n                [Officer Report]\n",
         "Error reading dialog data, line 5 alias line without three words"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadError<DialogDataTable>(c.text), c.expected) << c.what;
}

// Number 21 stops the reader without an error. What came before is kept, so the count is the
// default entry plus "a", and "c" is never read although its own number is valid.
TEST_F(DialogDataTableTest, ACaseNumberOutOfRangeEndsTheReading) {
    DialogDataTable table;
    ExpectQuiet(
        [&] { Load(table, "Officer  v\n  Report\n   0 a one\n   A1 one\n   21 b two\n   0 c three\n   A3 three\n"); });
    EXPECT_EQ(table.Count(), 2);
}

TEST_F(DialogDataTableTest, ReleasingSoundsGivesBackEveryLine) {
    DialogDataTable table;
    Load(table, kReport);
    DialogEntry* clear = table.GetEntry(1);
    clear->ReleaseSounds();
    EXPECT_EQ(assets.soundReleases[clear->lines[0]->sound], 0) << "nothing is held yet";
    // The flag decides whether ReleaseSounds does anything: while it is 0 the call gives nothing
    // back, and a real release sets it to 0 again.
    clear->soundsLoaded = 1;
    clear->ReleaseSounds();
    // The entry of "clear2!" shares this sound through its alias, so a count of 1 shows that only
    // this entry's own line was released.
    EXPECT_EQ(assets.soundReleases[clear->lines[0]->sound], 1);
    EXPECT_EQ(clear->soundsLoaded, 0u);
    EXPECT_FLOAT_EQ(clear->lines[0]->GetDuration(), 1.5f);
}
