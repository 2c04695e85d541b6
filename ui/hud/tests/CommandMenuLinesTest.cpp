// Which lines a page shows, and what choosing one does: the radio line the
// player speaks, the order queued, the next page.
#include <string>

#include "CommandTestSupport.h"
#include "ai/core/CommandTypes.h"
#include "engine/GMemStream.h"
#include "ui/hud/CommandMenuTable.h"
#include "ui/hud/HudRoot.h"
#include "ui/hud/UIOrderQueue.h"

namespace {

// Lets the tests write table columns with bars in place of the tabs the reader expects. Every bar
// is replaced, so a label cannot contain one.
std::string Tabs(std::string line) {
    for (char& c : line)
        if (c == '|') c = '\t';
    return line;
}

// A character as the menu reads the player.
class FakePlayer : public GameEntity {
public:
    int32_t GetCurCharRole() const override { return role; }
    int32_t GetCharID() const override { return 3; }
    bool IsAIFriendly() const override { return true; }
    bool IsCharacter() const override { return true; }
    int32_t role = 0;
};

// Drives the table without a HUD: Read loads lines, Rebuild works out what is shown, Shown prints
// it and Choose runs one. The order matters, since Choose acts on the last rebuild and runs at
// most one line after it.
class CommandMenuLinesTest : public CommandTest {
protected:
    // The columns the tests vary are page, key, page to open, label, three radio words, condition,
    // command, team, mode, wanted target, then in the fourteenth the radio destination and in an
    // optional fifteenth the network game mark.
    void Read(const std::string& lines) {
        text_ = Tabs("Menu\n{\n0|0|0|hint|NONE|NONE|NONE|None|None|3|3|0|0|0\n" + lines + "}\n");
        GMemStream stream;
        stream.OpenOnBuffer(text_.data(), static_cast<uint32_t>(text_.size()), false, GStream::kRead);
        table.Load("UIOfficer.dat", 1, stream);
    }
    // The rebuild as the element makes it; true when the shown lines changed.
    bool Rebuild(bool dynamic = false) {
        // Collecting comes first: it gathers every line of the current page as a candidate, and
        // the second call picks from those what each key shows.
        table.CollectPageLines();
        return table.BuildCommandMenuContext(look, dynamic, player.role, 1, &player);
    }
    // The labels on screen, grey ones in parentheses.
    std::string Shown() {
        std::string out;
        const MenuLineList& shown = table.ShownLines();
        for (int32_t i = 0; i < shown.count; ++i) {
            // A shown line holds only the number of its table entry and whether it is available;
            // the label has to be fetched from the table.
            const std::string& label = table.EntryAt(shown.lines[i].entry)->label;
            out += (i ? " " : "") + (shown.lines[i].available ? label : "(" + label + ")");
        }
        return out;
    }
    void Choose(int32_t line, bool dynamic = false) {
        // The 3 is the same number FakePlayer gives as its character ID, and the dialogs are
        // expected to carry it as their speaker.
        table.ExecuteMenuLine(line, 3, &queue, &player, dynamic);
    }

