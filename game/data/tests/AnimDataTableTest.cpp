/*
 * Checks the reading of animation lines, which need eleven words divided by blanks, the last being
 * a list of timed events. AnimLine fills in the words a test does not care about, and AnimFile
 * wraps the lines in their section. The tests cover the stored values, the cutting of long names
 * and the reason given for each kind of bad line.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "game/data/AnimDataTable.h"

using namespace tabletest;

namespace {

// Exactly nine numbers without blanks, so that they count as one word; the 8.5 shows that
// fractions are kept.
const char kPosition[] = "(0,1,2,3,4,5,6,7,8.5)";

// The middle part holds the second name, region, type and priority, which a test replaces
// together.
std::string AnimLine(const std::string& name, const std::string& middle = "walk2 full run 10",
                     const std::string& events = "(0.5=step,1.25=step2)") {
    return name + " " + middle + " " + kPosition + " seven 0x n9 0 " + events + "\n";
}

std::string AnimFile(const std::string& lines) {
    return "Animation\n{\n" + lines + "}\n";
}

class AnimDataTableTest : public MissionTableTest {};

} // namespace

TEST_F(AnimDataTableTest, AnAnimationLineFillsItsRecord) {
    AnimDataTable table;
    ExpectQuiet([&] {
        // The four lines differ in their optional parts: a filled timer list, a timer word of 0,
        // an empty list, and a type of 0 with extra words at the end.
        Load(table, AnimFile(AnimLine("walk") + AnimLine("Turn", "TURN Upper AIM 99", "0") +
                             AnimLine("idle", "0idle lower rel 0", "()") + "extra " + "walk2 full 0 5 " + kPosition +
                             " a b c d (1=x) twelfth words\n"));
    });
    ASSERT_EQ(table.Count(), 4);
    const AnimData* walk = table.GetEntry(0);
    EXPECT_STREQ(walk->secondName.Text(), "walk2");
    EXPECT_EQ(walk->region, kAnimFull);
    EXPECT_EQ(walk->type, kAnimRun);
    EXPECT_EQ(walk->priority, 10);
    EXPECT_FLOAT_EQ(walk->position[8], 8.5f);
    EXPECT_STREQ(walk->name7.Text(), "seven");
    EXPECT_STREQ(walk->name8.Text(), "") << "a word beginning with 0 is no name";
    EXPECT_STREQ(walk->name9.Text(), "n9");
    ASSERT_EQ(walk->events.size(), 2u);
    EXPECT_FLOAT_EQ(walk->events[1].time, 1.25f);
    EXPECT_STREQ(walk->events[1].name.Text(), "step2");
    EXPECT_EQ(walk->handle, assets.Known("anim", "walk"));
    EXPECT_EQ(walk->sameAsSecond, 0);

    const AnimData* turn = table.GetEntry(1);
    // Turn and TURN count as the same name, since case is ignored.
    EXPECT_EQ(turn->sameAsSecond, 1);
    EXPECT_EQ(turn->region, kAnimUpper);
    EXPECT_EQ(turn->type, kAnimAim);
    EXPECT_TRUE(turn->events.empty()) << "a timer word of 0";
    // The second name was written 0idle, and the leading 0 makes it none.
    const AnimData* idle = table.GetEntry(2);
    EXPECT_STREQ(idle->secondName.Text(), "");
    EXPECT_EQ(idle->priority, 0);
    EXPECT_TRUE(idle->events.empty()) << "a timer word of ()";
    EXPECT_EQ(table.GetEntry(3)->type, kAnimNone) << "a twelfth word is ignored";
}

TEST_F(AnimDataTableTest, NamesAreCutTo31Characters) {
    const std::string longName(40, 'n');
    AnimDataTable table;
    Load(table, AnimFile(AnimLine(longName, longName + " full run 1")));
    const AnimData* entry = table.GetEntry(0);
    EXPECT_EQ(std::string(entry->name.Text()), std::string(31, 'n'));
    EXPECT_EQ(std::string(entry->secondName.Text()), std::string(31, 'n'));
    // The stored name is found in capitals too. The search does not cut its key, so the full 40
    // characters match nothing.
    EXPECT_EQ(table.FindKey(std::string(31, 'N').c_str()), 0);
    EXPECT_EQ(table.FindKey(longName.c_str()), -1);
}

// Lines of the wrong shape, the first three cases, give no reason after the line number. Words
// that can be read but hold a value out of range name the part at fault: high is not a number and
// gives no reason, while 100 and -1 are numbers and give the priority's.
TEST_F(AnimDataTableTest, BadLinesNameTheirReason) {
    struct Case {
        const char* what;
        std::string line;
        const char* reason;
    } cases[] = {
        {"ten fields", "walk walk2 full run 10 (0,0,0,0,0,0,0,0,0) a b c d\n", ""},
        {"a word as the priority", AnimLine("walk", "w full run high"), ""},
        {"a name beginning with 0", AnimLine("0walk"), ""},
        {"region", AnimLine("walk", "w middle run 1"), "invalid animation region"},
        {"type", AnimLine("walk", "w full jog 1"), "invalid animation type"},
        {"priority 100", AnimLine("walk", "w full run 100"), "invalid animation priority"},
        {"priority -1", AnimLine("walk", "w full run -1"), "invalid animation priority"},
        {"eight positions", "walk w full run 1 (0,1,2,3,4,5,6,7) a b c d 0\n", "invalid position info"},
        {"ten positions", "walk w full run 1 (0,1,2,3,4,5,6,7,8,9) a b c d 0\n", "invalid position info"},
        {"a word among the positions", "walk w full run 1 (0,1,x,3,4,5,6,7,8) a b c d 0\n", "invalid position info"},
        {"an event without its equals sign", AnimLine("walk", "w full run 1", "(0.5step)"), "invalid timer format"},
        {"an event without a name", AnimLine("walk", "w full run 1", "(0.5=)"), "invalid timer format"},
        {"an event whose time is a word", AnimLine("walk", "w full run 1", "(soon=step)"), "invalid timer format"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LoadError<AnimDataTable>(AnimFile(c.line)),
                  std::string("Error reading animation data, line 3  ") + c.reason)
            << c.what;
    }
    AnimDataTable table;
    // Both ends of the allowed range are accepted; the cases above refuse the numbers just outside
    // it, -1 and 100.
    ExpectQuiet([&] { Load(table, AnimFile(AnimLine("a", "w full run 0") + AnimLine("b", "w full run 99"))); });
    EXPECT_EQ(table.Count(), 2) << "priorities 0 and 99";
}
