/*
 * Covers how data tables parse their sections and look up entries. ScanTable stands for the form
 * that scans the text once for its header, and SearchTable for the form that searches the text
 * anew for each of its sections. Most cases feed a text through Parsed and compare all entries as
 * one string. The required flag decides whether a bad line or a missing section is fatal or
 * quietly ends the reading. Parsing into a table that already has entries merges the new ones, as
 * an override file does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "TableTestSupport.h"

using namespace tabletest;

namespace {

// The entries in index order as "key=rest;...".
std::string Contents(const ScanTable& table) {
    std::string out;
    for (int32_t i = 0; i < table.Count(); ++i) {
        const WordEntry* e = table.Entry(i);
        out += e->key + "=" + e->rest + ";";
    }
    return out;
}

// The table is not cleared first, so the result includes entries from earlier calls on the same
// table.
std::string Parsed(ScanTable& table, const std::string& text, int required = 1) {
    auto stream = StreamOf(text);
    table.Parse(*stream, required);
    return Contents(table);
}

class DataTableTest : public TableTest {};

} // namespace

TEST_F(DataTableTest, ScanningFormReadsTheSectionWhereverItsHeaderStands) {
    // Only the start of a line is compared with the header, which is why "GunsAndMore" opens the
    // section. In "a   1 2   // note" the blanks after the key and before the comment go, while
    // the one inside "1 2" stays. A line such as "{ stray" is dropped whole.
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    } cases[] = {
        {"header and brace on one line", "Guns {\na 1\nb 2\n}\n", "a=1;b=2;"},
        {"header in another case", "guns\n{\na 1\n}\n", "a=1;"},
        {"header followed by more letters", "GunsAndMore\n{\na 1\n}\n", "a=1;"},
        {"lines before the header ignored", "x 9\n}\nGuns\n{\na 1\n}\n", "a=1;"},
        {"brace lines skipped anywhere", "Guns\n{\na 1\n{ stray\nb 2\n}\n", "a=1;b=2;"},
        {"the first closing brace ends it", "Guns\n{\na 1\n}\nb 2\n}\n", "a=1;"},
        {"indentation and comments dropped", "Guns\n{\n   a   1 2   // note\n\t b 3\n}\n", "a=1 2;b=3;"},
        {"every line end alike", "Guns\r\n{\r\na 1\rb 2\n}\r\n", "a=1;b=2;"},
        {"an empty section", "Guns\n{\n}\n", ""},
    };
    for (const Case& c : cases) {
        // Entries add up in a table, so each case needs a new one.
        ScanTable table;
        ExpectQuiet([&] { EXPECT_EQ(Parsed(table, c.text), c.expected) << c.what; });
    }
}

TEST_F(DataTableTest, SearchingFormFindsEachSectionInTheTablesOrder) {
    // The result follows the table's order and not the file's, because the search for First starts
    // again from the top and passes over Second. Foreign bodies have to be skipped as a whole:
    // "First x" inside Other would otherwise be taken for the header.
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    } cases[] = {
        {"sections in file order", "First\n{\na 1\n}\nSecond\n{\nb 2\n}\n", "a=1;b=2;"},
        {"sections in the other order", "Second\n{\nb 2\n}\nFirst\n{\na 1\n}\n", "a=1;b=2;"},
        {"a foreign body hides a header-like line", "Other\n{\nFirst x\n}\nFirst\n{\na 1\n}\nSecond\n{\n}\n", "a=1;"},
        // The header's own brace does not open the body: reading goes on to the
        // next line that begins with "{", which here is Second's.
        {"header and brace may not share a line", "First {\nskipped 1\n}\nSecond\n{\nb 2\n}\n", "b=2;"},
    };
    for (const Case& c : cases) {
        SearchTable table;
        ExpectQuiet([&] { EXPECT_EQ(Parsed(table, c.text), c.expected) << c.what; });
    }
}

TEST_F(DataTableTest, ALaterEntryWithTheSameKeyReplacesTheEarlierUnderItsIndex) {
    ScanTable table;
    // "A 3" matches "a" without regard to case and takes over index 0, with its own spelling of
    // the key. Indexes handed out earlier stay valid.
    EXPECT_EQ(Parsed(table, "Guns\n{\na 1\nb 2\nA 3\n}\n"), "A=3;b=2;");
    EXPECT_EQ(table.FindIndex("a"), 0);
    EXPECT_EQ(table.Entry(0)->storedAt, 0);
    // An override file replaces and adds the same way.
    EXPECT_EQ(Parsed(table, "Guns\n{\nc 4\nB 5\n}\n", 0), "A=3;B=5;c=4;");
    // "c" is new and goes to the end at index 2, although it stands before the replaced "B" in the
    // text.
    EXPECT_EQ(table.Entry(2)->storedAt, 2);
}

TEST_F(DataTableTest, ABadLineInARequiredFileNamesThePhysicalLine) {
    struct Case {
        const char* what;
        const char* text;
        const char* expected;
    } cases[] = {
        {"blank and comment lines counted", "// guns\n\nGuns\n{\n  a 1 // first\n\n// gap\nbad_one\n}\n",
         "Error reading gun data, line 8  bad_one"},
        {"CR LF lines counted once", "// guns\r\n\r\nGuns\r\n{\r\na 1\r\nbad_two\r\n}\r\n",
         "Error reading gun data, line 6  bad_two"},
        {"end of file inside the section", "Guns\n{\na 1\n\n", "Error reading gun data, line 4  "},
        {"a reason is never a format", "Guns\n{\nbad%s%n%d\n}\n", "Error reading gun data, line 3  bad%s%n%d"},
        {"a missing section", "Other\n{\na 1\n}\n", "Section 'Guns' not found"},
    };
    for (const Case& c : cases) {
        ScanTable table;
        EXPECT_EQ(FatalTextOf([&] { Parsed(table, c.text); }), c.expected) << c.what;
    }
}

TEST_F(DataTableTest, SearchingFormCountsLinesAcrossRewinds) {
    SearchTable table;
    // First is read through its "}" (4 lines); the search for Second then reads all 4 again.
    EXPECT_EQ(FatalTextOf([&] { Parsed(table, "First\n{\na 1\n}\n"); }), "Error reading search data, line 8  ");
}

TEST_F(DataTableTest, AnOverrideFileStopsSilentlyAtItsFirstBadLine) {
    ScanTable table;
    Parsed(table, "Guns\n{\na 1\n}\n");
    // Entries read before the bad line stay in effect: A and b are taken, while "c 4" behind it is
    // not reached.
    ExpectQuiet([&] { EXPECT_EQ(Parsed(table, "Guns\n{\nA 2\nb 3\nbad\nc 4\n}\n", 0), "A=2;b=3;"); });
    ExpectQuiet([&] { EXPECT_EQ(Parsed(table, "no section here\n", 0), "A=2;b=3;"); });
    // A file that ends without its closing brace also keeps what was read so far.
    ExpectQuiet([&] { EXPECT_EQ(Parsed(table, "Guns\n{\nd 5\n", 0), "A=2;b=3;d=5;"); });

    SearchTable search;
    // The missing First does not end the reading when the file is optional.
    ExpectQuiet([&] { EXPECT_EQ(Parsed(search, "Second\n{\nb 2\n}\n", 0), "b=2;") << "next section tried"; });
}

TEST_F(DataTableTest, LoadFileReadsAnExistingFileAsRequired) {
    files->Put("Guns.dat", "Guns\n{\na 1\nbad\n}\n");
    ScanTable table;
    // The 0 excuses a missing file but not a faulty one: once the file exists, a bad line in it is
    // fatal.
    EXPECT_EQ(FatalTextOf([&] { table.LoadFile("guns.DAT", 0); }), "Error reading gun data, line 4  bad");
}

TEST_F(DataTableTest, AMissingFileIsFatalOnlyWhenRequired) {
    ScanTable table;
    EXPECT_EQ(FatalTextOf([&] { table.LoadFile("nothere.dat", 1); }), "Error opening nothere.dat");
    ExpectQuiet([&] { table.LoadFile("nothere.dat", 0); });
    EXPECT_EQ(table.Count(), 0);
}

TEST_F(DataTableTest, LookupsFallBackToEntryZero) {
    ScanTable table;
    Parsed(table, "Guns\n{\nfirst 0\nsecond 1\n}\n");
    int32_t index = -1;
    EXPECT_EQ(table.FindEntry("SECOND", &index), table.Entry(1));
    EXPECT_EQ(index, 1);
    // A miss yields entry 0 and index 0, the same as a hit on the first key. Callers that need the
    // difference have to ask Contains.
    EXPECT_EQ(table.FindEntry("absent", &index), table.Entry(0));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(table.FindEntryQuiet("absent"), table.Entry(0));
    EXPECT_EQ(table.FindIndex("absent"), 0);
    EXPECT_EQ(table.FindIndexQuiet("Second"), 1);
    EXPECT_TRUE(table.Contains("FIRST"));
    EXPECT_FALSE(table.Contains("absent"));
    EXPECT_EQ(table.GetEntry(-1), table.Entry(0));
    // The table has entries 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(table.GetEntry(2), table.Entry(0));

    ScanTable empty;
    // Without any entry there is nothing to fall back on, and the result is null.
    EXPECT_EQ(empty.GetEntry(0), nullptr);
    EXPECT_EQ(empty.FindEntry("x"), nullptr);
}

TEST_F(DataTableTest, FoundKeysAgreeWithTheSortedIndexWhateverTheOrder) {
    std::vector<std::string> keys;
    // 7919 shares no factor with 1000, so the remainders differ for all 300 values of i and no two
    // keys collide. Every third key is spelled with a small k to mix the cases.
    for (int i = 0; i < 300; ++i)
        keys.push_back((i % 3 ? "Key" : "key") + std::to_string(i * 7919 % 1000));
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> shuffled = keys;
    // The fixed seed gives the same order on every run, so a failure can be repeated.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const auto* order : {&keys, &sorted, &shuffled}) {
        std::string text = "Guns\n{\n";
        for (const std::string& key : *order)
            text += key + " v\n";
        // Replacements in another case than the first spelling.
        for (size_t i = 0; i < order->size(); i += 5)
            text += "KEY" + (*order)[i].substr(3) + " w\n";
        text += "}\n";
        ScanTable table;
        Parsed(table, text);
        for (const std::string& key : keys) {
            // "kEy" matches neither stored spelling, so a hit depends on the comparison ignoring
            // case. FindKey and the index have to agree on the same position.
            const std::string probe = "kEy" + key.substr(3);
            EXPECT_EQ(table.FindKey(probe.c_str()), table.Index().Find(probe.c_str())) << probe;
            EXPECT_GE(table.FindKey(probe.c_str()), 0) << probe;
        }
        // The numbers in the keys end at 999, so this one cannot exist.
        EXPECT_EQ(table.FindKey("key1000"), -1);
        EXPECT_EQ(table.Index().Find("key1000"), -1);
    }
}
