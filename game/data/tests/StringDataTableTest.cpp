/*
 * Tests the table of display texts: reading one-line and bracketed multi-line entries, undoing
 * escapes, looking up keys and replacing texts. The fixture parses a small section whose first
 * entry is only a placeholder, so entries under test start at index 1. Escapes are checked twice,
 * against fixed examples and against a slow rule-by-rule version fed with random text. A missing
 * key yields a visible message instead of null.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "TableTestSupport.h"
#include "game/data/StringDataTable.h"

using namespace tabletest;

namespace {

class StringDataTableTest : public TableTest {
protected:
    // Parses "Strings { placeholder ... body ... }" as required.
    void Load(const std::string& body) {
        auto stream = StreamOf("Strings\n{\nplaceholder held\n" + body + "}\n");
        table.Parse(*stream, 1);
    }
    std::string Text(const char* key) { return table.Lookup(key)->Text(); }

    StringDataTable table;
};

// The escapes undone as written: one rule at a time, the first that fits, at
// its first occurrence, from the top again after each replacement.
std::string UnescapeByRules(std::string text) {
    // The order matters. Raw tabs become blanks first, and a written \n takes one following blank
    // with it, so \n followed by a tab leaves just a line break. A written \t becomes a tab, which
    // the first rule turns into a blank on the next round.
    struct Rule {
        std::string from, to;
    } rules[] = {{"\t", " "}, {"\\n ", "\n"}, {"\\n", "\n"}, {"\\t", "\t"}, {"\\/", "/"}};
    // The loop ends because each replacement either shortens the text or turns a tab into a blank.
    for (bool changed = true; changed;) {
        changed = false;
        for (const Rule& rule : rules) {
            const size_t at = text.find(rule.from);
            if (at == std::string::npos) continue;
            text.replace(at, rule.from.size(), rule.to);
            changed = true;
            break;
        }
    }
    return text;
}

std::string Unescaped(std::string text) {
    UnescapeText(text.data());
    // The text is changed in place and may get shorter while the std::string keeps its old size;
    // returning through c_str() cuts it at the new terminator.
    return text.c_str();
}

} // namespace

TEST_F(StringDataTableTest, TheFirstEntryOnlyHoldsThePlace) {
    Load("greeting Hello\n");
    int32_t index = -1;
    // The placeholder's key counts as not found, yet its text can be had by index and also answers
    // for indexes out of range.
    EXPECT_STREQ(table.Lookup("placeholder", &index)->Text(), "<string 'placeholder' not found>");
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(table.GetTextByIndex(0), "held");
    EXPECT_STREQ(table.Lookup("GREETING", &index)->Text(), "Hello");
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(table.GetTextByIndex(-1), "held");
    EXPECT_STREQ(table.GetTextByIndex(2), "held");
    EXPECT_STREQ(StringDataTable().GetTextByIndex(0), "");
}

TEST_F(StringDataTableTest, OneLineEntriesSplitAtTheFirstBlankCommaOrTab) {
    // The key ends at the first separator, and further blanks are skipped but not a comma: "mixed
    // , kept" splits at the blank and keeps the comma in its text.
    Load("blank Two words\n"
         "comma,After the comma\n"
         "tab\tAfter the tab\n"
         "spaced      skipped\n"
         "alone\n"
         "mixed , kept\n"
         "escaped Line\\nbreak\\tand\\/\\/slashes\n");
    EXPECT_EQ(Text("blank"), "Two words");
    EXPECT_EQ(Text("comma"), "After the comma");
    EXPECT_EQ(Text("tab"), "After the tab");
    EXPECT_EQ(Text("spaced"), "skipped");
    EXPECT_EQ(Text("alone"), "");
    EXPECT_EQ(Text("mixed"), ", kept");
    EXPECT_EQ(Text("escaped"), "Line\nbreak and//slashes");
}

TEST_F(StringDataTableTest, MultiLineEntriesJoinTheirLinesUpToEnd) {
    Load("[Intro] ignored behind the bracket\n"
         "First\n"
         "\\n\n"
         "  // a comment line\n"
         "\n"
         "Second // and a comment\n"
         "\\ third\n"
         "[END]\n"
         "after text\n");
    EXPECT_EQ(Text("intro"), "First\nSecond\\ third");
    EXPECT_EQ(Text("after"), "text");
}

TEST_F(StringDataTableTest, BadEntriesNameTheirLine) {
    struct Case {
        const char* what;
        const char* body;
        const char* expected;
    } cases[] = {
        {"no end of a multi-line text", "[open]\nline\n\n// c\n",
         "Error reading string data, line 7  Error reading multiline text"},
        {"no closing bracket", "ok x\n[open\n", "Error reading string data, line 5  "},
        {"no key", ",text\n", "Error reading string data, line 4  "},
    };
    for (const Case& c : cases) {
        StringDataTable fresh;
        auto stream = StreamOf(std::string("Strings\n{\nplaceholder held\n") + c.body);
        EXPECT_EQ(FatalTextOf([&] { fresh.Parse(*stream, 1); }), c.expected) << c.what;
    }
    StringDataTable noSection;
    auto stream = StreamOf("Other\n{\n}\n");
    EXPECT_EQ(FatalTextOf([&] { noSection.Parse(*stream, 1); }), "Section 'Strings' not found");
}

TEST_F(StringDataTableTest, EscapesFollowTheirRules) {
    // Only one blank is taken after \n, so a second one stays. A replacement can complete another
    // escape: in a\\/b the \/ becomes /, which forms \/ with the backslash before it and ends as
    // a/b. Unknown escapes and a final backslash are kept.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"a\tb", "a b"},  {"a\\n b", "a\nb"}, {"a\\n  b", "a\n b"}, {"a\\nb", "a\nb"},     {"a\\n\tb", "a\nb"},
        {"a\\tb", "a b"}, {"\\/\\/", "//"},   {"a\\\\/b", "a/b"},   {"a\\\\nb", "a\\\nb"}, {"a\\xb\\", "a\\xb\\"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Unescaped(c.text), c.expected) << c.text;
}

TEST_F(StringDataTableTest, OnePassUnescapingMatchesTheRuleByRuleDefinition) {
    // The alphabet holds just the characters the rules react to and one plain letter, so short
    // texts of 0 to 11 characters often contain overlapping escapes. The fixed seed makes a
    // failure repeatable.
    const char alphabet[] = {'\\', 'n', 't', '/', ' ', '\t', 'a'};
    std::mt19937 random(1202);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % sizeof alphabet];
        EXPECT_EQ(Unescaped(text), UnescapeByRules(text)) << "text: " << text;
    }
}

TEST_F(StringDataTableTest, AMissingKeyShowsTheNotFoundTextLiterally) {
    Load("known yes\n");
    const Str* first = table.Lookup("absent");
    EXPECT_STREQ(first->Text(), "<string 'absent' not found>");
    const Str* second = table.Lookup("%s%n%d");
    // Both misses return the same object, so a caller who needs the text must copy it before the
    // next failed lookup. The percent signs show that the key is not used as a format.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first->Text(), "<string '%s%n%d' not found>") << "the first pointer shows the latest miss";
    // Looking the not-found text itself up again.
    EXPECT_STREQ(table.Lookup(first->Text())->Text(), "<string '<string '%s%n%d' not found>' not found>");
}

TEST_F(StringDataTableTest, ReplaceKeepsTheIndexOfAKnownKey) {
    Load("one 1\ntwo 2\n");
    // Known keys are matched without regard to case and keep their index; an unknown one is
    // appended, here at 3 behind the placeholder and two entries.
    table.Replace("ONE", "uno");
    table.Replace("three", "tres");
    int32_t index = -1;
    EXPECT_STREQ(table.Lookup("one", &index)->Text(), "uno");
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(table.Lookup("Three", &index)->Text(), "tres");
    EXPECT_EQ(index, 3);
    EXPECT_EQ(table.Count(), 4);
}
