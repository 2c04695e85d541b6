// The custom chat lines file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "MissionTableSupport.h"
#include "game/app/CustomChat.h"
#include "game/app/CustomChatFile.h"

namespace {

// Fixture for the chat table tests. GoogleTest builds a new object for each test, so edits to the
// table don't carry over from one test to the next.
class CustomChatTest : public tabletest::MissionTableTest {
protected:
    void SetUp() override {
        MissionTableTest::SetUp();
        // The base set-up has to run first, since this line uses its files object. The entry
        // cc_none_text gives the word that stands for an empty field, which the writer test
        // expects as NONE.
        files->Put("strings.dat", "Strings\n{\nplaceholder held\ncc_none_text NONE\n}\n");
    }
    // Returns null when the text was read without a fault, otherwise the fault's message.
    const char* Read(const std::string& text) { return ReadCustomChat(table, text.data(), text.size()); }
    // Pages lie one after another in the flat table, so page 1 slot 1 is index 11 with ten slots
    // to a page. Neither argument is checked here.
    CustomChatLine& Line(int page, int slot) { return table[page * kCustomChatSlots + slot]; }

    CustomChatLine table[kCustomChatLines];
};

// The first number holds the page as an offset from 20, so 22 with slot 3 lands in Line(2, 3).
TEST_F(CustomChatTest, ALineFillsItsPageAndSlot) {
    EXPECT_EQ(Read("{\n22\t3\tGo\tMove in now\tgo_sound\t4\n}\n"), nullptr);
    const CustomChatLine& line = Line(2, 3);
    EXPECT_STREQ(line.name.Text(), "Go");
    EXPECT_STREQ(line.text.Text(), "Move in now");
    EXPECT_STREQ(line.sound.Text(), "go_sound");
    EXPECT_EQ(line.sendTo, 4);
}

// The none word matches in any letter case, and each of the three text fields is tested for it
// separately.
TEST_F(CustomChatTest, NoneFieldsStayEmpty) {
    Read("20\t1\tnone\tNONE\tNone\t0\n");
    EXPECT_TRUE(Line(0, 1).name.IsEmpty());
    EXPECT_TRUE(Line(0, 1).text.IsEmpty());
    EXPECT_TRUE(Line(0, 1).sound.IsEmpty());
}

// Send destinations 0 to 8 are accepted, so 8 and 9 straddle the upper limit and -1 lies below the
// lower one. The last case holds two bad lines and expects the fault of the first.
TEST_F(CustomChatTest, ABadLineEndsTheReadingWithItsFault) {
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"20\t1\tA\tB\tC\t9\n", "Invalid Send Destination"},
        {"20\t1\tA\tB\tC\t-1\n", "Invalid Send Destination"},
        {"20\n", "Invalid button"},
        {"20\t1\tA\tB\tC\t8\n", nullptr},
        {"20\t1\tA\tB\tC\t9\n20\n", "Invalid Send Destination"},
    };
    for (const auto& c : cases) {
        const char* fault = Read(c.text);
        EXPECT_STREQ(fault ? fault : "(none)", c.fault ? c.fault : "(none)") << c.text;
        // All cases share one table. This check works because each read clears the slots first, so
        // a name stored by one case can't pass for the result of the next.
        EXPECT_EQ(Line(0, 1).name.IsEmpty(), c.fault != nullptr) << c.text;
    }
    Read("20\t1\tBefore\tB\tC\t1\n20\t2\tBad\tB\tC\t9\n20\t3\tAfter\tB\tC\t1\n");
    EXPECT_STREQ(Line(0, 1).name.Text(), "Before") << "what came before the bad line stays";
    EXPECT_TRUE(Line(0, 2).name.IsEmpty());
    EXPECT_TRUE(Line(0, 3).name.IsEmpty()) << "the lines after it are not read";
}

TEST_F(CustomChatTest, OnlyPagesZeroToFourAndSlotsOneToNineAreStored) {
    Line(0, 0).name.Assign("slot zero");
    Line(1, 5).name.Assign("stale");
    // Buttons 19 and 25 lie just outside the pages, slots 0 and 10 just outside the slots.
    // Unchecked, page 1 slot 10 would give index 20, which is Line(2, 0).
    Read("19\t1\tA\tB\tC\t0\n25\t1\tA\tB\tC\t0\n21\t0\tA\tB\tC\t0\n21\t10\tA\tB\tC\t0\n24\t9\tLast\tB\tC\t0\n");
    EXPECT_STREQ(Line(0, 0).name.Text(), "slot zero") << "slot 0 is never touched";
    EXPECT_TRUE(Line(1, 5).name.IsEmpty()) << "the reader empties the slots first";
    EXPECT_TRUE(Line(1, 0).name.IsEmpty());
    EXPECT_STREQ(Line(4, 9).name.Text(), "Last");
    int filled = 0;
    for (const CustomChatLine& line : table)
        filled += line.name.IsEmpty() ? 0 : 1;
    // The two are the slot zero name set by hand and Last. Counting the whole table also catches a
    // rejected line that was stored in some other slot.
    EXPECT_EQ(filled, 2);
}

TEST_F(CustomChatTest, ReadingStopsAtTheClosingBrace) {
    Read("{\r\n20\t1\tA\tB\tC\t0\r\n}\r\n20\t2\tAfter\tB\tC\t0\r\n");
    EXPECT_STREQ(Line(0, 1).name.Text(), "A");
    EXPECT_TRUE(Line(0, 2).name.IsEmpty());
}

// Slot numbers are counted afresh on each page, over the lines that have text: slots 2 and 7 of
// page 0 come out as 1 and 2, and slot 9 of page 3 as 1. Tabs and line breaks inside a field
// become spaces, because they separate fields and lines in the file.
TEST_F(CustomChatTest, TheWriterNumbersFilledSlotsWithinEachPage) {
    Line(0, 2).name.Assign("Hold");
    Line(0, 2).text.Assign("Hold position");
    Line(0, 2).sendTo = 3;
    Line(0, 5).name.Assign("Named only"); // no text: not written
    Line(0, 7).name.Assign("Report");
    Line(0, 7).text.Assign("Report in");
    Line(0, 7).sound.Assign("radio");
    Line(3, 9).name.Assign("Tab\there");
    Line(3, 9).text.Assign("Two\nlines");
    Line(0, 0).name.Assign("slot zero");
    Line(0, 0).text.Assign("is not written");
    EXPECT_EQ(WriteCustomChat(table), "{\n"
                                      "20\t1\tHold\tHold position\tNONE\t3\n"
                                      "20\t2\tReport\tReport in\tradio\t0\n"
                                      "23\t1\tTab here\tTwo lines\tNONE\t0\n"
                                      "}\n");
}

TEST_F(CustomChatTest, AWrittenTableReadsBackThroughAnOpenFile) {
    Line(1, 1).name.Assign("Cover");
    Line(1, 1).text.Assign("Cover me");
    Line(1, 1).sendTo = 8;
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    WriteCustomChat(table, file);
    // Writing leaves the position at the end, so without the rewind the reader would find nothing.
    std::rewind(file);
    CustomChatLine back[kCustomChatLines];
    EXPECT_EQ(ReadCustomChat(back, file), nullptr);
    std::fclose(file);
    EXPECT_STREQ(back[11].name.Text(), "Cover");
    EXPECT_STREQ(back[11].text.Text(), "Cover me");
    EXPECT_TRUE(back[11].sound.IsEmpty()) << "the none text reads back as no sound";
    EXPECT_EQ(back[11].sendTo, 8);
}

} // namespace
