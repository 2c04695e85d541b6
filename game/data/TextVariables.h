#pragma once
// Text variables such as "<LASTNAME>" replaced by values from the running game.
#include "game/data/Str.h"

enum TextVariableCode {
    kTextVarLastName = 1,       // "<LASTNAME>"
    kTextVarLanUserName = 2,    // "<GAMEPREFS.LANUSERNAME>"
    kTextVarQenUserName = 3,    // "<GAMEPREFS.QENUSERNAME>"
    kTextVarCurOfficerName = 4, // "<GAMEPREFS.CUROFFICERNAME>"
};

// Answers the value of a variable code, or null for none. The application
// installs it; this library sits below the career and the preferences.
using TextVariableSource = const char* (*)(int code);
void SetTextVariableSource(TextVariableSource source);

// Expansions nest at most this deep; deeper text is returned as written.
inline constexpr int kTextVariableMaxNesting = 20;

// The first variable of the list above that occurs anywhere in text is
// replaced at its first occurrence, and the text behind it is expanded in
// turn; variables before that occurrence stay as written. Names match
// case-sensitively.
Str ExpandTextVariables(const char* text);
