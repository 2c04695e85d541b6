#pragma once
// The game's texts by key, from the running game's string tables.
#include <cstdint>

class Str;

// "strings.dat": the text, or the "not found" text when the key is missing
// (index 0). Never null.
const char* LookupString(const char* key, int32_t* outIndex = nullptr);
// "menustrings.dat": copies the text (the "not found" text when missing) and
// tells whether the key was found.
bool LookupMenuString(const Str& key, Str& out);
