/*
 * Collects exclusion rules from a named section and tests missions against them. ReadSection turns
 * each line into one rule and appends it to a plain list, so several sections add up; IsExcluded
 * runs through that list and asks the career records about each rule's source mission. The base's
 * keyed index plays no part.
 */
#include "game/data/ExcMissionDataTable.h"

#include "engine/EngineUtils.h"
#include "game/data/NamedSectionFile.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, ExcMissionDataTable> gRegistration(kPluginDataTable, ExcMissionDataTable::kClassName,
                                                                 ExcMissionDataTable::kClassId);

// The rules live in a list of their own; the keyed index stays empty.
IndexKey NoKey(const void*) {
    return IndexKey{};
}

constexpr int32_t kMissionSuccessStat = 21;

} // namespace

ExcMissionDataTable::ExcMissionDataTable() : DataTable(&NoKey, nullptr) {}

// A line holds source mission, event, character and excluded mission, in this order. A file that
// cannot be opened or lacks the section gives 0 without calling Fail.
int ExcMissionDataTable::ReadSection(const char* fileName, const char* sectionName) {
    NamedSectionFile file;
    if (!file.Open(fileName) || !file.FindHeader(sectionName)) return 0;
    for (;;) {
        const NamedSectionFile::Next next = file.NextEntry();
        if (next == NamedSectionFile::Next::End) return 1;
        if (next == NamedSectionFile::Next::Truncated) {
            file.Fail(nullptr);
            return 0;
        }
        WordCursor cursor(file.Line());
        char words[4][kWordBufferSize];
        bool complete = true;
        for (auto& word : words)
            complete = complete && cursor.Next(word);
        if (!complete) {
            file.Fail(nullptr);
            return 0;
        }
        ExcMissionRule rule;
        rule.event = ParseGameEventType(words[1]);
        // "none" is rejected as well, since it parses to 0 like an unknown name.
        if (rule.event == 0) {
            file.Fail("Invalid game event");
            return 0;
        }
        rule.sourceMission.Assign(words[0]);
        rule.character.Assign(IsZeroWord(words[2]) ? nullptr : words[2]);
        rule.excludedMission.Assign(words[3]);
        rules_.push_back(std::move(rule));
    }
}

bool ExcMissionDataTable::IsExcluded(const char* mission, const CareerRecords& career) const {
    for (const ExcMissionRule& rule : rules_) {
        // The rules are alternatives: the first one that applies to the mission decides.
        if (!StrEqualNoCase(rule.excludedMission.Text(), mission)) continue;
        const char* source = rule.sourceMission.Text();
        // A source mission without a record does not count as failed. The mission "defeat" is
        // exempt from this test, but the event test below can still exclude it.
        if (career.HasMissionRecord(source) && !StrEqualNoCase(mission, "defeat") &&
            career.GetMissionStat(source, kMissionSuccessStat) == 0)
            return true;
        const char* character = rule.character.IsEmpty() ? nullptr : rule.character.Text();
        if (career.CountMissionEvents(source, rule.event, character) > 0) return true;
    }
    return false;
}
