// The deathmatch score rows and the host's match-end test over a fake roll of
// the client game's characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "game/app/CharacterRoll.h"
#include "game/app/ScoreTable.h"

using namespace apptest;

namespace {

// The score code sees the characters only through this interface, so a test sets chars, shown and
// now directly and the next Build or CheckMatchOver reads them.
class FakeRoll : public CharacterRoll {
public:
    bool IsGameScreenShown() const override { return shown; }
    int32_t CharacterCount() const override { return static_cast<int32_t>(chars.size()); }
    ScoreCharacter CharacterAt(int32_t i) const override { return chars[static_cast<size_t>(i)]; }
    float GameTime() const override { return now; }

    std::vector<ScoreCharacter> chars;
    bool shown = true;
    float now = 100.0f;
};

// Character id and player slot are the same number, as for a character on the roster. Tests change
// the copy afterwards where the two must differ.
ScoreCharacter Player(int32_t slot, int32_t score, int32_t died = 0, bool firstSide = true) {
    ScoreCharacter c;
    c.charId = slot;
    c.playerSlot = slot;
    c.clientControlled = true;
    c.score = score;
    c.timesDied = died;
    c.firstSide = firstSide;
    return c;
}

// Each suspect has id 20, outside the ten player slots, so none can be taken for a player and only
// the type tells what it is.
ScoreCharacter Suspect(int32_t score = 0) {
    ScoreCharacter c;
    c.charType = kSuspectCharType;
    c.charId = 20;
    c.score = score;
    return c;
}

class ScoreTableTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        SetCharacterRoll(&roll);
        // The names of the shared rows come from these strings: one for the suspects and one for
        // each side's total.
        files->Put("strings.dat", "Strings\n{\nplaceholder held\nprompt_suspects Suspects\n"
                                  "prompt_good_guys Good\nprompt_bad_guys Bad\n}\n");
        setup.gameType = kGameFreeForAll;
        setup.host = 1;
    }
    void TearDown() override {
        SetCharacterRoll(nullptr);
        AppTest::TearDown();
    }
    // Players named P<slot> on slots 0-9.
    void AddPlayers(int32_t count) {
        // The client id is one more than the slot, so code that mixes the two up finds the wrong
        // player or none.
        for (int32_t s = 0; s < count; ++s)
            AddPlayer(("P" + std::to_string(s)).c_str(), s + 1, s);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const ScoreRow& row : setup.scoreRows)
            if (row.name.Text()[0]) names.push_back(row.name.Text());
        return names;
    }
    // Refers to the setup in the base fixture's state, so AddPlayer and the table work on the same
    // object.
    GameSetup& setup = state.setup;
    FakeRoll roll;
};

} // namespace

