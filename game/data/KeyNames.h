#pragma once
// The short names of the 256 key codes, as scripts and the preferences write
// them ("SPACE", "F1", ";"). The application's key-name table adds the texts
// shown to the player; the console needs only the names.
#include <cstdint>

inline constexpr int32_t kKeyCodeCount = 256;

// What the key bindings ask of a key-name table.
class KeyNameLookup {
public:
    virtual ~KeyNameLookup() = default;

    // The code of a short name, compared with A-Z folded; -1 when no key has it.
    virtual int32_t FindKeyCode(const char* name) const = 0;
    // The short name of a code 0..255; the empty text outside that range.
    virtual const char* KeyShortName(uint32_t code) const = 0;
};

// The fixed names. A code without a short name is called "??%d" with its
// number, and that name can be used like any other.
const char* StandardKeyShortName(uint32_t code);
int32_t FindStandardKeyCode(const char* name);

class StandardKeyNames : public KeyNameLookup {
public:
    int32_t FindKeyCode(const char* name) const override { return FindStandardKeyCode(name); }
    const char* KeyShortName(uint32_t code) const override { return StandardKeyShortName(code); }
};

// One shared StandardKeyNames for the life of the program.
const KeyNameLookup& GetStandardKeyNames();
