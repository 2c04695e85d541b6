// The -keys script: what it accepts, what it refuses with a message, and the order presses come out in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/constants.h"
#include "platform/keyscript.h"

namespace {

using plat::KeyPress;
using plat::KeyScript;

TEST(KeyScript, ReadsFramesAndKeyNames) {
    struct Case {
        const char* text;
        std::vector<std::pair<int, uint32_t>> presses;
    };
    const Case cases[] = {
        {"", {}},
        {"  ", {}},
        {"3:right", {{3, plat::VK_RIGHT}}},
        {"1:left, 2:UP ,2:down,9:Escape,4:space",
         {{1, plat::VK_LEFT}, {2, plat::VK_UP}, {2, plat::VK_DOWN}, {4, plat::VK_SPACE}, {9, plat::VK_ESCAPE}}},
        // Letters and digits are their own codes; one frame keeps the script's order.
        {"5:a,5:Z,5:7,1:q", {{1, 'Q'}, {5, 'A'}, {5, 'Z'}, {5, '7'}}},
        {"1000000:left", {{1000000, plat::VK_LEFT}}},
        {"2:f1,3:F7,4:f12", {{2, plat::VK_F1}, {3, plat::VK_F1 + 6}, {4, plat::VK_F1 + 11}}},
        {"2:shift,3:Shift", {{2, plat::VK_SHIFT}, {3, plat::VK_SHIFT}}},
        {"6:tab", {{6, plat::VK_TAB}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeyScript script;
        std::string error;
        ASSERT_TRUE(script.Parse(c.text, error)) << error;
        std::vector<std::pair<int, uint32_t>> got;
        for (const KeyPress& p : script.Presses())
            got.emplace_back(p.frame, p.key);
        EXPECT_EQ(got, c.presses);
    }
}

TEST(KeyScript, RefusesWhatIsNotFrameColonKey) {
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"right", "key script item 'right' is not FRAME:KEY"},
        {"3:right,", "key script item '' is not FRAME:KEY"},
        {"0:right", "key script item '0:right' has no frame from 1 to 1000000"},
        {"1000001:right", "key script item '1000001:right' has no frame from 1 to 1000000"},
        {"99999999999999999999:right", "key script item '99999999999999999999:right' has no frame from 1 to 1000000"},
        {"-2:right", "key script item '-2:right' has no frame from 1 to 1000000"},
        {":right", "key script item ':right' has no frame from 1 to 1000000"},
        {"3:", "key script item '3:' names no known key"},
        {"3:leftish", "key script item '3:leftish' names no known key"},
        {"3:f13", "key script item '3:f13' names no known key"},
        {"3:f0", "key script item '3:f0' names no known key"},
        {"3:f01", "key script item '3:f01' names no known key"},
        {"3:%s", "key script item '3:%s' names no known key"},
        {"3:hold", "key script item '3:hold' names no known key"},
        {"3:release nothing", "key script item '3:release nothing' names no known key"},
        {"[]:a", "key script item '[]:a' waits for no [NOTE] or +N frames up to 1000000"},
        {"[open:a", "key script item '[open:a' is not FRAME:KEY"},
        {"[open]-2:a", "key script item '[open]-2:a' waits for no [NOTE] or +N frames up to 1000000"},
        {"+:a", "key script item '+:a' waits for no [NOTE] or +N frames up to 1000000"},
        {"+x:a", "key script item '+x:a' waits for no [NOTE] or +N frames up to 1000000"},
        {"+1000001:a", "key script item '+1000001:a' waits for no [NOTE] or +N frames up to 1000000"},
        {"3:shot", "key script item '3:shot' names no known key"},
        {"3:shot a-b", "key script item '3:shot a-b' names its shot with other than letters and digits"},
        {"[file ]:a", "key script item '[file ]:a' waits for no [NOTE] or +N frames up to 1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeyScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(script.Presses().empty());
    }
}

TEST(KeyScript, MouseItemsKeepTheirPointAndButton) {
    KeyScript script;
    std::string error;
    EXPECT_FALSE(script.Parse("5:rclick 1", error));
    EXPECT_EQ(error, "key script item '5:rclick 1' names no known key") << "a point needs both numbers";
    ASSERT_TRUE(script.Parse("4:RClick 400 300,2:click 10 20,3:move 0 99999", error)) << error;
    const std::vector<KeyPress> items = script.TakeDueItems(4);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, KeyPress::kClick);
    EXPECT_EQ(items[1].kind, KeyPress::kMove);
    EXPECT_EQ(items[1].y, 99999);
    EXPECT_EQ(items[2].kind, KeyPress::kRightClick);
    EXPECT_EQ(items[2].x, 400);
    EXPECT_EQ(items[2].y, 300);
    EXPECT_TRUE(script.TakeDue(4).empty()) << "mouse items are no key presses";
}

TEST(KeyScript, RefusesMoreThanItsCapOfPresses) {
    std::string text;
    for (size_t i = 0; i <= KeyScript::kMaxPresses; ++i)
        text += (i ? "," : "") + std::string("1:up");
    KeyScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(text, error));
    EXPECT_EQ(error, "more than 1000 key presses");
    // One fewer is a script.
    EXPECT_TRUE(script.Parse(text.substr(text.find(',') + 1), error));
    EXPECT_EQ(script.Presses().size(), KeyScript::kMaxPresses);
}

