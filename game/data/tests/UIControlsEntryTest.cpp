/*
 * Checks three text controls: an entry field fed character by character, a list of rows that
 * scrolls itself, and a label that follows the pointer. Each fixture registers the font or picture
 * its control uses before the control is created. The entry tests run on a frozen clock, so the
 * cursor blinks just as far as a test advances the time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/2d/tests/BmpBuilder.h"
#include "game/data/TextEntry.h"
#include "game/data/TextLabel.h"
#include "game/data/TwoPartList.h"
#include "game/data/tests/UIElementTestSupport.h"
#include "platform/font.h"
#include "platform/headless.h"

namespace {

using namespace ui_test;

// The field holds at most 4 characters inside a frame from (10, 10) to (110, 30).
class Entries : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        // Frozen before the entry is created, so the blink phase starts at a known time.
        plat::headless::FreezeClock(5000);
        UseGeneratedFont("Baz_12pt_WHITE");
        entry = std::make_unique<TextEntry>("Baz_12pt_WHITE", plat::Rect{10, 10, 110, 30}, 4, 0xFFFFFF, 0x808080);
    }
    void TearDown() override {
        // Without the reset the entry would live until the fixture's destructor, which runs after
        // UITest::TearDown.
        entry.reset();
        UITest::TearDown();
    }
    // Expects 1 for each character, so it also checks that an active entry takes characters it
    // then drops.
    void Type(const std::string& text) {
        for (char c : text)
            EXPECT_EQ(entry->OnChar(static_cast<uint8_t>(c), 0), 1);
    }
    std::unique_ptr<TextEntry> entry;
};

// The hyphen is dropped, as is the "c" that would be the fifth character. Backspace removes the
// "b".
TEST_F(Entries, TypingAppendsLettersDigitsAndBlanksUpToTheMaximum) {
    Type("a-1 ");
    EXPECT_STREQ(entry->GetText(), "a1 ");
    Type("bc");
    EXPECT_STREQ(entry->GetText(), "a1 b") << "at the maximum length";
    Type("\b\r");
    EXPECT_STREQ(entry->GetText(), "a1 ") << "Backspace still works, Enter adds nothing";
}

// The mark is used up by the next character, whichever it is. Enter clears it and keeps the text,
// so the "x" is appended; a letter that comes first replaces the text.
TEST_F(Entries, TypingAfterTheTextWasMarkedForReplacementStartsANewText) {
    entry->SetText("ab");
    entry->SetReplaceOnType(true);
    Type("\r");
    EXPECT_STREQ(entry->GetText(), "ab") << "Enter does not replace";
    Type("x");
    EXPECT_STREQ(entry->GetText(), "abx") << "the mark went with Enter";
    entry->SetReplaceOnType(true);
    Type("z");
    EXPECT_STREQ(entry->GetText(), "z");
    entry->SetText(nullptr);
    EXPECT_STREQ(entry->GetText(), "");
}

// The frame's own edge is outside: x 10 misses and 11 hits. Mouse events return 0 even when they
// change the hover or activate the field.
TEST_F(Entries, AnInactiveEntryTakesNoCharactersUntilClickedInsideItsFrame) {
    entry->SetActive(false);
    EXPECT_EQ(entry->OnChar('a', 0), 0);
    const plat::Point edge{10, 20}, inside{11, 20};
    EXPECT_EQ(entry->OnLButtonDown(&edge), 0);
    EXPECT_FALSE(entry->IsActive());
    EXPECT_EQ(entry->OnMouseMove(&inside), 0);
    EXPECT_TRUE(entry->IsHovered());
    EXPECT_EQ(entry->OnLButtonDown(&inside), 0);
    EXPECT_TRUE(entry->IsActive());
    entry->OnMouseMove(&edge);
    EXPECT_FALSE(entry->IsHovered());
}

// The steps add up: on at 649, off at 650, still off at 999, on again at 1000 and off at 1650. One
// full cycle is 1000, and each change falls exactly on its limit.
TEST_F(Entries, TheCursorBlinksSixHundredFiftyOnThreeHundredFiftyOff) {
    const struct {
        uint32_t advance;
        bool on;
    } steps[] = {{649, true}, {1, false}, {349, false}, {1, true}, {650, false}};
    for (const auto& s : steps) {
        plat::headless::AdvanceTime(s.advance);
        entry->Update();
        EXPECT_EQ(entry->IsCursorOn(), s.on) << "after " << s.advance;
    }
}

class TwoPartLists : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        UseGeneratedFont("Baz_12pt_WHITE");
    }
    std::vector<std::string> Texts(const TwoPartList& list) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.RowCount(); ++i)
            out.emplace_back(list.RowText(i));
        return out;
    }
};

// Three rows are visible, so the fourth moves the first row to 1 and fifty rows move it to 50 - 3
// = 47. Adding "50" drops "0" and shifts the rest down by one index. The view stays at 47 and now
// shows "48" to "50", still the newest rows.
TEST_F(TwoPartLists, NewRowsBelowTheViewScrollItAndTheFiftiethRowPushesOutTheOldest) {
    const plat::Rect owner{0, 0, 200, 60};
    TwoPartList list("Baz_12pt_WHITE 3 255 255 255 Baz_12pt_WHITE", &owner);
    for (int i = 0; i < 3; ++i)
        list.AddRow(std::to_string(i).c_str(), i % 2);
    EXPECT_EQ(list.FirstRow(), 0);
    list.AddRow("3", 1);
    EXPECT_EQ(list.FirstRow(), 1);
    for (int i = 4; i < 50; ++i)
        list.AddRow(std::to_string(i).c_str(), 0);
    EXPECT_EQ(list.FirstRow(), 47);
    list.AddRow("50", 0);
    EXPECT_EQ(list.RowCount(), 50);
    EXPECT_STREQ(list.RowText(0), "1");
    EXPECT_EQ(list.RowFlag(0), 1) << "the flag moved with its text";
    EXPECT_EQ(list.FirstRow(), 47) << "a removal does not scroll";
}

// The second font is optional, and without it the flag 1 is stored as 0. Five rows with three
// visible put the first row at 2, the lowest position; four messages up from there stop at 0.
TEST_F(TwoPartLists, ScrollMessagesStayInsideTheRows) {
    TwoPartList list("Baz_12pt_WHITE 3 255 255 255");
    list.AddRow("a", 1);
    EXPECT_EQ(list.RowFlag(0), 0) << "without a second font every row uses the first";
    list.HandleMessage(TwoPartList::kScrollDownMessage, 0, 0);
    EXPECT_EQ(list.FirstRow(), 0) << "all rows fit";
    for (const char* t : {"b", "c", "d", "e"})
        list.AddRow(t, 0);
    EXPECT_EQ(list.FirstRow(), 2);
    list.HandleMessage(TwoPartList::kScrollDownMessage, 0, 0);
    EXPECT_EQ(list.FirstRow(), 2);
    for (int i = 0; i < 4; ++i)
        list.HandleMessage(TwoPartList::kScrollUpMessage, 0, 0);
    EXPECT_EQ(list.FirstRow(), 0);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

} // namespace

namespace {

class TextLabels : public ui_test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        files["cursor.bmp"] = bmptest::Make({.width = 12, .height = 16}, [](int, int) { return 0x808080u; });
        label = std::make_unique<TextLabel>();
    }
    void TearDown() override {
        // Released before UITest::TearDown, as the fixture's members outlive that call.
        label.reset();
        UITest::TearDown();
    }
    std::unique_ptr<TextLabel> label;
};

// The text keeps 31 characters. It stands at the pointer plus the size of the cursor picture, 100
// + 12 and 40 + 16. The label has to be shown first, because a hidden one ignores mouse moves.
TEST_F(TextLabels, TheTextStandsBesideThePointerAndIsCut) {
    label->SetText("a text much longer than the label keeps");
    EXPECT_STREQ(label->GetText(), "a text much longer than the lab");
    label->Show();
    const plat::Point mouse{100, 40};
    EXPECT_EQ(label->OnMouseMove(&mouse), 0);
    const plat::Rect area = label->TextArea();
    EXPECT_EQ(area.left, 112);
    EXPECT_EQ(area.top, 56);
    EXPECT_EQ(area.right - area.left, 31 * plat::kFontCellWidth);
    label->SetText(nullptr);
    EXPECT_STREQ(label->GetText(), "");
}

// Two shows need two hides. The count stops at 0, so after the extra hide a single show is enough;
// at -1 it would only have come back to 0.
TEST_F(TextLabels, ShowAndHideAreCounted) {
    label->Show();
    label->Show();
    label->Hide();
    EXPECT_TRUE(label->IsVisible());
    label->Hide();
    EXPECT_FALSE(label->IsVisible());
    label->Hide();
    EXPECT_EQ(label->ShowCount(), 0) << "an extra hide does not go below zero";
    label->Show();
    EXPECT_TRUE(label->IsVisible());
    const plat::Point mouse{5, 5};
    label->Hide();
    label->OnMouseMove(&mouse);
    EXPECT_EQ(label->X(), 0) << "a hidden label does not follow the mouse";
}

} // namespace
