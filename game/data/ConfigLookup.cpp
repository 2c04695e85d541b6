/*
 * Reads numbers out of a text table by key and falls back to the caller's default; the versions
 * without a table argument do the same on the game's own table.
 */
#include "game/data/ConfigLookup.h"

#include <cstdlib>

#include "game/data/GameTables.h"
#include "game/data/StringDataTable.h"

int32_t ConfigTextToInt(const char* text) {
    if (!text) return 0;
    // strtoll itself stops at the limits of long long, so even a positive number of 30 digits ends
    // up as INT32_MAX here.
    const long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

float ConfigTextToFloat(const char* text) {
    if (!text) return 0.0f;
    return static_cast<float>(std::strtod(text, nullptr));
}

int32_t GetConfigInt(const StringDataTable& table, const char* key, int32_t defaultValue) {
    int32_t index = 0;
    const Str* text = table.Lookup(key, &index);
    // The index, not the pointer, decides: at 0 the text is not touched.
    return index != 0 ? ConfigTextToInt(text->Text()) : defaultValue;
}

float GetConfigFloat(const StringDataTable& table, const char* key, float defaultValue) {
    int32_t index = 0;
    const Str* text = table.Lookup(key, &index);
    return index != 0 ? ConfigTextToFloat(text->Text()) : defaultValue;
}

namespace {

const StringDataTable* Config() {
    GameTables* tables = TheGameTables();
    // Null while there are no game tables, and the callers below then return their default.
    return tables ? tables->GetConfigTable() : nullptr;
}

} // namespace

int32_t GetConfigInt(const char* key, int32_t defaultValue) {
    const StringDataTable* config = Config();
    return config ? GetConfigInt(*config, key, defaultValue) : defaultValue;
}

float GetConfigFloat(const char* key, float defaultValue) {
    const StringDataTable* config = Config();
    return config ? GetConfigFloat(*config, key, defaultValue) : defaultValue;
}