TEST(KeyScript, HandsEachPressOutOnceWhenItsFrameComes) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("2:left,4:up,4:down,7:right", error));
    EXPECT_TRUE(script.TakeDue(1).empty());
    EXPECT_EQ(script.TakeDue(2), std::vector<uint32_t>{plat::VK_LEFT});
    EXPECT_TRUE(script.TakeDue(2).empty());
    EXPECT_EQ(script.TakeDue(4), (std::vector<uint32_t>{plat::VK_UP, plat::VK_DOWN}));
    // A frame that was skipped over still gets its keys, late.
    EXPECT_EQ(script.TakeDue(9), std::vector<uint32_t>{plat::VK_RIGHT});
    EXPECT_TRUE(script.TakeDue(10).empty());
}

TEST(KeyScript, HoldAndReleaseAreKeptApartFromPresses) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("2:hold w,3:a,9:Release W", error)) << error;
    const std::vector<KeyPress>& p = script.Presses();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].kind, KeyPress::kHold);
    EXPECT_EQ(p[0].key, uint32_t{'W'});
    EXPECT_EQ(p[2].kind, KeyPress::kRelease);
    EXPECT_EQ(p[2].key, uint32_t{'W'});
    // Only whole presses count as presses.
    EXPECT_EQ(script.TakeDue(9), std::vector<uint32_t>{'A'});
}

TEST(KeyScript, TypedTextKeepsItsCaseAndRefusesOtherCharacters) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("4:type Test1,5:enter,6:type /kick Ann", error)) << error;
    ASSERT_EQ(script.Presses().size(), 3u);
    EXPECT_EQ(script.Presses()[0].kind, KeyPress::kType);
    EXPECT_EQ(script.Presses()[0].text, "Test1");
    EXPECT_EQ(script.Presses()[2].text, "/kick Ann");
    EXPECT_TRUE(script.TakeDue(5) == std::vector<uint32_t>{plat::VK_RETURN}); // typing is no key press
    for (const char* bad : {"4:type a-b", "4:type "}) {
        KeyScript other;
        EXPECT_FALSE(other.Parse(bad, error)) << bad;
    }
}

TEST(KeyScript, AltItemsKeepTheirOneCharacterAndItsCase) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("2:alt E,2:alt e,3:alt ],4:backspace", error)) << error;
    ASSERT_EQ(script.Presses().size(), 4u);
    EXPECT_EQ(script.Presses()[0].kind, KeyPress::kAlt);
    EXPECT_EQ(script.Presses()[0].text, "E");
    EXPECT_EQ(script.Presses()[1].text, "e");
    EXPECT_EQ(script.Presses()[2].text, "]");
    EXPECT_TRUE(script.TakeDue(4) == std::vector<uint32_t>{plat::VK_BACK}); // an Alt character is no key press
    for (const char* bad : {"2:alt", "2:alt ", "2:alt ab"}) {
        KeyScript other;
        EXPECT_FALSE(other.Parse(bad, error)) << bad;
    }
}

