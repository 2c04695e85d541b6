/*
 * Ranks the characters of a deathmatch into score rows and decides when the match ends. Both jobs
 * read the installed CharacterRoll, but neither uses the other's result. Build clears the setup's
 * rows, inserts players and a joint suspects row in rank order, and finally writes the two team
 * totals. CheckMatchOver makes its own pass over the characters and leaves a bit mask in the
 * setup, which GetMatchResult unpacks.
 */
#include "game/app/ScoreTable.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "game/app/CharacterRoll.h"
#include "game/data/StringLookup.h"

namespace {

// Used as a survival time in last man standing: large enough to rank whoever is still in above
// real times of death.
constexpr int32_t kStillStanding = 999999999;
// Ids below this belong to the roster; the value itself marks rows that stand for a group instead
// of a player.
constexpr int32_t kOthersId = 10;

const CharacterRoll gNoCharacters;
// Borrowed, not owned: the roll must stay alive until another one or null is set.
const CharacterRoll* gRoll = nullptr;

struct Totals {
    int32_t goodKills = 0, badKills = 0, timesDied = 0, evacuations = 0, score = 0;

    void Add(const ScoreCharacter& c) {
        goodKills += c.goodKills;
        badKills += c.badKills;
        timesDied += c.timesDied;
        evacuations += c.evacuations;
        score += c.score;
    }
    void Add(const Totals& t) {
        goodKills += t.goodKills;
        badKills += t.badKills;
        timesDied += t.timesDied;
        evacuations += t.evacuations;
        score += t.score;
    }
};

bool RosterCharacter(const ScoreCharacter& c) {
    return c.clientControlled || c.charId < kOthersId;
}

// A death time of zero means no death so far; the tolerance avoids an exact float comparison.
bool NeverDied(const ScoreCharacter& c) {
    return std::fabs(c.deadTime) < 0.001f;
}

// Fills a row in place without ranking it, unlike Insert.
void PutRow(ScoreRow& row, const char* name, const Totals& t, int32_t charId, uint8_t firstSide) {
    row.name.Assign(name);
    row.goodKills = t.goodKills;
    row.badKills = t.badKills;
    row.timesDied = t.timesDied;
    row.evacuations = t.evacuations;
    row.score = t.score;
    row.charId = charId;
    row.slot = kOthersId;
    row.firstSide = firstSide;
}

// Puts the row at its rank, then reinserts the one it displaced from the next position on. With
// scores 50, 30, 10, a new 40 passes 50, takes the place of 30, and 30 in turn displaces 10.
void InsertFrom(ScoreRow* rows, int32_t from, ScoreRow&& row) {
    for (int32_t i = from; i < kScoreRows; ++i) {
        ScoreRow& here = rows[i];
        const bool empty = here.name.Text()[0] == '\0';
        if (!empty && here.score > row.score) continue;
        // On equal score and equal deaths the row already there stays ahead, so ties keep the
        // order of insertion.
        if (!empty && here.score == row.score && here.timesDied <= row.timesDied) continue;
        // The old row must be moved out before it is overwritten, or it would be lost instead of
        // shifting down.
        ScoreRow moved = std::move(here);
        here = std::move(row);
        if (moved.name.Text()[0] != '\0') InsertFrom(rows, i + 1, std::move(moved));
        return;
    }
}

} // namespace

void SetCharacterRoll(const CharacterRoll* roll) {
    gRoll = roll;
}
const CharacterRoll& TheCharacterRoll() {
    return gRoll ? *gRoll : gNoCharacters;
}

void ScoreTable::Insert(ScoreRow* rows, const char* name, int32_t goodKills, int32_t badKills, int32_t timesDied,
                        int32_t evacuations, int32_t score, int32_t charId, int32_t slot, uint8_t firstSide) {
    ScoreRow row;
    row.name.Assign(name);
    row.goodKills = goodKills;
    row.badKills = badKills;
    row.timesDied = timesDied;
    row.evacuations = evacuations;
    row.score = score;
    row.charId = charId;
    row.slot = slot;
    row.firstSide = firstSide;
    InsertFrom(rows, 0, std::move(row));
}

