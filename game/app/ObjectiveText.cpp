/*
 * Turns a scenario objective into one line of text. BuildObjectiveLine picks a key from the
 * objective, LookupObjectiveText resolves it, and the result is either copied as it is or used as
 * a format for a count or a name. The lookups share one table, loaded on first use and extended by
 * MergeObjectiveTexts; ReleaseObjectiveTexts drops it together with the merged texts.
 */
#include "game/app/ObjectiveText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/SortedIndex.h"
#include "game/app/ScenarioInfo.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringDataTable.h"
#include "game/data/StringLookup.h"

namespace {

constexpr size_t kLineSize = 512;
constexpr size_t kMostNameChars = 127;

std::unique_ptr<StringDataTable> gObjectiveTexts;

const char* NounOf(const char* kind) {
    static const char* const kNouns[][2] = {
        {"Arrest", "Suspect"}, {"Neutralize", "Suspect"}, {"Rescue", "Hostage"}, {"Save", "Civilian"}};
    for (const auto& pair : kNouns)
        if (CompareNoCase(kind, pair[0]) == 0) return pair[1];
    return "";
}

bool Is(const Str& word, const char* text) {
    return CompareNoCase(word.Text(), text) == 0;
}

StringDataTable& ObjectiveTexts() {
    if (!gObjectiveTexts) {
        auto table = std::make_unique<StringDataTable>();
        table->LoadFile("objectives.dat", 1);
        gObjectiveTexts = std::move(table);
    }
    return *gObjectiveTexts;
}

} // namespace

// The pointer can lead into the loaded table, so copy the text before a release or a merge.
const char* LookupObjectiveText(const char* key, bool* found) {
    ObjectiveTexts();
    int32_t index = 0;
    const Str* text = gObjectiveTexts->Lookup(key, &index);
    // Index 0 is the placeholder entry and counts as a miss, even if a text comes back with it.
    if (index != 0 && text) {
        if (found) *found = true;
        return text->Text();
    }
    const char* fallback = LookupString(key, &index);
    if (found) *found = index != 0;
    return fallback;
}

void ReleaseObjectiveTexts() {
    gObjectiveTexts.reset();
}

void MergeObjectiveTexts(const char* fileName) {
    StringDataTable& texts = ObjectiveTexts();
    StringDataTable added;
    added.LoadFile(fileName, 0);
    // Entry 0 of a string file is its placeholder; the rest add to or replace the texts.
    for (int32_t i = 1; i < added.Count(); ++i) {
        if (const StringEntry* entry = added.GetEntry(i)) texts.Replace(entry->key.Text(), entry->text.Text());
    }
}

void BuildObjectiveLine(const ScenarioInfo& scenario, const ScenarioObjective& objective, Str& out) {
    const char* shown = objective.target.Text();
    for (const ScenarioCharacter& character : scenario.characters)
        if (CompareNoCase(character.name.Text(), shown) == 0) {
            shown = character.displayName.Text();
            break;
        }
    std::string text;
    bool found = false;
    if (objective.textKey.Text()[0] != '\0') {
        text = LookupObjectiveText(objective.textKey.Text(), &found);
        // A key that neither table knows serves as the text itself.
        if (!found) text = objective.textKey.Text();
    }
    const bool events = Is(objective.kind, "PreventEvents") || Is(objective.kind, "RequireEvents");
    const bool fixedKind = events || Is(objective.kind, "SecureEvidence") || Is(objective.kind, "DefuseBombs");
    if (objective.textKey.Text()[0] == '\0') {
        if (events) {
            text.clear();
        } else if (Is(objective.kind, "SecureEvidence")) {
            text = LookupObjectiveText("SecureEvidence", nullptr);
        } else if (Is(objective.kind, "DefuseBombs")) {
            text = LookupObjectiveText(objective.count > 1 ? "DefuseBombs" : "DefuseBomb", nullptr);
        } else {
            // "Arrest" with target "Suspect" and count 3 gives "ArrestSuspects". A character's
            // name as target, say "Guard1", gives "ArrestGuard1"; when the tables lack that, the
            // key becomes "ArrestNamedSuspect" and the name is filled in below.
            std::string key = std::string(objective.kind.Text()) + objective.target.Text();
            if (objective.count > 1) key += 's';
            text = LookupObjectiveText(key.c_str(), &found);
            if (!found) {
                key = std::string(objective.kind.Text()) + "Named" + NounOf(objective.kind.Text());
                text = LookupObjectiveText(key.c_str(), nullptr);
            }
        }
    }
    if (fixedKind) {
        // These kinds are not formatted, so a percent sign in their text is shown as it stands.
        out.Assign(text.substr(0, kLineSize - 1).c_str());
        return;
    }
    // The text is a format from the tables: it gets only the count or the name.
    char line[kLineSize];
    if (objective.count > 1) {
        CheckedFormat(line, sizeof line, text.c_str(), {objective.count});
    } else {
        // The name is shortened to fit: a text of 450 characters leaves 511 - 450 = 61, one of 40
        // leaves 471 and the limit of 127 applies. The comparison keeps the unsigned subtraction
        // from wrapping.
        const size_t room = text.size() < kLineSize - 1 ? kLineSize - 1 - text.size() : 0;
        const std::string name(shown, std::min({std::strlen(shown), room, kMostNameChars}));
        CheckedFormat(line, sizeof line, text.c_str(), {name.c_str()});
    }
    out.Assign(line);
}
