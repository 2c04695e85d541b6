#pragma once
// Bounded string copies and token helpers shared by the engine and the game.
// White space is blank, tab, LF, VT, FF and CR; bytes of 128 and above never are.
#include <cstddef>

// True for the six white-space bytes above.
bool IsWhiteSpace(char c);

// Copies at most size - 1 characters, zero-fills the rest of those size - 1
// bytes and always writes a terminator at size - 1 (nothing at all for size 0).
// A null source copies as the empty string.
char* SafeStrCopy(char* destination, const char* source, size_t size);

// SafeStrCopy, then the white space at the end is removed.
void CopyTrimRight(char* destination, const char* source, size_t size);

// The first character that is not white space (the terminator when there is none).
const char* SkipSpaces(const char* text);
char* SkipSpaces(char* text);

// Copies the next comma-separated token of text into destination and returns
// the rest. The comma is overwritten with a terminator, so text is changed.
// Leading white space is skipped, white space before the comma stays. Returns
// null for null text or when nothing but white space is left; without a comma
// the result points at the terminator, so the next call returns null.
char* NextCommaToken(char* destination, size_t destinationSize, char* text);

// Equal when the letters A-Z match either way; null compares as "".
bool StrEqualNoCase(const char* a, const char* b);

// The debug print that goes nowhere: callers hand it texts that are shown nowhere.
inline void NoOp(const char*, ...) {}
