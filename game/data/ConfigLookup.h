#pragma once
// Numeric settings by key from "config.dat". A missing key, and the key of
// the file's first entry (which is never found), give the caller's default.
#include <cstdint>

class StringDataTable;

// Leading white space skipped, the number read up to the first character that
// is not part of it; 0 when there is none. Beyond 32 bits the value is clamped.
int32_t ConfigTextToInt(const char* text);
float ConfigTextToFloat(const char* text);

int32_t GetConfigInt(const StringDataTable& table, const char* key, int32_t defaultValue);
float GetConfigFloat(const StringDataTable& table, const char* key, float defaultValue);

// The same on the running game's "config.dat".
int32_t GetConfigInt(const char* key, int32_t defaultValue);
float GetConfigFloat(const char* key, float defaultValue);
