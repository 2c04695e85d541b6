/*
 * Translates between key codes and their short names through one table of 256 texts, built on
 * first use and kept until the program ends. Both lookup functions read that table, and
 * StandardKeyNames offers them through the KeyNameLookup interface. Returned names point into the
 * table, so callers neither free them nor need to copy them.
 */
#include "game/data/KeyNames.h"

#include <cstdio>

#include "engine/EngineUtils.h"

namespace {

struct NamedKey {
    uint8_t code;
    const char* name;
};

// Letters, digits, the keypad digits and the function keys are filled in by rule.
constexpr NamedKey kNamedKeys[] = {
    {1, "LMOUSE"},      {2, "RMOUSE"},   {3, "CANCEL"},    {4, "MMOUSE"},    {5, "XMOUSE"},    {6, "YMOUSE"},
    {8, "BACKSPACE"},   {9, "TAB"},      {12, "CLEAR"},    {13, "RETURN"},   {16, "SHIFT"},    {17, "CTRL"},
    {18, "MENU"},       {19, "PAUSE"},   {20, "CAPSLOCK"}, {27, "ESC"},      {32, "SPACE"},    {33, "PRIOR"},
    {34, "NEXT"},       {35, "END"},     {36, "HOME"},     {37, "LEFT"},     {38, "UP"},       {39, "RIGHT"},
    {40, "DOWN"},       {41, "SELECT"},  {43, "EXECUTE"},  {44, "PRTSCN"},   {45, "INS"},      {46, "DEL"},
    {47, "HELP"},       {91, "LWIN"},    {92, "RWIN"},     {93, "APPS"},     {106, "*"},       {107, "PLUS"},
    {108, "SEPARATOR"}, {109, "MINUS"},  {111, "DIVIDE"},  {144, "NUMLOCK"}, {145, "SCRLOCK"}, {186, ";"},
    {187, "+"},         {188, ","},      {189, "-"},       {190, "."},       {191, "/"},       {192, "~"},
    {219, "["},         {220, "BSLASH"}, {221, "]"},       {222, "'"},
};

// Codes named by their own character of code page 1252.
constexpr uint8_t kCharacterKeys[] = {161, 199, 209, 217, 218, 223, 224, 227, 228,
                                      232, 233, 236, 239, 242, 246, 249, 252};

// The constructor works in layers, and the placeholders must come first because the later steps
// write over them. A code that no later step names keeps its placeholder, so no name in the table
// is empty.
struct NameTable {
    char names[kKeyCodeCount][16] = {}; // the longest name, "BACKSPACE", has 9 characters

    NameTable() {
        for (int code = 0; code < kKeyCodeCount; ++code)
            std::snprintf(names[code], sizeof names[code], "??%d", code);
        for (const NamedKey& key : kNamedKeys)
            std::snprintf(names[key.code], sizeof names[key.code], "%s", key.name);
        // Digit 5 fills two codes: 53 (the character '5') gets "5" and 101 gets "NUM_5".
        for (int digit = 0; digit <= 9; ++digit) {
            std::snprintf(names['0' + digit], sizeof names[0], "%c", '0' + digit);
            std::snprintf(names[96 + digit], sizeof names[0], "NUM_%d", digit);
        }
        for (int letter = 0; letter < 26; ++letter)
            std::snprintf(names['A' + letter], sizeof names[0], "%c", 'A' + letter);
        // F1 lands on code 112 and F24 on 135.
        for (int f = 1; f <= 24; ++f)
            std::snprintf(names[111 + f], sizeof names[0], "F%d", f);
        // The code itself is the name's single byte. 217 and 249 are the two cases of one letter
        // but stay distinct, because lookups fold only A-Z.
        for (uint8_t code : kCharacterKeys) {
            names[code][0] = static_cast<char>(code);
            names[code][1] = '\0';
        }
    }
};

const NameTable& Names() {
    static const NameTable table;
    return table;
}

} // namespace

const char* StandardKeyShortName(uint32_t code) {
    if (code >= static_cast<uint32_t>(kKeyCodeCount)) return "";
    return Names().names[code];
}

int32_t FindStandardKeyCode(const char* name) {
    if (!name || !*name) return -1;
    const NameTable& table = Names();
    for (int32_t code = 0; code < kKeyCodeCount; ++code)
        if (StrEqualNoCase(table.names[code], name)) return code;
    return -1;
}

const KeyNameLookup& GetStandardKeyNames() {
    static const StandardKeyNames names;
    return names;
}