// D leads on score 8 in spite of nine deaths. The others tie at 5: B and C died once and A three
// times, so A drops last although it was inserted before them. B and C are equal in both, and the
// earlier insert stays ahead.
TEST_F(ScoreTableTest, RowsStandByScoreThenFewerDeaths) {
    ScoreRow rows[kScoreRows];
    ScoreTable::Insert(rows, "D", 0, 0, 9, 0, 8, 3, 3, 0);
    ScoreTable::Insert(rows, "A", 0, 0, 3, 0, 5, 0, 0, 0);
    ScoreTable::Insert(rows, "B", 0, 0, 1, 0, 5, 1, 1, 0);
    ScoreTable::Insert(rows, "C", 0, 0, 1, 0, 5, 2, 2, 0);
    const char* expected[] = {"D", "B", "C", "A"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(rows[i].name.Text(), expected[i]) << i;
    EXPECT_STREQ(rows[4].name.Text(), "");
    EXPECT_EQ(rows[4].charId, -1);
}

// The rows are filled with scores 100 down to 88. A score of 1 belongs below the last of them and
// is dropped, while 500 goes in at the top and moves the rest down one, which pushes R12 out.
TEST_F(ScoreTableTest, AFourteenthRowIsLeftOut) {
    ScoreRow rows[kScoreRows];
    for (int32_t i = 0; i < kScoreRows; ++i)
        ScoreTable::Insert(rows, ("R" + std::to_string(i)).c_str(), 0, 0, 0, 0, 100 - i, i, i, 0);
    ScoreTable::Insert(rows, "Last", 0, 0, 0, 0, 1, 13, 13, 0);
    EXPECT_STREQ(rows[12].name.Text(), "R12");
    ScoreTable::Insert(rows, "Top", 0, 0, 0, 0, 500, 14, 14, 0);
    EXPECT_STREQ(rows[0].name.Text(), "Top");
    EXPECT_STREQ(rows[12].name.Text(), "R11") << "the last row falls off";
}

TEST_F(ScoreTableTest, BuildingTakesThePlayersAndOneSuspectsRow) {
    AddPlayers(3);
    roll.chars = {Player(0, 4), Player(1, 9), Player(2, 1), Suspect(2), Suspect(3)};
    // Both extra characters have scores that would put them first, so counting either by mistake
    // changes the order. One has no player behind its slot; the other carries the slot of a real
    // player but is not controlled by a client.
    ScoreCharacter stranger = Player(3, 50); // no player on slot 3
    ScoreCharacter computer = Player(1, 70);
    computer.clientControlled = false;
    computer.charId = 12; // off the roster
    roll.chars.push_back(stranger);
    roll.chars.push_back(computer);
    ScoreTable::Build(setup);
    // The suspects share one row with their scores added, 2 + 3 = 5, which places it between 9 and
    // 4. Its id and slot are 10, one past the last player slot.
    EXPECT_EQ(Names(), (std::vector<std::string>{"P1", "Suspects", "P0", "P2"}));
    EXPECT_EQ(setup.scoreRows[1].score, 5);
    EXPECT_EQ(setup.scoreRows[1].charId, 10);
    EXPECT_EQ(setup.scoreRows[1].slot, 10);
    EXPECT_EQ(setup.scoreRows[0].firstSide, 0) << "no sides in free-for-all";

    roll.shown = false;
    // An empty roll would clear the table if it were read, so the four names left show that Build
    // stops before touching the rows.
    roll.chars.clear();
    ScoreTable::Build(setup);
    EXPECT_EQ(Names().size(), 4u) << "kept while the game screen is not shown";
}

TEST_F(ScoreTableTest, TeamDeathmatchEndsWithTheSidesTotals) {
    setup.gameType = kGameTeamDeathmatch;
    AddPlayers(2);
    AddPlayer("P5", 6, 5);
    // The first side has 3 + 2 = 5 both times. The second has 5 in the first pass, a tie that puts
    // it on top, and 4 in the second, so the upper total is 5 in either case.
    for (bool firstAhead : {false, true}) {
        roll.chars = {Player(0, 3), Player(1, 2), Player(5, firstAhead ? 4 : 5, 0, false)};
        ScoreTable::Build(setup);
        // The totals take the last two of the thirteen rows, whatever number of players stands
        // above them. Character id -1 with slot 10 marks a row that belongs to no single
        // character.
        const ScoreRow& upper = setup.scoreRows[11];
        const ScoreRow& lower = setup.scoreRows[12];
        EXPECT_STREQ(upper.name.Text(), firstAhead ? "Good" : "Bad") << "equal sides: the second first";
        EXPECT_STREQ(lower.name.Text(), firstAhead ? "Bad" : "Good");
        EXPECT_EQ(upper.score, 5);
        EXPECT_EQ(upper.firstSide, firstAhead ? 1 : 0);
        EXPECT_EQ(upper.charId, -1);
        EXPECT_EQ(upper.slot, 10);
    }
}

// The kill scores of 7 are ignored. Whoever still has a life gets 999999999, and the others get
// the time of their death in whole seconds, 42.9 becoming 42. With a limit of 2, one death leaves
// a life and two do not.
TEST_F(ScoreTableTest, LastManStandingScoresSurvival) {
    setup.gameType = kGameLastManStanding;
    setup.respawnLimit = 2;
    AddPlayers(3);
    ScoreCharacter standing = Player(0, 7);
    ScoreCharacter respawns = Player(1, 7, 1);
    respawns.deadTime = 30.5f;
    ScoreCharacter out = Player(2, 7, 2);
    out.deadTime = 42.9f;
    ScoreCharacter suspect = Suspect();
    suspect.deadTime = 12.0f;
    // The roll is not in the expected order, so the table has to sort it. P0 and P1 tie on score,
    // and P0 is ahead with fewer deaths.
    roll.chars = {out, standing, respawns, suspect};
    ScoreTable::Build(setup);
    EXPECT_EQ(Names(), (std::vector<std::string>{"P0", "P1", "P2", "Suspects"}));
    EXPECT_EQ(setup.scoreRows[0].score, 999999999);
    EXPECT_EQ(setup.scoreRows[1].score, 999999999);
    EXPECT_EQ(setup.scoreRows[2].score, 42);
    EXPECT_EQ(setup.scoreRows[2].goodKills, 0);
    EXPECT_EQ(setup.scoreRows[3].score, 12);
}

// The result is a set of bits: 1 for the kill limit, 2 for the time limit, 4 for too few
// contenders. No players are added to the setup, so the cases rest on the roll alone.
TEST_F(ScoreTableTest, MatchEndByContendersLimitsAndHost) {
    // Used in two cases that differ only in the time. With three deaths against a limit of 3 the
    // character no longer counts at 100, but at 11, one second after its death, it still does.
    ScoreCharacter dead = Player(1, 0, 3);
    dead.health = 0.0f;
    dead.deadTime = 10.0f;
    struct Case {
        const char* what;
        int32_t gameType, killLimit, timeLimit, respawnLimit;
        float now;
        std::vector<ScoreCharacter> chars;
        uint32_t result;
    };
    // Outside co-op any number of suspects is one contender, so three of them alone end the match.
    // The time limit is in minutes from timeLimitStart: 5 minutes after 20 is 320, so 319.5 is too
    // early. In the last case the side's 3 + 3 = 6 passes the limit of 5 though neither player
    // does.
    const Case cases[] = {
        {"a human and three suspects are two",
         kGameFreeForAll,
         0,
         0,
         -1,
         100,
         {Player(0, 0), Suspect(), Suspect(), Suspect()},
         0},
        {"three suspects are one", kGameFreeForAll, 0, 0, -1, 100, {Suspect(), Suspect(), Suspect()}, 4},
        {"co-op counts each suspect", kGameCoop, 0, 0, -1, 100, {Suspect(), Suspect()}, 0},
        {"out of lives", kGameFreeForAll, 0, 0, 3, 100, {Player(0, 0), dead}, 4},
        {"waiting to respawn", kGameFreeForAll, 0, 0, 3, 11, {Player(0, 0), dead}, 0},
        {"kill limit 0 never ends", kGameFreeForAll, 0, 0, -1, 100, {Player(0, 99), Player(1, 0)}, 0},
        {"kill limit 10 not reached", kGameFreeForAll, 10, 0, -1, 100, {Player(0, 9), Player(1, 0)}, 0},
        {"kill limit 10 reached", kGameFreeForAll, 10, 0, -1, 100, {Player(0, 10), Player(1, 0)}, 1},
        {"time limit 5 before", kGameFreeForAll, 0, 5, -1, 20 + 299.5f, {Player(0, 0), Player(1, 0)}, 0},
        {"time limit 5 at 5 minutes", kGameFreeForAll, 0, 5, -1, 20 + 300, {Player(0, 0), Player(1, 0)}, 2},
        {"one side left", kGameTeamDeathmatch, 0, 0, -1, 100, {Player(0, 0), Player(1, 0)}, 4},
        {"the side totals meet the kill limit",
         kGameTeamDeathmatch,
         5,
         0,
         -1,
         100,
         {Player(0, 3), Player(1, 3), Player(5, 4, 0, false)},
         1},
    };
    for (const Case& c : cases) {
        setup.gameType = c.gameType;
        setup.killLimit = c.killLimit;
        setup.timeLimit = c.timeLimit;
        setup.timeLimitStart = 20.0f;
        setup.respawnLimit = c.respawnLimit;
        roll.now = c.now;
        roll.chars = c.chars;
        // Set again for each case because the end of the loop body makes the setup a client.
        setup.host = 1;
        EXPECT_EQ(setup.CheckMatchOver(), c.result ? 1 : 0) << c.what;
        // The setup is shared by the cases, so an expected 0 also shows that the result of the
        // case before was replaced.
        EXPECT_EQ(setup.matchResult, c.result) << c.what;
        bool kill = false, time = false, one = false;
        EXPECT_EQ(setup.GetMatchResult(kill, time, one), c.result ? 1 : 0);
        EXPECT_EQ(kill, (c.result & 1) != 0);
        EXPECT_EQ(time, (c.result & 2) != 0);
        EXPECT_EQ(one, (c.result & 4) != 0);
        setup.host = 0;
        EXPECT_EQ(setup.CheckMatchOver(), 0) << "a client never ends the match: " << c.what;
        // The client's call returns 0 but leaves the stored result as the host's call set it.
        EXPECT_EQ(setup.matchResult, c.result);
    }
}
