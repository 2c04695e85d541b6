/*
 * Builds the objectives page as one string of font, position and text tags. BuildObjectivesText
 * asks FormatObjectiveLine for a title and a status per objective, then adds the unforeseen events
 * and the elapsed time, carrying y down through these parts. A status can hold several lines
 * separated by newlines, which the page splits into rows of their own. The wording comes from
 * LookupObjectiveText, so the keys used here have to match the string tables.
 */
#include "game/app/ObjectivesPage.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/EngineUtils.h"
#include "game/app/GameQueries.h"
#include "game/app/ObjectiveText.h"
#include "game/data/CharDataTable.h"
#include "game/data/CheckedFormat.h"
#include "game/data/GameFont.h"
#include "game/data/MODataTable.h"

namespace {

constexpr uint32_t kCheatAllObjectives = 4096;
constexpr const char* kHeadingFont = "Arial_15pt_WHITE_Vest";
constexpr const char* kTitleFont = "Hel_11pt_Tan_inventory#";
constexpr const char* kGreenFont = "Hel_11pt_GREEN_Briefing";
constexpr const char* kRedFont = "Hel_11pt_RED_Briefing";
constexpr const char* kBlueFont = "Hel_11pt_blue";
// Heights when the font cannot be had (no display).
constexpr int32_t kFallbackLine = 12;
constexpr int32_t kFallbackHeading = 16;

const char* Word(const char* key) {
    return LookupObjectiveText(key, nullptr);
}

int32_t FontHeight(const char* name, int32_t fallback) {
    const GameStateSource* source = GetGameStateSource();
    const Font* font = source ? source->GetQueryFont(name) : nullptr;
    return font ? font->GetHeight() : fallback;
}

// A text of the table formatted with the caller's values only.
std::string Formatted(const char* key, std::initializer_list<FormatArg> args) {
    char buffer[512];
    CheckedFormat(buffer, sizeof buffer, Word(key), args);
    return buffer;
}

std::string Printf(const char* format, const char* a, int32_t n, const char* b) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, a, n, b);
    return buffer;
}

std::string WordWith(const char* statusKey, const char* counterKey) {
    return std::string(Word(statusKey)) + " (" + Word(counterKey) + ")";
}

std::string WordWithCount(const char* statusKey, int32_t n, const char* counterKey) {
    return Printf("%s (%d %s)", Word(statusKey), n, Word(counterKey));
}

// The leading newline is what BuildObjectivesText splits on; without it the entry would run on in
// the row before.
std::string ListLine(int32_t n, const char* counterKey) {
    char buffer[300];
    std::snprintf(buffer, sizeof buffer, "\n   %d %s", n, Word(counterKey));
    return buffer;
}

// A character known to the table is shown by its description, another by the raw name. The pointer
// belongs to the table or the objective, so the caller must not free it.
const char* DisplayName(const MissionObjective& objective) {
    const CharDataTable* people = GetCharTable();
    const char* name = objective.characterName.Text();
    if (people && people->Contains(name)) {
        if (const CharData* data = people->FindEntryQuiet(name)) return data->description.Text();
    }
    return name;
}

// The page's texts in order; font tags only where the font changes.
class Page {
public:
    // font_ starts empty, so the first text writes a font tag; further texts in the same font
    // write only position and text.
    void Put(const char* font, int32_t x, int32_t y, const std::string& text) {
        if (font_ != font) {
            out_ += "<FONT=";
            out_ += font;
            out_ += ">";
            font_ = font;
        }
        char pos[64];
        std::snprintf(pos, sizeof pos, "<POS=%d %d><TEXT=", x, y);
        out_ += pos;
        out_ += text;
        out_ += ">";
    }
    const std::string& Text() const { return out_; }

private:
    std::string out_;
    std::string font_;
};

} // namespace

