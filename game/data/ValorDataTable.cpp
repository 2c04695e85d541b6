/*
 * Reads award rules from a named section and tests a career's event counts against them.
 * ReadSection appends one rule per line, and IsAwardEarned walks them in file order. The table
 * class is also registered by name and id when the program's static objects are built.
 */
#include "game/data/ValorDataTable.h"

#include "engine/EngineUtils.h"
#include "game/data/NamedSectionFile.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, ValorDataTable> gRegistration(kPluginDataTable, ValorDataTable::kClassName,
                                                            ValorDataTable::kClassId);

// The rules live in a list of their own; the keyed index stays empty.
IndexKey NoKey(const void*) {
    return IndexKey{};
}

} // namespace

ValorDataTable::ValorDataTable() : DataTable(&NoKey, nullptr) {}

int ValorDataTable::ReadSection(const char* fileName, const char* sectionName) {
    NamedSectionFile file;
    if (!file.Open(fileName) || !file.FindHeader(sectionName)) return 0;
    for (;;) {
        const NamedSectionFile::Next next = file.NextEntry();
        if (next == NamedSectionFile::Next::End) return 1;
        if (next == NamedSectionFile::Next::Truncated) {
            file.Fail(nullptr);
            return 0;
        }
        // A line holds mission, event, character and count. When one fails, the rules of earlier
        // lines stay in the list.
        WordCursor cursor(file.Line());
        char mission[kWordBufferSize], event[kWordBufferSize], character[kWordBufferSize];
        ValorRule rule;
        if (!cursor.Next(mission) || !cursor.Next(event) || !cursor.Next(character) || !cursor.NextInt(rule.count)) {
            file.Fail(nullptr);
            return 0;
        }
        rule.event = ParseGameEventType(event);
        if (rule.event == 0) {
            file.Fail("Invalid game event");
            return 0;
        }
        rule.mission.Assign(mission);
        // A zero word is stored as no character, which IsAwardEarned passes on as null to count
        // everyone's events.
        rule.character.Assign(IsZeroWord(character) ? nullptr : character);
        rules_.push_back(std::move(rule));
    }
}

bool ValorDataTable::IsAwardEarned(const char* mission, const CareerRecords& career) const {
    for (const ValorRule& rule : rules_) {
        if (!StrEqualNoCase(rule.mission.Text(), mission)) continue;
        const char* character = rule.character.IsEmpty() ? nullptr : rule.character.Text();
        // Counts are not added across rules: with rules asking for 5 and 2 events, three of the
        // second kind are enough.
        if (career.CountMissionEvents(mission, rule.event, character) >= rule.count) return true;
    }
    return false;
}