    std::string text_;
    UICommandMenuDataTable table;
    LookInfo look;
    FakePlayer player;
    UIOrderQueue queue{UnusedRoot(), 9};
};

// Lines of one key: FallIn is always available, CompleteOrder never.
TEST_F(CommandMenuLinesTest, AKeyShowsItsLastApplicableLineElseItsFirstLabelledOneInGrey) {
    Read("1|1|0|a1|X|Y|Z|CompleteOrder|FallIn|3|3|0|0|0\n"
         "1|1|0|a2|X|Y|Z|FallIn|FallIn|3|3|0|0|0\n"
         "1|1|0|a3|X|Y|Z|FallIn|FallIn|3|3|0|0|0\n"
         "1|1|0|a4|X|Y|Z|FallIn|FallIn|3|2|0|0|0\n"
         "1|2|0|NONE|X|Y|Z|FallIn|FallIn|3|3|0|0|0\n"
         "1|2|0|b2|X|Y|Z|CompleteOrder|FallIn|3|3|0|0|0\n"
         "1|2|0|b3|X|Y|Z|CompleteOrder|FallIn|3|3|0|0|0\n"
         "1|3|0|c1|X|Y|Z|FallIn|FallIn|3|3|3|0|0\n"
         "1|3|0|c2|X|Y|Z|FallIn|FallIn|3|3|0|0|0\n"
         "1|4|0|d1|X|Y|Z|FallIn|FallIn|3|3|0|0|0|1\n"
         "2|1|0|other|X|Y|Z|FallIn|FallIn|3|3|0|0|0\n");
    EXPECT_TRUE(Rebuild());
    // a4 is for dynamic mode only, c1 wants a hostage, d1 is for network games.
    EXPECT_EQ(Shown(), "[a3] ([b2]) [c2]");
    // Eleven lines were read; the one on page 2 is no candidate.
    EXPECT_EQ(table.Candidates().size(), 10u) << "one candidate per line of the page";
    EXPECT_FALSE(Rebuild()) << "the same lines again";
    EXPECT_EQ(Shown(), "[a3] ([b2]) [c2]");

    // Mode 2 in a4 is dynamic only, while mode 3 in a3 fits both. Now both apply and a4 wins by
    // coming later.
    EXPECT_TRUE(Rebuild(true));
    EXPECT_EQ(Shown(), "[a4] ([b2]) [c2]");
    game.multiplayer = true;
    Rebuild();
    EXPECT_EQ(Shown(), "[a3] ([b2]) [c2] [d1]");
}

TEST_F(CommandMenuLinesTest, KeysAboveTheLastApplicableOneAreLeftOff) {
    Read("1|1|0|a|X|Y|Z|CompleteOrder|FallIn|3|3|0|0|0\n"
         "1|2|0|b|X|Y|Z|CompleteOrder|FallIn|3|3|0|0|0\n"
         "1|3|0|c|X|Y|Z|FallIn|FallIn|3|3|0|0|0\n"
         "1|4|0|d|X|Y|Z|CompleteOrder|FallIn|3|3|0|0|0\n"
         "1|5|0|e|X|Y|Z|CompleteOrder|FallIn|3|3|0|0|0\n");
    Rebuild();
    // Key 3 is the last one available, so a and b stay in grey to hold their places, and d and e
    // are dropped.
    EXPECT_EQ(Shown(), "([a]) ([b]) [c]");

    Read("1|1|0|a|X|Y|Z|CompleteOrder|FallIn|3|3|0|0|0\n"
         "1|2|0|b|X|Y|Z|CompleteOrder|FallIn|3|3|0|0|0\n");
    // The table was read again, so the next rebuild is told to start afresh from the root page.
    table.resetPending = 1;
    Rebuild();
    EXPECT_EQ(Shown(), "([a])") << "key 1 stays when nothing applies";
}

TEST_F(CommandMenuLinesTest, TheTeamChosenSetsTheFlagsTheTargetsAreWorkedOutFor) {
    Read("1|1|0|a|X|Y|Z|FallIn|FallIn|3|3|0|0|0\n");
    struct Case {
        int32_t team, role, red, blue;
    };
    // Team 0 is red and 1 is blue. Team 4 means the player's own pair: roles 1 and 7 give red,
    // roles 3 and 0 give blue. Teams 2, 3 and 5 set both flags whatever the role.
    for (const Case& c : {Case{0, 0, 1, 0}, Case{1, 0, 0, 1}, Case{4, 1, 1, 0}, Case{4, 7, 1, 0}, Case{4, 3, 0, 1},
                          Case{4, 0, 0, 1}, Case{2, 0, 1, 1}, Case{3, 0, 1, 1}, Case{5, 6, 1, 1}}) {
        table.CollectPageLines();
        // Set between the two steps of a rebuild, after the lines are collected and before the
        // flags are worked out from it.
        table.currentTeam = c.team;
        player.role = c.role;
        table.BuildCommandMenuContext(look, false, c.role, 1, &player);
        EXPECT_EQ(look.red, c.red) << c.team << " " << c.role;
        EXPECT_EQ(look.blue, c.blue) << c.team << " " << c.role;
        EXPECT_EQ(look.friendly, 1);
    }
}

TEST_F(CommandMenuLinesTest, TheRadioLineTakesItsWordsFromTeamRoleAndMode) {
    struct Case {
        const char* first;
        int32_t entryTeam, currentTeam, role;
        bool teamGame;
        const char* word;
    };
    // For "Default" the entry's team decides first. Team 3 there leaves it to the current team,
    // and 3 in both leaves it to the role: 6 gives RED_TEAM, 0 gives BLUE_TEAM. "Player" becomes
    // the word for the exact role, such as RED_TEAM2 for 7, but stays as written outside team
    // games. Case does not matter for either, and other words pass unchanged.
    const Case cases[] = {
        {"Default", 0, 3, 0, true, "RED_TEAM"},      {"Default", 1, 3, 0, true, "BLUE_TEAM"},
        {"Default", 4, 3, 2, true, "RED_TEAM"},      {"Default", 4, 3, 8, true, "BLUE_TEAM"},
        {"Default", 3, 0, 0, true, "RED_TEAM"},      {"Default", 3, 3, 6, true, "RED_TEAM"},
        {"Default", 3, 3, 0, true, "BLUE_TEAM"},     {"Default", 2, 3, 0, true, "ELEMENT"},
        {"Default", 5, 3, 0, true, "ELEMENT"},       {"default", 3, 2, 0, true, "ELEMENT"},
        {"Player", 3, 3, 7, true, "RED_TEAM2"},      {"Player", 3, 3, 5, true, "PLAYER"},
        {"PLAYER", 3, 3, 9, true, "BLUE_TEAM2"},     {"Player", 3, 3, 7, false, "Player"},
        {"OFFICER", 3, 3, 7, true, "OFFICER"},
    };
    for (const Case& c : cases) {
        Read("1|1|0|a|" + std::string(c.first) + "|Y|mode|FallIn|FallIn|" + std::to_string(c.entryTeam) +
             "|3|0|0|0\n");
        table.resetPending = 1;
        player.role = c.role;
        game.teamGame = c.teamGame;
        Rebuild();
        // Set after the rebuild, so that the pending reset cannot touch the value under test.
        table.currentTeam = c.currentTeam;
        game.dialogs.clear();
        Choose(0);
        ASSERT_EQ(game.dialogs.size(), 1u) << c.first;
        EXPECT_EQ(game.dialogs[0].first, c.word) << c.first << " " << c.entryTeam << " " << c.currentTeam;
        // The third word "mode" is replaced by the way the menu runs: STEALTH here, DYNAMIC in the
        // last part, where it is written in capitals.
        EXPECT_EQ(game.dialogs[0].third, "STEALTH");
        EXPECT_EQ(game.dialogs[0].speaker, 3);
    }
    Read("1|1|0|a|X|Y|MODE|FallIn|FallIn|3|3|0|0|0\n");
    table.resetPending = 1;
    Rebuild(true);
    Choose(0, true);
    EXPECT_EQ(game.dialogs.back().third, "DYNAMIC");
}

TEST_F(CommandMenuLinesTest, TheSecondWordTakesOnlyTheComplianceNumber) {
    // The first word has one place for a number. The second would make a printf-style call take a
    // number for a pointer, so it shows that the words are not used as formats directly.
    Read("1|1|0|a|X|COMPLY_%d|Z|Compliance|Compliance|3|3|0|0|0\n"
         "1|2|0|b|X|A_%s%n|Z|FallIn|FallIn|3|3|0|0|0\n");
    game.compliance = 2;
    Rebuild();
    Choose(0);
    EXPECT_EQ(game.dialogs.back().second, "COMPLY_2");
    EXPECT_EQ(game.compliance, 3) << "raised after the word is made";
    // Needed before the second choice, because a table runs one line per rebuild.
    Rebuild();
    Choose(1);
    EXPECT_EQ(game.dialogs.back().second, "A_%s%n") << "conversions it was not given stay as written";
    EXPECT_EQ(game.compliance, 3);
}

TEST_F(CommandMenuLinesTest, RadioDestinations) {
    struct Case {
        int32_t current, entry, currentTeam, entryTeam, role, code;
    };
    // An entry's destination replaces the current one, so 1 with entry 2 gives 2, but current 5
    // beats entry 2. Destination 3 follows the team: 0 gives code 3, 1 gives 4, 2 gives 5.
    // Destinations 5 and 6 are red and blue outright, codes 3 and 4. In the rows with role 5 or
    // higher, codes 2 to 5 move up by five, to 7 to 10, while code 1 stays 1.
    const Case cases[] = {
        {1, 0, 3, 3, 0, 1},  {1, 2, 3, 3, 0, 2},  {2, 0, 3, 3, 0, 2}, {3, 0, 0, 3, 0, 3}, {1, 3, 3, 0, 0, 3},
        {3, 0, 1, 3, 0, 4},  {1, 3, 3, 1, 0, 4},  {3, 0, 2, 2, 0, 5}, {4, 0, 3, 3, 0, 5}, {1, 5, 3, 3, 0, 3},
        {6, 0, 3, 3, 0, 4},  {1, 7, 3, 3, 0, 1},  {5, 2, 3, 3, 0, 3}, {1, 2, 3, 3, 5, 7}, {3, 0, 0, 3, 6, 8},
        {3, 0, 1, 3, 9, 9},  {4, 0, 3, 3, 5, 10}, {1, 0, 3, 3, 5, 1}, {6, 0, 3, 3, 7, 9},
    };
    for (const Case& c : cases) {
        CommandMenuEntry e;
        e.sendDestination = c.entry;
        e.team = c.entryTeam;
        table.currentDestination = c.current;
        table.currentTeam = c.currentTeam;
        EXPECT_EQ(table.RadioDestination(e, c.role), c.code)
            << c.current << " " << c.entry << " " << c.currentTeam << " " << c.entryTeam << " " << c.role;
    }
}

TEST_F(CommandMenuLinesTest, AnOrderLineQueuesTheOrderForThePairItNames) {
    Read("1|1|2|red|Default|NONE|NONE|None|Red|0|3|0|0|0\n"
         "1|2|2|mine|Default|NONE|NONE|None|Red|4|3|0|0|0\n"
         "1|3|0|all|Default|NONE|NONE|FallIn|FallIn|3|3|0|0|0\n"
         "2|1|0|fall in|Default|NONE|NONE|FallIn|FallIn|3|3|0|0|0\n"
         "2|2|0|blue fall in|Default|NONE|NONE|FallIn|FallIn|1|3|0|0|0\n");
    struct Case {
        int32_t line, role;
        int32_t red, blue;
    };
    // Choosing key 1 or 2 opens page 2 with that team; then the order line.
    game.player = &player;
    for (const Case& c : {Case{0, 0, 1, 0}, Case{1, 1, 1, 0}, Case{1, 4, 0, 1}, Case{1, 9, 0, 1}}) {
        table.resetPending = 1;
        player.role = c.role;
        Rebuild();
        Choose(c.line);
        EXPECT_EQ(table.currentMenu, 2);
        Rebuild();
        Choose(0);
        ASSERT_EQ(queue.Count(), 1);
        // Sending also takes the order out of the queue, which is why the count is 1 again in each
        // round.
        queue.SendDueOrders();
        ASSERT_EQ(game.orders.size(), 1u);
        EXPECT_EQ(game.orders[0].red, c.red) << c.line << " " << c.role;
        EXPECT_EQ(game.orders[0].blue, c.blue) << c.line << " " << c.role;
        game.orders.clear();
    }
    table.resetPending = 1;
    Rebuild();
    Choose(0);
    Rebuild();
    Choose(1); // blue fall in, while red was chosen: red wins
    queue.SendDueOrders();
    ASSERT_EQ(game.orders.size(), 1u);
    EXPECT_EQ(game.orders[0].command, Cmd::FallIn);
    EXPECT_EQ(game.orders[0].red, 1);
    EXPECT_EQ(game.orders[0].blue, 0);

    struct Pair {
        int32_t role, red, blue;
    };
    // Role 0 belongs to neither pair here, so its order carries both flags; roles 2 and 6 are red,
    // 3 and 8 are blue.
    for (const Pair& p : {Pair{2, 1, 0}, Pair{6, 1, 0}, Pair{3, 0, 1}, Pair{8, 0, 1}, Pair{0, 1, 1}}) {
        game.orders.clear();
        table.resetPending = 1;
        player.role = p.role;
        Rebuild();
        Choose(1); // the player's own pair
        Rebuild();
        Choose(0);
        queue.SendDueOrders();
        ASSERT_EQ(game.orders.size(), 1u);
        EXPECT_EQ(game.orders[0].red, p.red) << p.role;
        EXPECT_EQ(game.orders[0].blue, p.blue) << p.role;
    }
    EXPECT_EQ(table.resetPending, 1) << "an order line goes back to the root page at the next rebuild";
}

TEST_F(CommandMenuLinesTest, OneLineRunsBetweenTwoRebuildsAndNoneWhileTheRadioIsBusy) {
    game.player = &player;
    Read("1|1|0|a|X|Y|Z|FallIn|FallIn|3|3|0|0|0\n"
         "1|2|0|b|X|Y|Z|FallIn|Cover|3|3|0|0|0\n"
         "1|3|0|c|X|Y|Z|CompleteOrder|Cover|3|3|0|0|0\n"
         "1|4|0|d|X|Y|Z|FallIn|Cover|3|3|0|0|0\n");
    Rebuild();
    Choose(0);
    Choose(1);
    EXPECT_EQ(queue.Count(), 1) << "two keys in one frame";
    Rebuild();
    Choose(2);
    // Only four lines are shown, so number 9 lies past the end and must be ignored.
    Choose(9);
    EXPECT_EQ(queue.Count(), 1) << "a grey line and an empty one do nothing";
    Rebuild();
    game.speechLines = 9;
    Choose(1);
    EXPECT_EQ(queue.Count(), 1) << "more than 8 lines queued";
    game.speechLines = 8;
    // No rebuild lies between the refused choice and this one: a choice turned down because of the
    // radio does not use up the one line allowed.
    Choose(1);
    EXPECT_EQ(queue.Count(), 2);
}

TEST_F(CommandMenuLinesTest, ChosenPagesLeaveBreadcrumbsAndMayChangeTeamAndDestination) {
    Read("1|1|2|first|X|Y|Z|None|Report|1|3|0|0|6\n"
         "2|1|3|second|X|Y|Z|None|Report|3|3|0|0|0\n"
         "3|1|4|third|X|Y|Z|None|Report|3|3|0|0|0\n"
         "4|1|5|fourth|X|Y|Z|None|Report|3|3|0|0|0\n");
    // Each round runs the only line of the current page, which leads from page 1 through 2, 3 and
    // 4 to 5.
    for (int32_t i = 0; i < 4; ++i) {
        Rebuild();
        Choose(0);
    }
    EXPECT_EQ(table.currentMenu, 5);
    // Only the first line names a team and a destination. The later ones carry 3 and 0, which
    // leave both as they are.
    EXPECT_EQ(table.currentTeam, 1);
    EXPECT_EQ(table.currentDestination, 6);
    EXPECT_EQ(table.Breadcrumb(0), "[first]");
    EXPECT_EQ(table.Breadcrumb(1), "[second]");
    // There are three slots for four choices, so "[fourth]" has replaced "[third]" while the first
    // two stay.
    EXPECT_EQ(table.Breadcrumb(2), "[fourth]") << "the last slot takes the newest";
    EXPECT_EQ(queue.Count(), 0);
    table.resetPending = 1;
    Rebuild();
    EXPECT_EQ(table.Breadcrumb(0), "");
    EXPECT_EQ(table.currentMenu, 1);
}

TEST_F(CommandMenuLinesTest, ACustomChatLineIsSentWhereItsEntrySaysAndQueuesNothing) {
    game.player = &player;
    Read("1|1|21|chat|X|Y|Z|None|Report|3|3|0|0|2\n");
    Rebuild();
    Choose(0);
    ASSERT_EQ(table.currentMenu, 21);
    // Opening the page spoke a radio line of its own; it is removed so that the check below sees
    // only the chat line's effect.
    game.dialogs.clear();
    Rebuild();
    // The label has no brackets because it comes from CustomChatName and is not looked up as a
    // key.
    EXPECT_EQ(Shown(), "Hold") << "slots without text have no label and are not shown";
    Choose(0);
    // The line that opened the page set destination 2, yet the text goes out with 6, the value
    // CustomChatSendTo gives for this slot.
    EXPECT_EQ(game.chats, std::vector<std::string>{"Hold your fire|hold.wav|6"});
    EXPECT_TRUE(game.dialogs.empty());
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(table.resetPending, 1);
}

} // namespace
