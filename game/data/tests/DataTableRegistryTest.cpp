/*
 * Checks that the registry keeps one table for each pair of class name and file name, and returns
 * that same table until it is released. Get loads the file through the test's file set. The tests
 * change a file's text between two requests, so the entry count tells a kept table from a freshly
 * loaded one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "game/data/DataTableRegistry.h"

using namespace tabletest;

namespace {

class DataTableRegistryTest : public TableTest {
protected:
    DataTableRegistry registry;
};

// List takes a plain function, so its lines are collected at file level and have to be cleared by
// the test that uses them.
std::vector<std::string> gLines;
void Capture(const char* line) {
    gLines.emplace_back(line);
}

} // namespace

TEST_F(DataTableRegistryTest, OneTablePerClassAndFileWhateverTheCase) {
    files->Put("guns.dat", "Guns\n{\na 1\n}\n");
    bool created = false;
    DataTable* first = registry.Get("ScanTestTable", "guns.dat", &created);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(first->Count(), 1);
    EXPECT_STREQ(first->GetFileName(), "guns.dat");

    // A second request neither makes nor reloads a table.
    files->Put("guns.dat", "Guns\n{\na 1\nb 2\n}\n");
    EXPECT_EQ(registry.Get("scantesttable", "GUNS.DAT", &created), first);
    EXPECT_FALSE(created);
    EXPECT_EQ(first->Count(), 1);

    files->Put("other.dat", "First\n{\n}\nSecond\n{\n}\n");
    DataTable* otherFile = registry.Get("ScanTestTable", "other.dat");
    DataTable* otherClass = registry.Get("SearchTestTable", "other.dat");
    // Class and file both belong to a table's identity: a change in either one yields another
    // table.
    EXPECT_NE(otherFile, first);
    EXPECT_NE(otherClass, otherFile);
    EXPECT_TRUE(registry.Contains("SEARCHTESTTABLE", "Other.dat"));
    EXPECT_FALSE(registry.Contains("SearchTestTable", "guns.dat"));
}

TEST_F(DataTableRegistryTest, AClassThatIsNotRegisteredMakesNoTable) {
    EXPECT_EQ(registry.Get("NoSuchDataTable", "x.dat"), nullptr);
    // A refused class must not leave an empty slot behind.
    EXPECT_EQ(registry.SlotCount(), 0);
}

TEST_F(DataTableRegistryTest, AMissingFileIsFatal) {
    EXPECT_EQ(FatalTextOf([&] { registry.Get("ScanTestTable", "absent.dat"); }), "Error opening absent.dat");
}

TEST_F(DataTableRegistryTest, ReleasedTablesComeBackFreshInANewSlot) {
    // Releasing a table that was not loaded does nothing and creates no slot.
    registry.Release("ScanTestTable", "guns.dat");
    EXPECT_EQ(registry.SlotCount(), 0);

    files->Put("guns.dat", "Guns\n{\na 1\n}\n");
    registry.Get("ScanTestTable", "guns.dat");
    files->Put("guns.dat", "Guns\n{\na 1\nb 2\n}\n");
    registry.Release("scantesttable", "Guns.dat");
    EXPECT_FALSE(registry.Contains("ScanTestTable", "guns.dat"));
    // The released slot stays in the index as a free node. The next table therefore goes into a
    // second slot, and SlotCount below is 2 although a single table is loaded.
    EXPECT_TRUE(registry.Index().Nodes().At(0)->IsFree());

    DataTable* again = registry.Get("ScanTestTable", "guns.dat");
    ASSERT_NE(again, nullptr);
    // Two entries prove that the file was read again, since the released table had one.
    EXPECT_EQ(again->Count(), 2);
    EXPECT_EQ(registry.SlotCount(), 2);
    EXPECT_EQ(registry.Find("ScanTestTable", "guns.dat"), again);
}

TEST_F(DataTableRegistryTest, ListNamesEachLoadedTable) {
    gLines.clear();
    registry.List(&Capture);
    // With no table loaded even the heading is left out.
    EXPECT_TRUE(gLines.empty());
    files->Put("guns.dat", "Guns\n{\n}\n");
    registry.Get("ScanTestTable", "guns.dat");
    registry.List(&Capture);
    EXPECT_EQ(gLines, (std::vector<std::string>{"Loaded game data tables:", "    ScanTestTable guns.dat"}));
}