void ScoreTable::Build(GameSetup& setup) {
    const CharacterRoll& roll = TheCharacterRoll();
    // Leaves before the rows are cleared, so the last table survives once the game screen is gone.
    if (!roll.IsGameScreenShown()) return;
    ScoreRow* rows = setup.scoreRows;
    for (int32_t i = 0; i < kScoreRows; ++i)
        rows[i].Clear();
    const bool lastMan = setup.gameType == kGameLastManStanding;
    Totals sides[2], suspects;
    int32_t suspectSurvival = 0;
    bool sawSuspect = false;
    for (int32_t i = 0; i < roll.CharacterCount(); ++i) {
        const ScoreCharacter c = roll.CharacterAt(i);
        if (c.charType == kSuspectCharType) {
            sawSuspect = true;
            if (lastMan) {
                // The suspects share one survival time, the longest among them: deaths at 40.7 and
                // 95.2 give 95, and a single suspect who never died fixes it at kStillStanding
                // whatever the others did.
                if (NeverDied(c))
                    suspectSurvival = kStillStanding;
                else if (suspectSurvival != kStillStanding)
                    suspectSurvival = std::max(suspectSurvival, static_cast<int32_t>(c.deadTime));
            } else {
                suspects.score += c.score;
                suspects.goodKills += c.goodKills;
                suspects.badKills += c.badKills;
                suspects.timesDied += c.timesDied;
            }
            continue;
        }
        if (!RosterCharacter(c)) continue;
        const PlayerInfo* player = setup.FindPlayerBySlot(c.playerSlot);
        // Characters whose slot has no player get no row and add nothing to the team totals.
        if (!player) continue;
        const uint8_t firstSide = setup.gameType == kGameFreeForAll ? 0 : (c.firstSide ? 1 : 0);
        if (!lastMan) {
            Insert(rows, player->name.Text(), c.goodKills, c.badKills, c.timesDied, c.evacuations, c.score, c.charId,
                   c.playerSlot, firstSide);
        } else {
            const bool standing =
                NeverDied(c) || (c.timesDied < setup.respawnLimit && (setup.respawnAI == 1 || RosterCharacter(c)));
            const int32_t survival = standing ? kStillStanding : static_cast<int32_t>(c.deadTime);
            // In last man standing the score column carries the survival time and the kills are
            // shown as zero.
            Insert(rows, player->name.Text(), 0, 0, c.timesDied, c.evacuations, survival, c.charId, c.playerSlot,
                   firstSide);
        }
        sides[c.firstSide ? 0 : 1].Add(c);
    }
    if (sawSuspect) {
        // Set after the loop, because the longest survival is known only once all suspects have
        // been seen.
        if (lastMan) suspects.score = suspectSurvival;
        Insert(rows, LookupString("prompt_suspects"), suspects.goodKills, suspects.badKills, suspects.timesDied,
               suspects.evacuations, suspects.score, kOthersId, kOthersId, 0);
        sides[1].Add(suspects);
    }
    if (setup.gameType == kGameTeamDeathmatch) {
        // The leading team takes row 11 and the other row 12. This must follow the inserts, since
        // a later one could push these rows down.
        const bool firstAhead = sides[0].score > sides[1].score;
        PutRow(rows[firstAhead ? 11 : 12], LookupString("prompt_good_guys"), sides[0], -1, 1);
        PutRow(rows[firstAhead ? 12 : 11], LookupString("prompt_bad_guys"), sides[1], -1, 0);
    }
}

// Recomputes the result from scratch on each call. Bit 1 is the kill limit, 2 the time limit and 4
// one contender or side left; several can be set together.
uint8_t GameSetup::CheckMatchOver() {
    const CharacterRoll& roll = TheCharacterRoll();
    const float now = roll.GameTime();
    const bool splitSuspects = gameType == kGameFreeForAll || gameType == kGameLastManStanding;
    const bool unlimited = respawnLimit < 0;
    matchResult = 0;
    int32_t contenders = 0;
    bool suspectsCounted = false, oneSide = true;
    int32_t firstSeen = -1;
    int32_t sideScore[2] = {};
    int32_t best = INT32_MIN;
    for (int32_t i = 0; i < roll.CharacterCount(); ++i) {
        const ScoreCharacter c = roll.CharacterAt(i);
        const bool suspect = c.charType == kSuspectCharType;
        const bool rosterPlayer = RosterCharacter(c);
        if (!suspect && !rosterPlayer) continue;
        const bool livesLeft = unlimited || c.timesDied < respawnLimit;
        // Besides the living, this counts those who can still respawn, and holds a dead character
        // in play for its wait plus one: a death at 100 with a wait of 5 counts up to 106.
        const bool inPlay = c.active && (c.health > 15.0f || (!rosterPlayer && respawnAI == 1 && livesLeft) ||
                                         (rosterPlayer && livesLeft) || now <= c.deadTime + c.respawnWait + 1.0f);
        const int32_t side = c.firstSide ? 0 : 1;
        if (inPlay) {
            if (!suspect || !splitSuspects) {
                // In free-for-all and last man standing all suspects together are one contender,
                // so one player against five suspects makes two and the match goes on.
                ++contenders;
            } else if (!suspectsCounted) {
                ++contenders;
                suspectsCounted = true;
            }
            if (firstSeen < 0)
                firstSeen = side;
            else if (side != firstSeen)
                oneSide = false;
        }
        if (!suspect) sideScore[side] += c.score;
        if (rosterPlayer) best = std::max(best, c.score);
    }
    const bool teams = gameType == kGameTeamDeathmatch;
    // In team games the limit is measured against the better side's total instead of the best
    // single player.
    if (teams) best = std::max(sideScore[0], sideScore[1]);
    if (contenders <= 1 || (teams && oneSide)) matchResult |= 4;
    if (killLimit > 0 && best >= killLimit) matchResult |= 1;
    // The limit is in minutes: 10 is reached after 600 units of game time. Zero or less means no
    // limit.
    if (timeLimit > 0 && now - timeLimitStart >= static_cast<float>(timeLimit) * 60.0f) matchResult |= 2;
    // The result bits are set on any machine, but only the host declares the match over.
    matchOver = matchResult != 0 && host ? 1 : 0;
    return matchOver;
}

uint8_t GameSetup::GetMatchResult(bool& killLimitReached, bool& timeLimitReached, bool& oneLeft) const {
    killLimitReached = (matchResult & 1) != 0;
    timeLimitReached = (matchResult & 2) != 0;
    oneLeft = (matchResult & 4) != 0;
    return matchOver;
}
