/*
 * Reads entity templates from text lines and finds them by name. ParseEntry passes the reader's
 * current line to ParseTemplateLine, which takes a name, a class name and a parenthesised list of
 * key=value fields, and answers null with a reason when the line is malformed. GetEntityTemplates
 * fetches the table through the registry by class name and file, and applies the mod override only
 * on the call that created it.
 */
#include "game/entity/EntDataTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/EngineUtils.h"
#include "engine/GEngine.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/TextHelpers.h"
#include "game/entity/EntityGames.h"

namespace {

PluginRegistration<DataTable, EntDataTable> gRegistration(kPluginDataTable, EntDataTable::kClassName,
                                                          EntDataTable::kClassId);

const ScanningFormat kFormat{"Entities", "Section 'Entities' not found", "Error reading entity data, line %d  %s",
                             kDataLineSize};

constexpr size_t kFieldSize = kWordBufferSize;

// Splits "key=value" into the template; false without "=".
bool AddParameter(EntityTemplate& entry, char* field) {
    // Only the first = splits, so "a = b=c" gives the key "a" and the value "b=c". Blanks after
    // the value are kept.
    char* equals = std::strchr(field, '=');
    if (!equals) return false;
    *equals = '\0';
    auto parameter = std::make_unique<TemplateParameter>();
    char key[kFieldSize];
    CopyTrimRight(key, field, sizeof key);
    parameter->key.Assign(key);
    parameter->value.Assign(SkipSpaces(equals + 1));
    // The entry's list owns its elements, so the parameter is released into it and goes away with
    // the entry.
    entry.parameters.Add(parameter.release());
    return true;
}

// The comma-separated fields of the parameter text; the reason on failure.
bool ParseParameters(EntityTemplate& entry, const char* text, const char*& reason) {
    const char* p = text;
    for (;;) {
        p = SkipSpaces(p);
        if (*p == ',' || *p == '\0') {
            reason = "null field - possibly duplicate comma";
            return false;
        }
        char field[kFieldSize];
        size_t n = 0;
        while (*p && *p != ',') {
            if (n + 1 < sizeof field) field[n++] = *p;
            ++p;
        }
        field[n] = '\0';
        if (!AddParameter(entry, field)) {
            reason = "parameter without =";
            return false;
        }
        // One comma right at the end is accepted: "a=1," ends here. "a=1,,b=2" and "a=1, " go
        // round again and fail as a null field.
        if (*p == '\0' || *++p == '\0') return true;
    }
}

} // namespace

IndexKey EntityTemplateKey(const EntityTemplate& entry) {
    return IndexKey{entry.name.Text(), nullptr, 0};
}

void EntDataTable::Parse(GMemStream& stream, int required) {
    ParseScanning(stream, required, kFormat);
}

void* EntDataTable::ParseEntry(DataFileReader& reader, const char*& reason) {
    return ParseTemplateLine(reader.Line(), reason);
}

// The caller owns the entry returned. The first ) after the first ( ends the section, so a value
// can hold neither a ) nor a comma.
EntityTemplate* EntDataTable::ParseTemplateLine(const char* line, const char*& reason) {
    reason = nullptr;
    char name[kWordBufferSize], className[kWordBufferSize];
    const char* rest = nullptr;
    if (NextWord(line, rest, name) != WordResult::Found || NextWord(rest, rest, className) != WordResult::Found) {
        reason = "invalid parameters";
        return nullptr;
    }
    const char* open = std::strchr(line, '(');
    if (!open) {
        reason = "no parameters section, or section not enclosed by ()";
        return nullptr;
    }
    const char* close = std::strchr(open, ')');
    if (!close) {
        reason = "parameters section missing )";
        return nullptr;
    }
    // The section, both parentheses included, as far as 299 characters go.
    char kept[kFieldSize];
    // The 2 makes room for the closing parenthesis and the terminator: for "(a=1)" the distance is
    // 4 and the size 6.
    SafeStrCopy(kept, open, std::min(sizeof kept, static_cast<size_t>(close - open) + 2));
    auto entry = std::make_unique<EntityTemplate>();
    entry->name.Assign(name);
    if (className[0] == '\0' || StrEqualNoCase(className, "0")) {
        reason = "no classname specified";
        return nullptr;
    }
    entry->className.Assign(className);
    if (kept[1] == ')') return entry.release();
    char* inner = kept + 1;
    // A section too long for the buffer has lost its closing parenthesis, so it is refused here
    // instead of being read with a shortened last field.
    char* end = std::strchr(inner, ')');
    if (!end) {
        reason = "missing )";
        return nullptr;
    }
    *end = '\0';
    if (inner[0] == '\0') return entry.release();
    if (!ParseParameters(*entry, inner, reason)) return nullptr;
    return entry.release();
}

const EntityTemplate* EntDataTable::FindTemplate(const char* name) const {
    const int32_t index = FindKey(name ? name : "");
    if (index >= 0) return GetEntry(index);
    GEngine::Error(nullptr, "%s: entry %s not found", GetClassName(), name ? name : "");
    return GetEntry(0);
}

EntDataTable* GetEntityTemplates(const char* fileName) {
    GameTables* tables = TheGameTables();
    if (!tables || !fileName) return nullptr;
    bool created = false;
    auto* table = static_cast<EntDataTable*>(tables->Registry().Get(EntDataTable::kClassName, fileName, &created));
    if (table && created) {
        char modName[kFieldSize];
        // "EntTemplates.dat" gives "modEntTemplates.dat".
        std::snprintf(modName, sizeof modName, "mod%s", fileName);
        TheEntityApp().ApplyModOverride(*table, modName);
    }
    return table;
}
