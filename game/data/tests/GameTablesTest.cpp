/*
 * Tests the object that owns the running game's tables together with the free lookup functions
 * that go through it. SetGameTables makes one instance current; strings, menu strings and settings
 * are then loaded at their first use, and mod overrides are applied at that point. Further tests
 * cover what lookups answer for missing entries, for a missing file or with no current instance.
 * The last ones follow registry tables through release and reloading.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "game/data/ConfigLookup.h"
#include "game/data/GameTables.h"
#include "game/data/StringLookup.h"

using namespace tabletest;

namespace {

// A mod manager with one active mod whose files lie in memory.
class OneModOverrides : public TableOverrides {
public:
    void ApplyOverrides(const char* fileName, DataTable& table) override {
        // The name is recorded before the mod is searched, so `asked` also lists files that the
        // mod does not have. Open returns null for those, and the table then stays as it was.
        asked.push_back(fileName);
        if (std::unique_ptr<GMemStream> stream{mod.Open(fileName)}) table.Parse(*stream, 0);
    }
    void ApplyStringOverrides(StringDataTable& table) override {
        ApplyOverrides("modstrings.dat", table);
        // Runs after the file and therefore has the last word on this key. The key is not in
        // strings.dat, so Replace also has to add a missing one.
        table.Replace("Loading_demo", "Loading the demo");
    }
    void ApplyMenuStringOverrides(StringDataTable& table) override { ApplyOverrides("modmenustrings.dat", table); }

    MemoryFiles mod;
    std::vector<std::string> asked;
};

class GameTablesTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        // Each table starts with a row that no lookup can use, because index 0 is also what a
        // failed lookup reports.
        files->Put("strings.dat", "Strings\n{\nfirst placeholder\ntitle VESK\n}\n");
        files->Put("menustrings.dat", "Strings\n{\nfirst placeholder\nmenu_play Play\n}\n");
        files->Put("config.dat", "Strings\n{\nFirstKey 7\nSpriteMemLimit2D 1000\nRate 2.5\n}\n");
        SetGameTables(&tables);
    }
    void TearDown() override {
        // The global pointer is cleared while `tables` is still alive; otherwise it would point to
        // a destroyed member once the fixture is gone.
        SetGameTables(nullptr);
        TableTest::TearDown();
    }

    // Declared before `tables`, which keeps its address. Members are destroyed in reverse order,
    // so the overrides outlive the tables that refer to them.
    OneModOverrides overrides;
    GameTables tables{&overrides};
};

} // namespace

TEST_F(GameTablesTest, EachGetterReadsItsOverridesAfterTheFirstLoadOnly) {
    overrides.mod.Put("modconfig.dat", "Strings\n{\nRate 4\nNewKey 9\n}\n");
    EXPECT_EQ(GetConfigInt("NewKey", -1), 9);
    // Rate is 2.5 in the base file and 4 in the mod. Three settings are read here, yet
    // modconfig.dat appears only once in `asked`.
    EXPECT_EQ(GetConfigFloat("Rate", 0.0f), 4.0f);
    EXPECT_EQ(GetConfigInt("SpriteMemLimit2D", 0), 1000);
    // The results of these two lookups do not matter; they only cause the string and menu tables
    // to load.
    LookupString("title");
    Str menu;
    LookupMenuString(Str("menu_play"), menu);
    EXPECT_EQ(overrides.asked, (std::vector<std::string>{"modconfig.dat", "modstrings.dat", "modmenustrings.dat"}));
    EXPECT_STREQ(LookupString("Loading_demo"), "Loading the demo");
}

// The line ",bad" ends the reading without an error: title and extra, which stand before it, take
// effect, and late is never reached.
TEST_F(GameTablesTest, AnOverrideWithABadLineKeepsWhatCameBefore) {
    overrides.mod.Put("modstrings.dat", "Strings\n{\ntitle Changed\nextra Added\n,bad\nlate Never\n}\n");
    ExpectQuiet([&] {
        EXPECT_STREQ(LookupString("title"), "Changed");
        EXPECT_STREQ(LookupString("extra"), "Added");
        EXPECT_STREQ(LookupString("late"), "<string 'late' not found>");
    });
}

TEST_F(GameTablesTest, LookupsThroughTheRunningGamesTables) {
    int32_t index = -1;
    EXPECT_STREQ(LookupString("TITLE", &index), "VESK");
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(LookupString("nothing", &index), "<string 'nothing' not found>");
    EXPECT_EQ(index, 0);

    Str menu;
    EXPECT_TRUE(LookupMenuString(Str("menu_play"), menu));
    EXPECT_STREQ(menu.Text(), "Play");
    // A missing menu string returns false but still fills the output with a placeholder text, so
    // the old "Play" does not remain in it.
    EXPECT_FALSE(LookupMenuString(Str("menu_quit"), menu));
    EXPECT_STREQ(menu.Text(), "<string 'menu_quit' not found>");
}

TEST_F(GameTablesTest, SettingsTakeTheDefaultForAMissingKeyAndForTheFirstEntry) {
    EXPECT_EQ(GetConfigInt("Absent", 24), 24);
    // The file does give FirstKey the value 7, but it stands at index 0 and so counts as missing.
    EXPECT_EQ(GetConfigInt("FirstKey", 24), 24);
    EXPECT_EQ(GetConfigFloat("FirstKey", 1.5f), 1.5f);
    EXPECT_EQ(GetConfigFloat("Rate", 0.0f), 2.5f);
}

// The two conversions stop at different places: "1.5e1x" is 1 as an integer but 15 as a float.
// Integers that do not fit are held at the limits of int32_t instead of wrapping, and text without
// a number gives 0.
TEST_F(GameTablesTest, SettingTextsConvertUpToTheFirstCharacterThatIsNoNumber) {
    struct Case {
        const char* text;
        int32_t asInt;
        float asFloat;
    } cases[] = {
        {"42", 42, 42.0f},
        {"  17abc", 17, 17.0f},
        {"-5", -5, -5.0f},
        {"abc", 0, 0.0f},
        {"", 0, 0.0f},
        {"1.5e1x", 1, 15.0f},
        {"+8 words", 8, 8.0f},
        {"99999999999", INT32_MAX, 99999999999.0f},
        {"-99999999999", INT32_MIN, -99999999999.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigTextToInt(c.text), c.asInt) << c.text;
        EXPECT_EQ(ConfigTextToFloat(c.text), c.asFloat) << c.text;
    }
}

TEST_F(GameTablesTest, ResetDropsTheGameStringsAndSettingsOnly) {
    StringDataTable* menu = tables.GetMenuStringTable();
    // Loads the settings before the file is changed, so the 2000 found later can only come from
    // the reset.
    EXPECT_EQ(GetConfigInt("SpriteMemLimit2D", 0), 1000);
    files->Put("strings.dat", "Strings\n{\nfirst placeholder\ntitle Reloaded\n}\n");
    files->Put("config.dat", "Strings\n{\nfirst 0\nSpriteMemLimit2D 2000\n}\n");
    tables.ResetStringTables();
    EXPECT_STREQ(LookupString("title"), "Reloaded");
    EXPECT_EQ(GetConfigInt("SpriteMemLimit2D", 0), 2000);
    EXPECT_NE(tables.GetStringTable(), nullptr);
    EXPECT_EQ(tables.GetMenuStringTable(), menu);
}

TEST_F(GameTablesTest, AMissingStringFileIsFatal) {
    delete gEngineGlobals->fileManager;
    // A fresh list with no files added leaves strings.dat impossible to open. `files` is cleared
    // along with it so that nothing uses the pointer after the delete.
    gEngineGlobals->fileManager = new FileManagerList;
    files = nullptr;
    EXPECT_EQ(FatalTextOf([&] { LookupString("title"); }), "Error opening strings.dat");
}

TEST_F(GameTablesTest, WithoutTablesLookupsGiveTheirDefaults) {
    SetGameTables(nullptr);
    EXPECT_STREQ(LookupString("title"), "<string 'title' not found>");
    EXPECT_EQ(GetConfigInt("SpriteMemLimit2D", 5), 5);
    EXPECT_EQ(GetDataTable("StringDataTable", "strings.dat"), nullptr);
}

TEST_F(GameTablesTest, TheRegistryFreeFunctionsWorkOnTheRunningGame) {
    DataTable* table = GetDataTable("StringDataTable", "strings.dat");
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table, tables.GetStringTable()) << "own-field tables stay out of the registry";
    EXPECT_EQ(GetDataTable("stringdatatable", "STRINGS.DAT"), table);
    // The table was asked for twice, yet one release removes it, so calls need not be paired.
    // Class and file names match without regard to case.
    ReleaseDataTable("StringDataTable", "strings.dat");
    EXPECT_FALSE(tables.Registry().Contains("StringDataTable", "strings.dat"));
}

TEST_F(GameTablesTest, ARegistryTableIsLookedUpAgainOnceTheRegistryDestroyedIt) {
    files->Put("camo.dat", "");
    // One round releases the single table and the other clears the whole registry, since both
    // destroy it behind the back of `tables`.
    for (const bool clearAll : {false, true}) {
        DataTable* first = tables.Get(GameTable::Camo);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(tables.Get(GameTable::Camo), first);
        if (clearAll)
            tables.Registry().Clear();
        else
            ReleaseDataTable("CamoDataTable", "camo.dat");
        EXPECT_FALSE(tables.Registry().Contains("CamoDataTable", "camo.dat"));
        DataTable* again = tables.Get(GameTable::Camo);
        ASSERT_NE(again, nullptr);
        // The new pointer is not compared with `first`, because the allocator may hand out the
        // same address again. Being in the registry and answering with its file name show that the
        // table is live.
        EXPECT_TRUE(tables.Registry().Contains("CamoDataTable", "camo.dat"));
        EXPECT_STREQ(again->GetFileName(), "camo.dat");
    }
}
