/*
 * Tests a scroll list that mirrors a roster, with a fake roster whose players the tests edit
 * directly. The list is read back through its row calls after an edit, so hidden players must drop
 * out and later changes must show without any refresh call. Scrolling is checked against the
 * number of shown players, not the size of the roster.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/data/ScrollListRoster.h"
#include "game/data/tests/UIElementTestSupport.h"

namespace {

class FakeRoster : public RosterSource {
public:
    int32_t GetPlayerCount() const override { return static_cast<int32_t>(players.size()); }
    // The index is not checked, so the list must ask only for indices from 0 to GetPlayerCount() -
    // 1.
    RosterEntry GetPlayer(int32_t index) const override { return players[static_cast<size_t>(index)]; }
    std::vector<RosterEntry> players;
};

class RosterList : public ui_test::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        UseGeneratedFont("Baz_12pt_WHITE");
    }
    // Every row's text, as the list draws them.
    static std::vector<std::string> Rows(RosterScrollList& list) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list.GetItemCount(); ++i)
            out.emplace_back(list.GetItemText(i));
        return out;
    }
    const char* kDefinition = "Baz_12pt_WHITE 0 0 255 0 255 0 2 12 2 200";
    FakeRoster roster;
};

TEST_F(RosterList, ShowsThePlayersNotHiddenInRosterOrder) {
    roster.players = {{"Adams", false}, {"Baker", true}, {"Cole", false}, {"Drake", true}, {"Evans", false}};
    RosterScrollList list(kDefinition, roster);
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"Adams", "Cole", "Evans"}));
    // Three players are shown, so the valid rows are 0 to 2, and 3 is the first one past the end.
    for (const int32_t outside : {-1, 3, 100})
        EXPECT_STREQ(list.GetItemText(outside), "") << outside;
    // Asking for 5 must stop at 3 - 2 = 1, the last position that still fills both rows.
    list.ScrollBy(5);
    EXPECT_EQ(list.FirstRow(), 1) << "three shown players in two rows";
}

TEST_F(RosterList, FollowsTheRosterAsItChanges) {
    RosterScrollList list(kDefinition, roster);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_STREQ(list.GetItemText(0), "");
    roster.players = {{"Adams", true}, {nullptr, false}};
    EXPECT_EQ(Rows(list), (std::vector<std::string>{""})) << "a player without a name shows an empty row";
    roster.players[0].hidden = false;
    roster.players.push_back({"Cole", false});
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"Adams", "", "Cole"}));
    list.Show();
    list.Draw();
}

} // namespace
