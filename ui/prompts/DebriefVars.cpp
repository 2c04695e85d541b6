// The debrief screens' variables: the mission's statistics and the players'
// records from the career's results, the score rows of a deathmatch, the
// faces of the roster and the loading screen's lines. All read-only; most
// texts are written once, while the control's text is empty.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/GEngine.h"
#include "game/app/Career.h"
#include "game/app/GameServices.h"
#include "game/app/GameSetup.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "ui/prompts/DebriefGame.h"
#include "ui/prompts/DebriefVars.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptVars.h"

namespace {

// Bounds the career results' rows and the roster slots alike, and sets how many face ids are
// registered.
constexpr int32_t kPlayerRecords = 10;
// The side texts and side counts look at rows 0 to 10; Row has its own bound, kScoreRows.
constexpr int32_t kWalkedScoreRows = 11;
// Stands in a last man standing row's score in place of seconds survived while that player is
// still alive.
constexpr int32_t kAliveScore = 999999999;
// Face ids run on from here, one for each roster slot: 21035 is slot 0 and 21044 is slot 9.
constexpr uint32_t kFirstFace = 21035;

// The cell is untyped, so the form must be checked before the cast. A sprite slot or a missing
// cell gives null, which lets the text writers below be called with whatever slot a variable has.
Str* TextCell(PromptVarSlot slot) {
    return slot.form == PromptVarSlot::kText && slot.cell ? static_cast<Str*>(slot.cell) : nullptr;
}

// Written only while the control shows nothing, so a screen keeps its first numbers.
void FillOnce(PromptVarSlot slot, const std::string& text) {
    // Writing an empty text leaves the cell empty, so the next pass tries again; only a text with
    // something in it closes the cell.
    if (Str* cell = TextCell(slot); cell && cell->IsEmpty()) cell->Assign(text.c_str());
}

// Overwrites on each pass, for texts that change while the screen is up.
void SetText(PromptVarSlot slot, const std::string& text) {
    if (Str* cell = TextCell(slot)) cell->Assign(text.c_str());
}

// The named sprite as it stands, only into a slot that holds none.
void SpriteOnce(PromptVarSlot slot, const char* name) {
    GEngine* engine = PromptEngine();
    if (slot.form != PromptVarSlot::kSprite || !slot.cell || !engine || !name) return;
    uint32_t& handle = *static_cast<uint32_t*>(slot.cell);
    // A handle of 0 means no sprite yet. Testing it first keeps a sprite set earlier and avoids a
    // lookup by name on every pass.
    if (!handle) handle = engine->FindOrCreateSprite(name, true);
}

// Replaces whatever the slot holds; passing 0 empties it.
void SetSprite(PromptVarSlot slot, ResourceHandle sprite) {
    if (slot.form == PromptVarSlot::kSprite && slot.cell) *static_cast<uint32_t*>(slot.cell) = sprite;
}

// Finds the token anywhere in the name, ignoring case, by trying a prefix match at each position.
// A null name contains nothing. Since the place does not count, a name can match several tokens,
// and the order of the tests then matters.
bool Has(const char* name, const char* token) {
    const size_t n = std::strlen(token);
    for (const char* p = name; p && *p; ++p)
        if (strncasecmp(p, token, n) == 0) return true;
    return false;
}

std::string Number(int64_t value) {
    return std::to_string(value);
}

// A column of the score texts: the number, then blanks so that columns line up.
std::string Column(int32_t value, bool evacuation) {
    // One to three digits fill 16 characters: 7 takes 15 blanks, 42 takes 14 and 100 takes 13.
    // Negative numbers and those from 1000 up also get 13, so 1000 makes 17. The evacuation column
    // is five wider.
    const int32_t blanks = (value >= 0 && value < 10) ? 15 : (value >= 10 && value < 100) ? 14 : 13;
    return Number(value) + std::string(static_cast<size_t>(blanks + (evacuation ? 5 : 0)), ' ');
}

std::string Joined(std::initializer_list<int32_t> values) {
    std::string out;
    for (const int32_t v : values) {
        // Number never gives an empty string, so out is empty only before the first value. {3, 0,
        // 7} becomes three lines with no newline at the end.
        if (!out.empty()) out += "\n";
        out += Number(v);
    }
    return out;
}

// A number outside the table falls back to row 0, so a variable with a bad number shows the first
// row and never reads past the array.
const ScoreRow& Row(const GameSetup& setup, int32_t n) {
    return setup.scoreRows[n >= 0 && n < kScoreRows ? n : 0];
}

// The seconds are padded to two digits: 125 gives 2:05.
std::string MinutesSeconds(int32_t seconds) {
    char out[32];
    std::snprintf(out, sizeof out, "%d:%02d", seconds / 60, seconds % 60);
    return out;
}

// The rows 0 to 10 of one side: their names, or their numbers.
std::string SideText(const GameSetup& setup, bool firstSide, bool stats) {
    std::string out;
    for (int32_t r = 0; r < kWalkedScoreRows; ++r) {
        const ScoreRow& row = setup.scoreRows[r];
        // The stored flag is made a bool before the comparison, so a row with any nonzero value
        // belongs to the first side.
        if ((row.firstSide != 0) != firstSide) continue;
        if (!stats) {
            out += std::string(row.name.Text() ? row.name.Text() : "") + "\n\n";
            continue;
        }
        if (row.name.IsEmpty()) continue;
        out += Column(row.goodKills, false) + Column(row.badKills, false) + Column(row.timesDied, false) +
               Column(row.evacuations, true) + Number(row.score) + "\n\n";
    }
    return out;
}

// Counts only rows that have a name. DebriefDMFamily uses the result to show as many name plates
// as the side has players.
int32_t SideCount(const GameSetup& setup, bool firstSide) {
    int32_t count = 0;
    for (int32_t r = 0; r < kWalkedScoreRows; ++r)
        if ((setup.scoreRows[r].firstSide != 0) == firstSide && !setup.scoreRows[r].name.IsEmpty()) ++count;
    return count;
}

// Serves every fixed id of the debrief. The slot's form is not checked here, because the fill
// helpers ignore a slot that does not suit them. The face ids share the default branch, where the
// id itself gives the roster slot.
bool TableCase(const PromptVarRef&, uint32_t id, uint8_t, PromptVarSlot slot) {
    DebriefGame& game = TheDebriefGame();
    const MissionResults& r = game.GetCareer().Results();
    const GameSetup& setup = game.Setup();
    switch (id) {
    case 21001: FillOnce(slot, Number(r.hostages.secured)); break;
    case 21002: FillOnce(slot, Number(r.hostages.evacuated)); break;
    case 21003: FillOnce(slot, Number(r.hostages.shot)); break;
    case 21004: FillOnce(slot, Number(r.hostages.killed)); break;
    case 21005: FillOnce(slot, Number(r.civilians.secured)); break;
    case 21006: FillOnce(slot, Number(r.civilians.evacuated)); break;
    case 21007: FillOnce(slot, Number(r.civilians.shot)); break;
    case 21008: FillOnce(slot, Number(r.civilians.killed)); break;
    case 21009: FillOnce(slot, Number(r.suspectsFiredAt)); break;
    case 21010: FillOnce(slot, Number(r.suspects.secured)); break;
    case 21011: FillOnce(slot, Number(r.suspects.evacuated)); break;
    case 21012: FillOnce(slot, Number(r.suspects.shot)); break;
    case 21013: FillOnce(slot, Number(r.suspects.killed)); break;
    case 21014: FillOnce(slot, Number(r.officersEvacuated)); break;
    case 21015: FillOnce(slot, Number(r.officersDown)); break;
    case 21016:
        // A success value other than 0 or 1 matches neither test and leaves the slot without a
        // sprite.
        if (r.success == 1) SpriteOnce(slot, "Dbrf-Success_text");
        if (r.success == 0) SpriteOnce(slot, "Dbrf-Failed_text");
        break;
    case 21017: {
        // Held in a local so that the text pointer stays valid until FillOnce has copied it.
        const Str message = game.GetCareer().GetObjectiveMessage();
        FillOnce(slot, message.Text() ? message.Text() : "");
        break;
    }
    case 21018: FillOnce(slot, Number(r.leaderScore[0])); break;
    // Without a name in row 5 the text is one blank and not an empty string: the cell then counts
    // as filled and later passes leave it alone.
    case 21019: FillOnce(slot, r.rows[5].name.IsEmpty() ? std::string(" ") : Number(r.leaderScore[1])); break;
    case 21020: FillOnce(slot, SideText(setup, true, false)); break;
    case 21021: FillOnce(slot, SideText(setup, false, false)); break;
    case 21022: FillOnce(slot, SideText(setup, true, true)); break;
    case 21023: FillOnce(slot, SideText(setup, false, true)); break;
    case 21024:
        // Only the first sum is capped, so 1500 is shown as 999. The order of the values is the
        // order of the lines on the screen.
        FillOnce(slot, Joined({r.sumFiredAt > 999 ? 999 : r.sumFiredAt, r.sumFlashbangs, r.sumGas, r.sumC2,
                               r.sumEvidence, r.careerScore}));
        break;
    case 21025:
        FillOnce(slot, Joined({r.careerStat0, r.careerStats[0], r.careerStats[1], r.careerStats[2], r.careerStats[3]}));
        break;
    case 21026:
        FillOnce(slot, Joined({r.careerStats[4], r.careerStats[5], r.careerStats[6], r.careerStats[7]}));
        break;
    case 21027:
        FillOnce(slot, Joined({r.careerStats[8], r.careerStats[9], r.careerStats[10], r.careerStats[11]}));
        break;
    case 21028: FillOnce(slot, Joined({r.careerStats[12], r.careerStats[13]})); break;
    default: {
        // The cast to a signed number turns an id below the first face into a negative slot, which
        // the range test rejects: 21030 gives -5, while 21037 gives slot 2.
        const int32_t rosterSlot = static_cast<int32_t>(id - kFirstFace);
        if (rosterSlot < 0 || rosterSlot >= kPlayerRecords) break;
        // Faces are set anew on each pass, so in multiplayer a slot that becomes empty loses its
        // picture. In single player an empty slot still goes on to the portrait or model branch.
        if (!setup.IsSlotOccupied(rosterSlot) && setup.multiplayer) {
            SetSprite(slot, 0);
        } else if (game.GetCareer().InCareer()) {
            // Roster slot n asks for portrait n + 68, the same offset that DebriefCoopFamily uses.
            SetSprite(slot, game.GetCareer().GetOfficerPortrait(rosterSlot + 68));
        } else {
            const char* model = setup.GetSlotModelName(rosterSlot);
            // At most 63 characters of the model name are kept before the suffix. A missing model
            // leaves the suffix alone as the name.
            std::string name = std::string(model ? model : "").substr(0, 63) + "_DEBRIEF_UI";
            SetPromptVarSprite(slot, name.c_str(), "VSK_VSK3_DEBRIEF_UI");
        }
        break;
    }
    }
    return false; // table rows need no second pass
}

// Each test relies on the ones before it, so the limits must stay in rising order. 19 is the last
// downed value, 20 to 59 is the next band, 60 already gives dbrf_lwounded, and 100 or more is
// healthy. Zero or less has no key, and the caller must handle the null.
const char* HealthKey(int32_t h) {
    if (h <= 0) return nullptr;
    if (h < 20) return "dbrf_downed";
    if (h < 60) return "dbrf_hwounded";
    if (h < 80) return "dbrf_lwounded";
    if (h < 100) return "dbrf_wounded";
    return "dbrf_healthy";
}

// The tests are separate, not a chain, so one name may match several of them. As the helpers fill
// only an empty cell, the first match that writes something keeps its place.
void DebriefDMFamily(const PromptVarRef& ref, int32_t n, PromptVarSlot slot) {
    const GameSetup& setup = TheDebriefGame().Setup();
    const char* name = ref.name;
    const ScoreRow& row = Row(setup, n);
    if (Has(name, "_name")) FillOnce(slot, row.name.Text() ? row.name.Text() : "");
    // Here n counts places within one side, not rows of the table. With three named players on the
    // first side, 0, 1 and 2 get a plate and 3 gets none.
    if (Has(name, "_ggslot") && n <= SideCount(setup, true) - 1) SpriteOnce(slot, "NameSlot_GREEN");
    if (Has(name, "_bgslot") && n <= SideCount(setup, false) - 1) SpriteOnce(slot, "NameSlot_COPPER");
    if (Has(name, "_color") && !row.name.IsEmpty()) {
        // A team game colours by side. Otherwise the colour follows the player's own slot as
        // stored in the row, not the row's place n.
        if (setup.gameType == kGameTeamDeathmatch)
            SpriteOnce(slot, row.firstSide ? "NameSlot_GREEN" : "NameSlot_COPPER");
        else
            SpriteOnce(slot, (std::string("NameSlot_") + GetPlayerColorName(row.slot)).c_str());
    }
    if (Has(name, "_stats") && !row.name.IsEmpty()) {
        if (setup.gameType == kGameLastManStanding) {
            std::string text = Column(row.timesDied, false) + Number(row.evacuations) + std::string(20, ' ');
            // The marker must be tested before the score is read as seconds, or a living player
            // would show 16666666:39. An ordinary score of 125 shows 2:05.
            text += row.score == kAliveScore ? LookupString("prompt_lms_alive") : MinutesSeconds(row.score);
            FillOnce(slot, text);
        } else {
            FillOnce(slot, Column(row.goodKills, false) + Column(row.badKills, false) + Column(row.timesDied, false) +
                               Column(row.evacuations, true) + Number(row.score));
        }
    }
}

void DebriefCareerFamily(const PromptVarRef& ref, int32_t n, PromptVarSlot slot) {
    if (n < 0 || n >= kPlayerRecords || !Has(ref.name, "_health")) return;
    const MissionResultRow& row = TheDebriefGame().GetCareer().Results().rows[n];
    const char* key = HealthKey(row.health);
    // Without a key the text is empty, so the cell stays open and a later pass fills it once the
    // health is above 0.
    FillOnce(slot, key ? LookupString(key) : "");
}

void DebriefCoopFamily(const PromptVarRef& ref, int32_t n, PromptVarSlot slot) {
    // Only the ten player records; a larger number names none.
    if (n < 0 || n >= kPlayerRecords) return;
    Career& career = TheDebriefGame().GetCareer();
    const MissionResultRow& row = career.Results().rows[n];
    const char* name = ref.name;
    if (Has(name, "_stats")) FillOnce(slot, Joined({row.firedAt, row.flashbangs, row.gas, row.c2, row.evidence}));
    if (Has(name, "_name")) FillOnce(slot, row.name.Text() ? row.name.Text() : "");
    if (Has(name, "_face")) {
        // Health of exactly 0 marks a record to show as empty: the face and the badge both become
        // the null sprite.
        if (row.health != 0) {
            // SetSprite would overwrite, so the empty handle is checked here; this also avoids
            // fetching the portrait again on each pass.
            if (slot.form == PromptVarSlot::kSprite && slot.cell && !*static_cast<uint32_t*>(slot.cell))
                SetSprite(slot, career.GetOfficerPortrait(n + 68));
        } else {
            SpriteOnce(slot, "Dbrf_null");
        }
    }
    // The limit of 15 is separate from HealthKey's bands: health 18 reads as downed in the career
    // text but has the alive badge here.
    if (Has(name, "_badge"))
        SpriteOnce(slot, row.health == 0 ? "Dbrf_null" : row.health <= 15 ? "Dbrf-badge_dead" : "Dbrf-badge_alive");
    if (Has(name, "_medal")) {
        // awards packs two values. The low 16 bits pick one of three medals, and the high 16 bits
        // are for the unit sprite below. 0x00030001 gives medal 2 here and medal 4 there; a low
        // half of 3 or more gives the null medal.
        const uint32_t medal = row.awards & 0xFFFF;
        const char* sprites[] = {"Debrief_elem_medal1", "Debrief_elem_medal2", "Debrief_elem_medal3"};
        SpriteOnce(slot, medal < 3 ? sprites[medal] : "Debrief_null_medal");
    }
    if (Has(name, "_unit")) SpriteOnce(slot, (row.awards >> 16) == 3 ? "Debrief_elem_medal4" : "Debrief_null_medal");
}

// The score prompt's texts, set anew every time.
void DeathmatchFamily(const PromptVarRef& ref, int32_t n, PromptVarSlot slot) {
    DebriefGame& game = TheDebriefGame();
    const GameSetup& setup = game.Setup();
    const char* name = ref.name;
    const bool lms = setup.gameType == kGameLastManStanding, team = setup.gameType == kGameTeamDeathmatch;
    const ScoreRow& row = Row(setup, n);
    const bool named = !row.name.IsEmpty();
    auto text = [&](const char* key) { SetText(slot, LookupString(key)); };
    // The first token found decides, so each name gets one text. A new token that contains an
    // earlier one must be tested before it.
    if (Has(name, "_titlegame")) {
        text(lms ? "prompt_last_man" : team ? "prompt_team_deathmatch" : "prompt_free_for_all");
    } else if (Has(name, "_teamtitlename")) {
        if (team)
            text("prompt_team_score");
        else
            SetText(slot, "");
    } else if (Has(name, "_titlename")) {
        text("prompt_player");
    } else if (Has(name, "_titlegoodkill")) {
        // Last man standing has no kill columns: the titles are blanked here and the row values
        // below, and both must agree.
        lms ? SetText(slot, "") : text("prompt_good_kills");
    } else if (Has(name, "_titlebadkill")) {
        lms ? SetText(slot, "") : text("prompt_bad_kills");
    } else if (Has(name, "_titlerespawn")) {
        text("prompt_respawns");
    } else if (Has(name, "_titleevac")) {
        text("prompt_evacs");
    } else if (Has(name, "_titlescore")) {
        text(lms ? "prompt_time_died" : "prompt_score");
    } else if (Has(name, "_name")) {
        SetText(slot, row.name.Text() ? row.name.Text() : "");
    } else if (Has(name, "_goodkills") || Has(name, "_badkills")) {
        SetText(slot, !named || lms ? "" : Number(Has(name, "_goodkills") ? row.goodKills : row.badKills));
    } else if (Has(name, "_respawns") || Has(name, "_evacs")) {
        SetText(slot, !named ? "" : Number(Has(name, "_respawns") ? row.timesDied : row.evacuations));
    } else if (Has(name, "_score")) {
        if (!named) {
            SetText(slot, "");
        } else if (lms && row.score == kAliveScore) {
            // The alive marker stays in the row after the match, so matchOver is what turns the
            // survivor into the winner.
            text(setup.matchOver ? "prompt_lms_winner" : "prompt_lms_alive");
        } else if (lms) {
            SetText(slot, MinutesSeconds(row.score));
        } else {
            char out[16];
            // The sign is always written: 5 gives +5, 0 gives +0 and -2 gives -2. A sign, ten
            // digits and the closing zero fit well within 16 bytes.
            std::snprintf(out, sizeof out, "%+d", row.score);
            SetText(slot, out);
        }
    } else if (Has(name, "_gamelimit")) {
        // The limit is in minutes and the clock in seconds. A limit of 10 at 75.5 seconds leaves
        // 524.5, cut to 524, which is 8 minutes and 44 seconds.
        const int32_t left = static_cast<int32_t>(static_cast<float>(setup.timeLimit) * 60.0f - game.GameSeconds());
        const int32_t minutes = left / 60, seconds = left < 0 ? 0 : left % 60;
        char out[256];
        // A limit of zero or less counts as switched off. With both off the text is empty.
        const bool kills = setup.killLimit > 0, time = setup.timeLimit > 0;
        if (kills && time)
            CheckedFormat(out, sizeof out, LookupString("prompt_endgameboth"), {setup.killLimit, minutes, seconds});
        else if (kills)
            CheckedFormat(out, sizeof out, LookupString("prompt_endgamekill"), {setup.killLimit});
        else if (time)
            CheckedFormat(out, sizeof out, LookupString("prompt_endgametime"), {minutes, seconds});
        else
            out[0] = '\0';
        SetText(slot, out);
    } else if (Has(name, "_gameover")) {
        bool byKill = false, byTime = false, alone = false;
        setup.GetMatchResult(byKill, byTime, alone);
        // More than one flag may be set; the kill limit is named before the time limit, and that
        // before a player left alone. With none set the text is cleared.
        SetText(slot, byKill ? LookupString("prompt_gameover_bykill")
                      : byTime ? LookupString("prompt_gameover_bytime")
                      : alone  ? LookupString("prompt_gameover_byalone")
                               : "");
    }
}

// Both texts are rewritten on each pass, so a changed loading status shows and a slot without a
// player goes blank.
void LoadingFamily(const PromptVarRef& ref, int32_t n, PromptVarSlot slot) {
    if (n < 0 || n >= kPlayerRecords) return;
    DebriefGame& game = TheDebriefGame();
    // These tokens have no leading underscore and match more loosely. A variable name holding both
    // words gets the player's name, as that test comes first.
    if (Has(ref.name, "name")) {
        const char* player = game.Setup().GetSlotPlayerName(n);
        SetText(slot, player ? player : "");
    } else if (Has(ref.name, "status")) {
        SetText(slot, game.LoadingText(n));
    }
}

} // namespace

void InstallDebriefVars() {
    // Ids 21029 to 21034 are not registered here. A new fixed id needs both a case in TableCase
    // and a place in one of these two ranges.
    for (uint32_t id = 21001; id <= 21028; ++id)
        SetPromptVarCase(id, TableCase);
    for (uint32_t id = kFirstFace; id < kFirstFace + kPlayerRecords; ++id)
        SetPromptVarCase(id, TableCase);
    SetPromptVarFamily(kGroupDebriefDM, DebriefDMFamily);
    SetPromptVarFamily(kGroupDebriefCareer, DebriefCareerFamily);
    SetPromptVarFamily(kGroupDebriefCoop, DebriefCoopFamily);
    SetPromptVarFamily(kGroupDeathmatch, DeathmatchFamily);
    SetPromptVarFamily(kGroupMPLoading, LoadingFamily);
}