// Both outputs stay untouched when a pointer is null or the type is out of range. With final set,
// an unfinished objective reads as Failed instead of InProgress, which is what open holds.
void FormatObjectiveLine(const ObjectiveSummary* status, const MissionObjective* objective, Str* title, Str* statusText,
                         bool final) {
    if (!status || !objective || !title || !statusText) return;
    const int32_t kind = objective->type;
    // This test also guards the index into kTitles, where row 0 is an empty filler and the kinds
    // use rows 1 to 8.
    if (kind < kObjectiveArrest || kind > kObjectivePreventEvents) return;
    const uint8_t* b = status->bytes;
    const int32_t state = b[ObjectiveSummary::kState];
    const int32_t s = b[ObjectiveSummary::kKilledAsThreat];
    const int32_t f = b[ObjectiveSummary::kKilledAsNonThreat];
    const int32_t a = b[ObjectiveSummary::kEvacuated];
    const int32_t e = b[ObjectiveSummary::kEscaped];
    const int32_t p = b[ObjectiveSummary::kSecured];
    const int32_t d = b[ObjectiveSummary::kDowned];
    const int32_t r = b[ObjectiveSummary::kRequired];
    const bool named = objective->wholeTarget != 0;
    const char* open = final ? "Failed" : "InProgress";

    // Title.
    static constexpr const char* kTitles[9][3] = {
        {},
        {"ArrestSuspect", "ArrestSuspects", "ArrestNamedSuspect"},
        {"NeutralizeSuspect", "NeutralizeSuspects", "NeutralizeNamedSuspect"},
        {"RescueHostage", "RescueHostages", "RescueNamedHostage"},
        {"SaveCivilian", "SaveCivilians", "SaveNamedCivilian"},
        {"DefuseBomb", "DefuseBombs", "DefuseBombs"},
        {"SecureEvidence", "SecureEvidence", "SecureEvidence"},
        {"RequireEvent", "RequireEvents", "RequireEvents"},
        {"PreventEvent", "PreventEvents", "PreventEvents"},
    };
    const bool person = kind <= kObjectiveSave;
    // Column 2 is for one named person, column 0 for fewer than two required and column 1 for
    // more: an arrest of three unnamed suspects takes "ArrestSuspects".
    const char* key = kTitles[kind][person && named ? 2 : r < 2 ? 0 : 1];
    // Only the key is replaced. The argument is still the name for a named person and r otherwise,
    // so the text needs the matching placeholder.
    if (!objective->textKey.IsEmpty()) key = objective->textKey.Text();
    title->Assign((person && named ? Formatted(key, {DisplayName(*objective)}) : Formatted(key, {r})).c_str());

    // Status.
    std::string text;
    const int32_t neutralized = s + f;
    switch (kind) {
    case kObjectiveArrest:
        if (named) {
            // The order is the precedence: a death outranks the other counts, and a suspect both
            // downed and evacuated still shows as downed. Detained is progress only while the
            // mission runs; at the end it becomes Failed with Escaped.
            text = f   ? WordWith("Failed", "Neutralized")
                   : s ? WordWith("Complete", "Neutralized")
                   : d ? WordWith(open, "Downed")
                   : a ? Word("Complete")
                   : e ? WordWith("Failed", "Escaped")
                   : p ? (final ? WordWith("Failed", "Escaped") : WordWith("InProgress", "Detained"))
                       : Word(open);
        } else if (s + a == r) {
            // Suspects killed as threats count towards the goal: r = 3 with s = 1 and a = 2 is
            // complete.
            text = Word("Complete");
        } else if (f == 0 && e == 0 && a == 0) {
            text = Word(open);
        } else {
            // One escape or one killing of a non-threat is enough to fail: r = 3, a = 1 and e = 1
            // gives Failed, then the rows "1 Escaped" and "1 Arrested".
            text = Word(f || e ? "Failed" : open);
            if (f) text += ListLine(f, "Neutralized");
            if (e) text += ListLine(e, "Escaped");
            if (a) text += ListLine(a, "Arrested");
        }
        break;
    case kObjectiveNeutralize:
        if (named) {
            if (neutralized)
                text = WordWith("Complete", "Neutralized");
            else
                text = d   ? WordWith(open, "Downed")
                       : a ? WordWith("Complete", "Arrested")
                       : e ? WordWith("Failed", "Escaped")
                       : p ? (final ? WordWith("Failed", "Escaped") : WordWith("InProgress", "Detained"))
                           : Word(open);
        } else if (neutralized == r) {
            text = WordWithCount("Complete", neutralized, "Neutralized");
        } else if (a == r) {
            text = WordWithCount("Complete", a, "Arrested");
        } else if (neutralized + e + a < r) {
            if (neutralized + e + a == 0) {
                text = Word(open);
            } else {
                text = Word(e ? "Failed" : open);
                if (neutralized) text += ListLine(neutralized, "Neutralized");
                if (e) text += ListLine(e, "Escaped");
                if (a) text += ListLine(a, "Arrested");
            }
        } else {
            // Neither count reaches r alone here, but together they can: r = 4 with two
            // neutralized and two arrested ends up in this branch.
            text = std::string(Word("Complete")) + ListLine(a, "Arrested") + ListLine(neutralized, "Neutralized");
        }
        break;
    case kObjectiveRescue:
    // The braces confine rescued; without them the later case labels would jump over its
    // initialization, which C++ forbids.
    case kObjectiveSave: {
        const char* rescued = kind == kObjectiveRescue ? "Rescued" : "Saved";
        if (named) {
            text = neutralized ? WordWith("Failed", "Neutralized")
                   : d         ? WordWith(open, "Downed")
                   : a         ? Word("Complete")
                   : p         ? WordWith(open, "Secured")
                               : Word(open);
        } else if (a < r) {
            text = Word(neutralized ? "Failed" : open);
            if (neutralized) text += ListLine(neutralized, "Neutralized");
            // Added even for a = 0, so an unfinished rescue shows its zero.
            text += ListLine(a, rescued);
        } else {
            text = Word("Complete");
        }
        break;
    }
    case kObjectiveDefuseBombs:
        text = p >= r ? Word("Complete") : p ? WordWithCount(open, p, "Defused") : Word(open);
        break;
    case kObjectiveSecureEvidence:
        if (p >= r) {
            text = Word("Complete");
        } else if (p) {
            char buffer[512];
            std::snprintf(buffer, sizeof buffer, "%s (%d-%d %s)", Word(open), p, r, Word("Secured"));
            text = buffer;
        } else {
            text = Word(open);
        }
        break;
    case kObjectiveRequireEvents:
        text = p >= r ? Word("Complete") : p ? WordWithCount(open, p, "RequiredEventsOccurred") : Word(open);
        break;
    case kObjectivePreventEvents:
        // Here p counts against the player, and reaching r fails. No count can prove that nothing
        // will happen, so Complete comes from the state byte.
        text = p >= r ? Word("Failed")
               : p    ? WordWithCount(final ? "Failed" : "InProgress", p, "PreventEventsOccurred")
                      : Word(state == 1 ? "Complete" : open);
        break;
    default:
        break;
    }
    // Replaces the status wording only; the title stays, and so does the colour, which the page
    // takes from the state byte.
    if (IsCheatOn(kCheatAllObjectives)) text = Word("WhatALlama");
    statusText->Assign(text.c_str());
}

