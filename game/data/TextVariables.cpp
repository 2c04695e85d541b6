/*
 * Expands named variables in a text with values from an installed callback. Each call replaces one
 * variable and calls itself for the text behind it, so the result is joined from the head, the
 * value and the expanded tail. The nesting counter is shared by all calls and bounds that
 * recursion.
 */
#include "game/data/TextVariables.h"

#include "engine/Memory.h"

#include <cstring>

namespace {

struct TextVariable {
    const char* name;
    int code;
};

const TextVariable kVariables[] = {
    {"<LASTNAME>", kTextVarLastName},
    {"<GAMEPREFS.LANUSERNAME>", kTextVarLanUserName},
    {"<GAMEPREFS.QENUSERNAME>", kTextVarQenUserName},
    {"<GAMEPREFS.CUROFFICERNAME>", kTextVarCurOfficerName},
};

TextVariableSource gSource = nullptr;
int gNesting = 0;

// Counts down on every way out of the function, including the early returns.
struct NestingGuard {
    NestingGuard() { ++gNesting; }
    ~NestingGuard() { --gNesting; }
};

} // namespace

void SetTextVariableSource(TextVariableSource source) {
    gSource = source;
}

Str ExpandTextVariables(const char* text) {
    NestingGuard guard;
    if (gNesting > kTextVariableMaxNesting || text == nullptr || text[0] == '\0') return Str(text);

    // Table order decides, not position: in "<GAMEPREFS.LANUSERNAME> <LASTNAME>" the second is
    // replaced and the first stays as written.
    for (const TextVariable& variable : kVariables) {
        const char* at = std::strstr(text, variable.name);
        if (!at) continue;
        Str result;
        const size_t before = static_cast<size_t>(at - text);
        if (before > 0) {
            char* head = static_cast<char*>(TrackedNew(before + 1));
            std::memcpy(head, text, before);
            head[before] = '\0';
            result.Attach(head);
        }
        result.Append(gSource ? gSource(variable.code) : nullptr);
        // The value itself is not expanded, so a variable name inside it stays as text.
        result.Append(ExpandTextVariables(at + std::strlen(variable.name)).Text());
        return result;
    }
    return Str(text);
}