// Items that wait: for the item before them ("+N") or for a note of the program after it ("[NOTE]+N").
// Each step hears a note (or none) before its frame and takes what is due by then.
TEST(KeyScript, RelativeItemsWaitForTheItemBeforeThemAndForTheirNote) {
    struct Step {
        int frame;
        const char* note;
        std::vector<uint32_t> due;
    };
    struct Case {
        const char* text;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // From the start, then from the frame the item before was handed out, however late that was.
        {"+3:a,+2:b,+0:c", {{2, "", {}}, {3, "", {'A'}}, {4, "", {}}, {9, "", {'B', 'C'}}}},
        // Nothing comes before the note however long it takes; the frames count from the frame it is heard.
        {"[Client 1 ready]+2:enter,+1:space",
         {{50, "Client 0 ready", {}}, {60, "Server: Client 1 ready now", {}}, {62, "", {plat::VK_RETURN}},
          {63, "", {plat::VK_SPACE}}}},
        // Each waiting item needs a line of its own, after the one the waiting item before it met.
        {"[open]:a,[open]:b", {{1, "open", {'A'}}, {2, "", {}}, {3, "lobby open", {'B'}}}},
        // A note that came while the items before it waited still counts, from their hand-out on.
        {"[go]:a,+5:b,[open]:c", {{1, "go", {'A'}}, {2, "open", {}}, {6, "", {'B', 'C'}}}},
        {"5:a,[open]+3:b", {{4, "open", {}}, {5, "", {'A'}}, {6, "", {}}, {7, "", {'B'}}}},
        // A comma inside a note belongs to it.
        {"[Hosting 'a, b']+1:x", {{1, "Hosting 'a'", {}}, {2, "Hosting 'a, b'", {}}, {3, "", {'X'}}}},
        // Numbered items keep their frames between waiting ones.
        {"[go]:a,2:b", {{2, "", {'B'}}, {3, "go", {'A'}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        KeyScript script;
        std::string error;
        ASSERT_TRUE(script.Parse(c.text, error)) << error;
        EXPECT_EQ(script.WaitsForNotes(), std::string(c.text).find('[') != std::string::npos);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.frame);
            if (*step.note) script.Hear(step.note, step.frame);
            EXPECT_EQ(script.TakeDue(step.frame), step.due);
        }
    }
}

// A test hands a step to the program by a file: the item waits for the file, not for a note, and
// the items after it wait for it in turn; "quit" and "shot NAME" are items of their own.
TEST(KeyScript, FileItemsWaitForTheirFileAndQuitIsAnItem) {
    KeyScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("[Client 1 ready]:a,[file played]+2:enter,+5:quit,+0:shot setup2", error)) << error;
    ASSERT_EQ(script.Presses().size(), 4u);
    EXPECT_EQ(script.Presses()[2].kind, KeyPress::kQuit);
    EXPECT_EQ(script.Presses()[3].kind, KeyPress::kShot);
    EXPECT_EQ(script.Presses()[3].text, "setup2");
    EXPECT_TRUE(script.AwaitedFiles().empty()) << "not before the item before it";
    script.Hear("Client 1 ready", 3);
    EXPECT_EQ(script.TakeDue(3), std::vector<uint32_t>{'A'});
    EXPECT_FALSE(script.WaitsForNotes()) << "no note left to wait for";
    EXPECT_EQ(script.AwaitedFiles(), std::vector<std::string>{"played"});
    script.Hear("file played", 4);
    EXPECT_TRUE(script.TakeDue(9).empty()) << "a note naming the file is no file";
    script.FileFound("played", 10);
    EXPECT_TRUE(script.AwaitedFiles().empty());
    EXPECT_EQ(script.TakeDue(12), std::vector<uint32_t>{plat::VK_RETURN});
    EXPECT_TRUE(script.TakeDue(16).empty());
    const std::vector<KeyPress> last = script.TakeDueItems(17);
    ASSERT_EQ(last.size(), 2u);
    EXPECT_EQ(last[0].kind, KeyPress::kQuit);
    EXPECT_EQ(last[1].kind, KeyPress::kShot);
}

} // namespace