void BuildObjectivesText(const ObjectivesPageInput& input, Str& out) {
    out.Assign("");
    Page page;
    const int32_t line = FontHeight(kRedFont, kFallbackLine);
    const int32_t heading = FontHeight(kHeadingFont, kFallbackHeading);
    page.Put(kHeadingFont, 10, 45, Word("Objectives"));
    page.Put(kHeadingFont, 310, 45, Word("Status"));

    int32_t y = 60;
    // The smaller count keeps the index inside both the statuses and the objective table.
    const int32_t shown = input.objectives ? std::min(input.count, input.objectives->Count()) : 0;
    for (int32_t i = 0; i < shown && input.statuses; ++i) {
        Str title, status;
        FormatObjectiveLine(&input.statuses[i], input.objectives->GetEntry(i), &title, &status, input.final);
        page.Put(kTitleFont, 10, y, title.Text());
        const int32_t state = input.statuses[i].bytes[ObjectiveSummary::kState];
        // State 1 is tested first, so a completed objective stays green at the end, while an
        // unfinished one turns from blue to red.
        const char* font = state == 1 ? kGreenFont : state == 2 || input.final ? kRedFont : kBlueFont;
        std::string rest = status.Text();
        // Each row moves y down: with a line height of 12, a status of three rows starting at 60
        // puts the next objective at 96. When no newline is left, cut is npos and substr returns
        // the whole rest.
        for (;;) {
            const size_t cut = rest.find('\n');
            page.Put(font, 310, y, rest.substr(0, cut));
            y += line;
            if (cut == std::string::npos) break;
            rest.erase(0, cut + 1);
        }
    }

    // Unforeseen events.
    const int32_t section = y + line;
    struct Event {
        const char* font;
        std::string text;
    };
    std::vector<Event> events;
    const MissionSummaryHeader& stats = input.stats;
    // A detonation takes the place of the counters, which are then not listed.
    if (input.bombDetonated) {
        events.push_back({kRedFont, Word("BombDetonation")});
    } else {
        struct Count {
            const char* key;
            int32_t index;
            bool red;
        };
        // index picks the entry of stats.counters, while red comes from separate flags, so a count
        // of neutralized hostages can also appear in blue.
        const Count counts[] = {
            {"OfficersDown", 0, stats.allDown != 0}, {"OfficersRescued", 1, false},
            {"UnknownHostagesRescued", 2, false},    {"UnknownHostagesNeutralized", 3, stats.hostageKilled != 0},
            {"UnknownCiviliansSaved", 4, false},     {"UnknownCiviliansNeutralized", 5, stats.civilianKilled != 0},
            {"UnknownSuspectsArrested", 6, false},   {"UnknownSuspectsNeutralized", 7, stats.suspectKilled != 0},
            {"UnknownBombsDefused", 8, false},
        };
        for (const Count& count : counts) {
            const int32_t n = stats.counters[count.index];
            if (n) events.push_back({count.red ? kRedFont : kBlueFont, Formatted(count.key, {n})});
        }
    }
    if (!events.empty()) {
        page.Put(kHeadingFont, 10, section, Word("UnforseenEvents"));
        y = section + heading;
        for (const Event& event : events) {
            page.Put(event.font, 10, y, event.text);
            y += line;
        }
    }

    // A negative finalSeconds means there is none, and the running time of the statistics is shown
    // instead.
    const int32_t t = input.final && input.finalSeconds >= 0 ? input.finalSeconds : stats.elapsedSeconds;
    char elapsed[300];
    // 3725 seconds gives 01:02:05: 3725 / 3600 = 1, 3725 / 60 = 62 and 62 % 60 = 2, 3725 % 60 = 5.
    std::snprintf(elapsed, sizeof elapsed, "%s %02d:%.02d:%.02d", Word("ElapsedTime"), (t / 3600) % 60, (t / 60) % 60,
                  t % 60);
    page.Put(kTitleFont, 10, y, elapsed);
    out.Assign(page.Text().c_str());
}
