// The chat room list's order: the column sorts, the selection they follow
// and the comparisons behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/lobby/RoomList.h"

namespace {

using lobby::RoomEntry;
using lobby::RoomList;

// One row of test input; Fill turns it into a RoomEntry.
struct Room {
    const char* name;
    uint32_t members;
    const char* description;
    bool closed;
};

// Each entry is allocated here and handed to the list, and nothing here deletes it. Rows keep the
// order of the vector, which the tests use as the order before sorting.
void Fill(RoomList& list, const std::vector<Room>& rooms) {
    for (const Room& r : rooms) {
        auto* entry = new RoomEntry;
        entry->name = Str(r.name);
        entry->memberCount = r.members;
        entry->description = Str(r.description);
        entry->closed = r.closed ? 1 : 0;
        list.Append(entry);
    }
}

std::string Names(const RoomList& list) {
    std::string out;
    for (int32_t i = 0; i < list.Count(); ++i)
        out += std::string(i ? " " : "") + list.At(i)->name.Text();
    return out;
}

// Three rooms share the count 3, two share the description "a" and two are closed, so every column
// but the name has ties that must fall back to name order. The mixed case shows whether letters
// are compared without case.
const std::vector<Room> kRooms = {{"delta", 3, "b", false},
                                  {"Alpha", 3, "C", true},
                                  {"charlie", 1, "a", false},
                                  {"bravo", 3, "a", true}};

TEST(RoomListOrder, EachColumnSortsStablyOverNameOrder) {
    const struct {
        const char* column;
        std::string order;
    } cases[] = {
        {"name", "Alpha bravo charlie delta"},
        {"clients", "charlie Alpha bravo delta"},
        {"CLIENTS", "charlie Alpha bravo delta"},
        {"desc", "bravo charlie delta Alpha"},
        {"status", "Alpha bravo charlie delta"},
    };
    // By clients, charlie with 1 comes first and the three rooms with 3 follow by name. By desc,
    // the two "a" rooms lead and "C" comes after "b", so case does not count. By status, the
    // closed Alpha and bravo come before the open rooms.
    for (const auto& c : cases) {
        RoomList list;
        Fill(list, kRooms);
        EXPECT_TRUE(list.SortByColumn(c.column, -1, nullptr)) << c.column;
        EXPECT_EQ(Names(list), c.order) << c.column;
        EXPECT_EQ(list.Compare(), lobby::RoomColumnCompare(c.column)) << "the column's comparison stays";
    }
}

TEST(RoomListOrder, TheSelectedRoomsNewRowIsReportedOnlyForARowInsideTheList) {
    const struct {
        int32_t selected;
        int32_t expected;
    } cases[] = {{0, 3}, {2, 0}, {-1, 99}, {4, 99}};
    // Row 0 is delta, which the clients sort puts last, at 3; row 2 is charlie, which goes to 0.
    // With -1 or 4 no row is selected, so the preset 99 must survive.
    for (const auto& c : cases) {
        RoomList list;
        Fill(list, kRooms);
        int32_t row = 99;
        list.SortByColumn("clients", c.selected, &row);
        EXPECT_EQ(row, c.expected) << "selected " << c.selected;
    }
}

TEST(RoomListOrder, AnUnknownColumnChangesNeitherTheOrderNorTheComparison) {
    RoomList list;
    Fill(list, kRooms);
    // A comparison set beforehand makes a reset by the failed sort visible.
    list.SetCompare(lobby::CompareRoomStatus);
    int32_t row = 99;
    EXPECT_FALSE(list.SortByColumn("members", 1, &row));
    EXPECT_EQ(Names(list), "delta Alpha charlie bravo");
    EXPECT_EQ(list.Compare(), lobby::CompareRoomStatus);
    EXPECT_EQ(row, 99);
}

TEST(RoomListOrder, MemberCountsCompareWithoutWrapping) {
    // A difference of these counts would not fit the result and would turn the order round.
    RoomList list;
    // As a signed 32-bit number, 0xFFFFFFFF minus 0 is -1, which would put "big" before "empty".
    Fill(list, {{"big", 0xFFFFFFFFu, "", false}, {"half", 0x80000000u, "", false}, {"empty", 0, "", false},
                {"one", 1, "", false}});
    list.SortByColumn("clients", -1, nullptr);
    EXPECT_EQ(Names(list), "empty one half big");
}

TEST(RoomListOrder, LookupIgnoresCaseAndTakesTheFirst) {
    RoomList list;
    Fill(list, {{"Cellar", 1, "first", false}, {"CELLAR", 2, "second", false}});
    ASSERT_NE(list.Find("cellar"), nullptr);
    EXPECT_STREQ(list.Find("cellar")->description.Text(), "first");
    // A prefix of a name is no match.
    EXPECT_EQ(list.Find("cella"), nullptr);
    EXPECT_EQ(list.Find(nullptr), nullptr);
}

TEST(RoomListOrder, TheRoomInfoTextHasTwoDigitsAndFourTildes) {
    EXPECT_EQ(lobby::RoomInfoText(1, "Cellar", "Quiet"), "~01~Cellar~Quiet~");
    // A null description gives the same empty field as an empty string.
    EXPECT_EQ(lobby::RoomInfoText(42, "", nullptr), "~42~~~");
}

} // namespace
