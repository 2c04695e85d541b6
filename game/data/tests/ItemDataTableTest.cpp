/*
 * Loads small InventoryItems texts into ItemDataTable and checks the twelve animation names of an
 * item, their handles, the error texts and the effect of an override.
 */
#include <gtest/gtest.h>

#include <string>

#include "MissionTableSupport.h"
#include "game/data/ItemDataTable.h"

using namespace tabletest;

namespace {

class ItemDataTableTest : public MissionTableTest {
protected:
    std::string Names(const ItemData& item) {
        std::string out;
        // The comma after each name keeps empty names visible in the result.
        for (const Str& name : item.animNames)
            out += std::string(name.Text()) + ",";
        return out;
    }
};

} // namespace

// Names are grouped by position: 3-4, 5-7, 8-10 and 11-12. A 0 or a missing 12th word takes the
// first name of its group, so "aim 0" gives aim twice and "walk 0 0" gives walk three times.
TEST_F(ItemDataTableTest, LaterNamesOfAGroupTakeTheFirst) {
    ItemDataTable table;
    ExpectQuiet([&] {
        Load(table, "InventoryItems\n{\n"
                    "None 0 0 0 0 0 0 0 0 0 0 0\n"
                    "Pistol Draw HOLSTER aim 0 walk 0 0 Fire 0 0 reload\n"
                    "Rifle a b c d e f g h i j k l extra\n"
                    "}\n");
    });
    ASSERT_EQ(table.Count(), 3);
    const ItemData* none = table.GetEntry(0);
    for (ResourceHandle handle : none->animHandles)
        EXPECT_EQ(handle, 0u);
    EXPECT_EQ(Names(*table.GetEntry(1)), "draw,holster,aim,aim,walk,walk,walk,fire,fire,fire,reload,reload,")
        << "12 words: the 12th name takes the 11th; names are lower case";
    EXPECT_EQ(Names(*table.GetEntry(2)), "a,b,c,d,e,f,g,h,i,j,k,l,");
    EXPECT_STREQ(table.GetEntry(1)->name.Text(), "pistol");
    EXPECT_EQ(table.GetEntry(1)->animHandles[3], assets.Known("anim", "aim"));
    EXPECT_NE(table.GetEntry(1)->animHandles[11], 0u);
    EXPECT_TRUE(table.BeginsWithNone());
}

// Ten words follow the name here, one fewer than a line needs.
TEST_F(ItemDataTableTest, AShortLineIsInvalid) {
    EXPECT_EQ(LoadError<ItemDataTable>("InventoryItems\n{\nNone 0 0 0 0 0 0 0 0 0 0\n}\n"),
              "Error reading item data, line 3  ");
    EXPECT_EQ(LoadError<ItemDataTable>("Items\n"), "Section 'InventoryItems' not found");
}

TEST_F(ItemDataTableTest, AFileWithoutNoneFirstStillLoads) {
    files->Put("thug_data.dat", "InventoryItems\n{\nPistol a b c d e f g h i j k\nNone 0 0 0 0 0 0 0 0 0 0 0\n}\n");
    ExpectQuiet([&] {
        ItemDataTable* table = GetItemDataTable("thug_data.dat");
        // ASSERT_NE returns from the lambda only, which is enough to keep a null table from being
        // used below.
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->Count(), 2);
        EXPECT_FALSE(table->BeginsWithNone());
    });
}

TEST_F(ItemDataTableTest, AnOverrideReplacesAnItemUnderItsIndex) {
    ItemDataTable table;
    Load(table, "InventoryItems\n{\nNone 0 0 0 0 0 0 0 0 0 0 0\nPistol a b c d e f g h i j k\n}\n");
    LoadOverride(table, "InventoryItems\n{\npistol z 0 0 0 0 0 0 0 0 0 0\n}\n");
    ASSERT_EQ(table.Count(), 2);
    EXPECT_STREQ(table.GetEntry(1)->animNames[0].Text(), "z");
    // The whole record is replaced, so the old name b is gone; a 0 in the second position has no
    // group to take a name from.
    EXPECT_STREQ(table.GetEntry(1)->animNames[1].Text(), "");
}
