/*
 * Loads the multiplayer character models and picks a random one for a team. The data comes in two
 * sections: the first creates the records, the second adds armor to records found by model name.
 * Parse must therefore handle the models before the armor.
 */
#include "game/data/MPModelDataTable.h"

#include <memory>

#include "engine/GEngine.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/TableWords.h"

namespace {

PluginRegistration<DataTable, MPModelDataTable> gRegistration(kPluginDataTable, MPModelDataTable::kClassName,
                                                              MPModelDataTable::kClassId);

const char* const kSections[] = {"MPModels", "MPModelArmor"};
const char* const kSectionReasons[] = {"Unable to read section 'MPModels'", "Unable to read section 'MPModelArmor'"};
const char kReadingFormat[] = "Error reading MP model data, line %d  %s";

} // namespace

IndexKey MPModelDataKey(const MPModelData& entry) {
    return IndexKey{entry.modelName.Text(), nullptr, 0};
}

void MPModelDataTable::Parse(GMemStream& stream, int required) {
    DataFileReader reader(stream);
    bool failed = false;
    int failedLine = 0;
    const char* failedReason = nullptr;
    for (int32_t n = 0; n < 2; ++n) {
        // Each search starts from the top of the data, so the two sections may stand in either
        // order in the file.
        reader.Rewind();
        const char* reason = nullptr;
        if (reader.FindSection(kSections[n]) == 0 && ReadSection(n, reader, reason)) continue;
        // An override file leaves a failing section silently; the base file reports its first failure.
        if (!required) continue;
        // The line number is saved at once because the reader moves on to the next section. A
        // later failure does not replace the first.
        if (!failed) {
            failed = true;
            failedLine = reader.LineNumber();
            failedReason = reason;
        }
    }
    if (failed) ReportReadingError(required, kReadingFormat, failedLine, failedReason);
}

bool MPModelDataTable::ReadModel(const char* line) {
    WordCursor cursor(line);
    char name[kWordBufferSize];
    auto entry = std::make_unique<MPModelData>();
    if (!cursor.Next(name) || !cursor.NextInt(entry->teamCode)) return false;
    entry->modelName.Assign(name);
    // The display name is the rest of the line, so it may contain blanks.
    AssignDisplayText(entry->displayName, cursor.Rest());
    return Store(std::move(entry)) >= 0;
}

bool MPModelDataTable::ReadArmor(const char* line) {
    WordCursor cursor(line);
    char name[kWordBufferSize], armor[kWordBufferSize];
    float factor = 0.0f;
    if (!cursor.Next(name) || !cursor.Next(armor) || !cursor.NextFloat(factor)) return false;
    const int32_t index = FindKey(name);
    MPModelData* entry = index >= 0 ? GetEntry(index) : nullptr;
    // Armor for a model that is not in the table is ignored and does not fail the section.
    if (!entry) return true;
    entry->armorName.Assign(armor);
    // Only factors strictly between 0 and 2 are kept: 0.5 stays, while 0, 2 and negative values
    // become 1.
    entry->armorFactor = factor > 0.0f && factor < 2.0f ? factor : 1.0f;
    return true;
}

// The reason is set in advance and cleared only at the closing brace, so a bad line and data that
// ends too early both report it. Records stored before the failure stay.
bool MPModelDataTable::ReadSection(int32_t n, DataFileReader& reader, const char*& reason) {
    reason = kSectionReasons[n];
    while (reader.NextLine()) {
        const char* line = reader.Line();
        if (line[0] == '}') {
            reason = nullptr;
            return true;
        }
        if (!(n == 0 ? ReadModel(line) : ReadArmor(line))) return false;
    }
    return false;
}

// Collects at most the first 100 matching indexes and draws one of them. Only the low byte of the
// argument counts, so 0x102 looks for team code 2. The result is 0 when nothing matches, which a
// caller cannot tell from a pick of entry 0.
int32_t MPModelDataTable::PickRandom(int32_t teamCode) const {
    int32_t found[100];
    int32_t n = 0;
    for (int32_t i = 0; i < Count() && n < 100; ++i) {
        const MPModelData* model = GetEntry(i);
        if (model && model->teamCode == (teamCode & 0xFF)) found[n++] = i;
    }
    return n == 0 ? 0 : found[GameRand() % n];
}

// Null without game tables, or when the table found there is of another class.
MPModelDataTable* GetMPModelTable() {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<MPModelDataTable*>(tables->Get(GameTable::MPModels)) : nullptr;
}
