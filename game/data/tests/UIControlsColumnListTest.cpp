/*
 * Checks the column list and the lobby scroll list, both of which show entries they ask a source
 * for. The fake source stands in for the lobby, and since the lists read it live, a test can
 * change the entry count between two calls. Scrolling keeps the first row between 0 and the entry
 * count minus the visible rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/2d/tests/BmpBuilder.h"
#include "game/data/ColumnList.h"
#include "game/data/ScrollListLobby.h"
#include "game/data/tests/UIElementTestSupport.h"

namespace {

class FakeLobby : public ColumnListSource {
public:
    int32_t GetEntryCount() const override { return count; }
    ColumnListEntry GetEntry(int32_t index) const override { return {"game", index, "desc", 0}; }
    // Records the key and reports the selection one row further down, so a test can tell whether
    // the list took over the returned row.
    int32_t SortBy(const char* key, int32_t selected) override {
        sorts.emplace_back(key);
        return selected + 1;
    }
    int32_t count = 8;
    std::vector<std::string> sorts;
};

class ColumnLists : public ui_test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        UseGeneratedFont("Baz_12pt_WHITE");
    }
    const char* kDefinition =
        "Baz_12pt_WHITE Baz_12pt_WHITE:0 0 255:0 255 0:3:16:2:4:status,20,star,moon;name,100;hidden,0;desc,80";
    FakeLobby lobby;
};

// A column's parameter is everything after its width, commas included. An owner rectangle replaces
// the summed column width with its own.
TEST_F(ColumnLists, TheDefinitionGivesColumnsWidthAndRows) {
    ColumnList list(kDefinition, lobby);
    ASSERT_EQ(list.Columns().size(), 4u);
    EXPECT_EQ(list.Columns()[0].parameter, "star,moon");
    EXPECT_EQ(list.Columns()[2].width, 0);
    EXPECT_EQ(list.TotalWidth(), 20 + 4 + 100 + 4 + 80) << "a hidden column takes no gap";
    EXPECT_EQ(list.VisibleRows(), 3);
    const plat::Rect owner{0, 0, 300, 50};
    ColumnList owned(kDefinition, lobby, &owner);
    EXPECT_EQ(owned.TotalWidth(), 300);
    EXPECT_EQ(owned.VisibleRows(), 3);
}

// With 8 entries and 3 visible rows the first row can be at most 5. Key 34 moves a page down, 0 to
// 3 and then 5 instead of 6; 33 moves a page up, 4 to 1 and then 0. A scroll key returns 1 even
// when the view can't move, any other key tried here returns 0.
TEST_F(ColumnLists, KeysAndMessagesMoveTheViewInsideTheEntries) {
    ColumnList list(kDefinition, lobby);
    list.Show();
    const struct {
        uint32_t key;
        int32_t first;
    } steps[] = {{34, 3}, {34, 5}, {40, 5}, {38, 4}, {33, 1}, {33, 0}};
    for (const auto& s : steps) {
        EXPECT_EQ(list.OnKeyDown(s.key, 0), 1);
        EXPECT_EQ(list.FirstRow(), s.first) << "key " << s.key;
    }
    EXPECT_EQ(list.OnKeyDown(65, 0), 0);
    list.HandleMessage(ColumnList::kRowDownMessage, 0, 0);
    EXPECT_EQ(list.FirstRow(), 1);
    list.HandleMessage(ColumnList::kRowUpMessage, 0, 0);
    list.HandleMessage(ColumnList::kRowUpMessage, 0, 0);
    EXPECT_EQ(list.FirstRow(), 0);
    lobby.count = 2;
    EXPECT_EQ(list.OnKeyDown(34, 0), 1);
    EXPECT_EQ(list.FirstRow(), 0) << "a list that fits does not scroll";
}

// Rows are 16 high, so y 21 falls in row 1. The columns are 208 wide together, which puts x 300
// outside the list.
TEST_F(ColumnLists, AClickSelectsTheHoveredRowAndASortKeepsIt) {
    ColumnList list(kDefinition, lobby);
    list.Show();
    const plat::Point second{30, 16 + 5}, beside{300, 5};
    EXPECT_EQ(list.OnLButtonDown(&beside), 0);
    EXPECT_EQ(list.OnLButtonDown(&second), 1);
    EXPECT_EQ(list.SelectedRow(), 1);
    const char* key = "clients";
    // The message carries the address of the key pointer, not the string itself, and the size of
    // that pointer.
    list.HandleMessage(ColumnList::kSortMessage, reinterpret_cast<uintptr_t>(&key), sizeof key);
    EXPECT_EQ(lobby.sorts, std::vector<std::string>{"clients"});
    EXPECT_EQ(list.SelectedRow(), 2) << "the source reports where the selected entry went";
    // Without data the message is ignored and the source isn't asked to sort.
    list.HandleMessage(ColumnList::kSortMessage, 0, 4);
    EXPECT_EQ(lobby.sorts.size(), 1u);
    files["star.bmp"] = bmptest::Make({.width = 4, .height = 4}, [](int, int) { return 0x808080u; });
    files["moon.bmp"] = files["star.bmp"];
    list.Draw(); // loads the icons
}

// Index 8 is one past the last entry and gives an empty text. Scrolling by 100 stops at 8 - 3 = 5.
TEST_F(ColumnLists, TheLobbyScrollListShowsTheSourcesEntries) {
    LobbyScrollList list("Baz_12pt_WHITE 0 0 255 0 255 0 3 12 2 200", lobby);
    EXPECT_EQ(list.GetItemCount(), 8);
    EXPECT_STREQ(list.GetItemText(3), "game");
    EXPECT_STREQ(list.GetItemText(8), "");
    list.ScrollBy(100);
    EXPECT_EQ(list.FirstRow(), 5);
}

} // namespace
