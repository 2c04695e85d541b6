/*
 * Reads the "Script" section of a data file into a plain list of lines. Parse appends the lines
 * found between the braces, and GetLine hands them back by position. Parse does not clear the list
 * first, so a second call adds its lines after those of the first.
 */
#include "game/data/ScriptDataTable.h"

#include "engine/GEngine.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"

namespace {

PluginRegistration<DataTable, ScriptDataTable> gRegistration(kPluginDataTable, ScriptDataTable::kClassName,
                                                             ScriptDataTable::kClassId);

// The lines live in a list of their own; the keyed index stays empty.
IndexKey NoKey(const void*) {
    return IndexKey{};
}

} // namespace

ScriptDataTable::ScriptDataTable() : DataTable(&NoKey, nullptr) {}

void ScriptDataTable::Parse(GMemStream& stream, int required) {
    DataFileReader reader(stream);
    // The header is compared over the six letters "Script".
    if (!reader.SeekSection("Script")) {
        if (required) GEngine::Error(nullptr, "%s", "Section 'Script' not found");
        return;
    }
    while (reader.NextLine()) {
        const char* line = reader.Line();
        // Only the first character is tested, so a line that begins with a brace is never stored,
        // whatever follows it.
        if (line[0] == '{') continue;
        if (line[0] == '}') return;
        lines_.emplace_back(line);
    }
    // Reached only when the lines run out before a closing brace; the lines read so far stay in
    // the list.
    ReportReadingError(required, "Error reading script data, line %d  %s", reader.LineNumber(), nullptr);
}

const char* ScriptDataTable::GetLine(int32_t index) const {
    if (index < 0 || index >= LineCount()) return nullptr;
    return lines_[static_cast<size_t>(index)].Text();
}

ScriptDataTable* GetScriptDataTable(const char* fileName) {
    GameTables* tables = TheGameTables();
    return tables ? dynamic_cast<ScriptDataTable*>(tables->Get(FileTable::Script, fileName)) : nullptr;
}
