/*
 * Checks how entity templates are read, first as single lines and then as whole sections parsed
 * from memory. The fixture wraps both entry points: one helper returns the parsed entry with its
 * failure reason, the other runs a string through a memory stream into a table. Later tests parse
 * twice into the same table, because replacement and override behaviour depends on what an earlier
 * parse left there.
 */
#include "EntityTestSupport.h"
#include "MemoryFiles.h"

#include "engine/GMemStream.h"
#include "game/entity/EntDataTable.h"

namespace {

class EntDataTableTest : public EntityTest {
protected:
    // Takes ownership of the parsed entry. The reason comes back empty when the parser sets none,
    // so a reason from an earlier call cannot linger.
    std::unique_ptr<EntityTemplate> Line(const char* line, std::string& reason) {
        const char* why = nullptr;
        std::unique_ptr<EntityTemplate> entry(EntDataTable::ParseTemplateLine(line, why));
        reason = why ? why : "";
        return entry;
    }
    void Parse(EntDataTable& table, const std::string& text, int required = 1) {
        GMemStream stream;
        // The stream reads straight from the string's memory, so the text must live until Parse
        // returns. The cast only satisfies the signature, as the stream is opened for reading.
        stream.OpenOnBuffer(const_cast<char*>(text.data()), static_cast<uint32_t>(text.size()), false, GStream::kRead);
        table.Parse(stream, required);
    }
};

} // namespace

TEST_F(EntDataTableTest, ATemplateLineGivesNameClassAndTrimmedPairs) {
    std::string reason;
    // Blanks around a key and before a value go, but those after a value stay: "Fuse = 2.5 ,"
    // gives the key "Fuse" and the value "2.5 ".
    auto entry = Line("flash  grenade  ( Fuse = 2.5 , Model=fb.gsm  ,sound= bang )", reason);
    ASSERT_NE(entry, nullptr) << reason;
    EXPECT_STREQ(entry->name.Text(), "flash");
    EXPECT_STREQ(entry->className.Text(), "grenade");
    ASSERT_EQ(entry->parameters.Count(), 3);
    EXPECT_STREQ(entry->parameters.At(0)->key.Text(), "Fuse");
    EXPECT_STREQ(entry->parameters.At(0)->value.Text(), "2.5 ") << "blanks at a value's end stay";
    EXPECT_STREQ(entry->parameters.At(1)->value.Text(), "fb.gsm  ");
    EXPECT_STREQ(entry->parameters.At(2)->value.Text(), "bang ");
    auto none = Line("bare actor ()", reason);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->parameters.Count(), 0);
}

TEST_F(EntDataTableTest, BadLinesNameTheirReason) {
    struct Case {
        std::string line;
        const char* reason;
    };
    // In the last case the line does end in a parenthesis, yet the 400-character key makes the
    // parser report it as missing.
    for (const Case& c : {
             Case{"lonely", "invalid parameters"},
             Case{"name door", "no parameters section, or section not enclosed by ()"},
             Case{"name door (a=1", "parameters section missing )"},
             Case{"name 0 (a=1)", "no classname specified"},
             Case{"name door (a=1,,b=2)", "null field - possibly duplicate comma"},
             Case{"name door (a=1, ,b=2)", "null field - possibly duplicate comma"},
             Case{"name door (a=1,b)", "parameter without ="},
             Case{"name door (" + std::string(400, 'k') + "=1)", "missing )"},
         }) {
        std::string reason;
        EXPECT_EQ(Line(c.line.c_str(), reason), nullptr) << c.line;
        EXPECT_EQ(reason, c.reason) << c.line;
    }
}

TEST_F(EntDataTableTest, AFileReadsItsSectionAndASecondTemplateReplacesTheFirst) {
    EntDataTable table;
    // Names match without regard to case, so the third line replaces the first and the count is 2,
    // not 3.
    Parse(table, "Entities\n{\n  a door (x=1)\n  b actor ()\n  A door (x=2)\n}\n");
    EXPECT_EQ(table.Count(), 2);
    const EntityTemplate* a = table.FindTemplate("A");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->parameters.At(0)->value.Text(), "2");
    int32_t index = -1;
    table.FindEntry("a", &index);
    EXPECT_EQ(index, 0) << "the replacement keeps its index";

    // An override file is read the same way and fails silently.
    Parse(table, "Entities\n{\n  b door (y=3)\n  c door (oops)\n}\n", 0);
    EXPECT_STREQ(table.FindTemplate("b")->className.Text(), "door");
    EXPECT_FALSE(table.Contains("c"));
}

TEST_F(EntDataTableTest, RequiredFilesFailFatally) {
    EntDataTable table;
    EXPECT_EQ(FatalTextOf([&] { Parse(table, "Entities\n{\n  a door (x=1,,y=2)\n}\n"); }),
              "Error reading entity data, line 3  null field - possibly duplicate comma");
    EntDataTable other;
    EXPECT_EQ(FatalTextOf([&] { Parse(other, "Things\n{\n}\n"); }), "Section 'Entities' not found");
    // FindTemplate treats an unknown name as fatal, so code that only wants to know whether a name
    // exists asks Contains.
    EXPECT_EQ(FatalTextOf([&] { other.FindTemplate("zz"); }), "EntDataTable: entry zz not found");
}
