#pragma once
// In-place text cutting for the data-table parsers, the console and the menus.
// Each works on a writable zero-terminated buffer unless noted.
#include <cstddef>

struct GVector;

// Word buffers of the data-table parsers.
inline constexpr size_t kWordBufferSize = 300;
// Work buffer of ParseVector3: the text behind "(" may hold this many characters.
inline constexpr size_t kVectorTextMax = 300;

// The first delimiter becomes a terminator and after points behind it; after
// is null when the delimiter is absent.
void SplitAt(char* text, char delimiter, char*& after);

// The first open character becomes a terminator and inner points behind it.
// Different open and close characters nest; the close that ends the outer
// group becomes a terminator and after points behind it (null when the text
// ends first). The same character for both ends at its next occurrence.
// Without an open character inner and after are null.
void SplitEnclosed(char* text, char open, char close, char*& inner, char*& after);

// The first character of the set becomes a terminator and rest points behind
// the whole run of set characters there; rest is null when none occurs.
void SplitAtAny(char* text, const char* set, char*& rest);

enum class WordResult {
    None,    // only blanks and tabs were left
    Found,   // word holds the next word
    TooLong, // the word did not fit: an error of the line; word is empty
};

// Skips blanks and tabs, copies the word up to the next blank, tab or end, and
// sets rest behind the blanks and tabs that follow it (also for TooLong, so a
// caller may skip the word). Nothing is written past wordSize bytes.
WordResult NextWord(const char* text, const char*& rest, char* word, size_t wordSize);
template <size_t N> WordResult NextWord(const char* text, const char*& rest, char (&word)[N]) {
    return NextWord(text, rest, word, N);
}

// Copies from the cursor up to the delimiter, a CR, a LF or the end, and moves
// the cursor past the character that ended the field (it stays on the final
// terminator). At most fieldSize - 1 characters are kept, always terminated;
// returns false when the field had to be cut.
bool ReadField(char* field, size_t fieldSize, const char*& cursor, char delimiter);
template <size_t N> bool ReadField(char (&field)[N], const char*& cursor, char delimiter) {
    return ReadField(field, N, cursor, delimiter);
}

// Removes every leading and trailing character of the set (null: " \t\r\n"),
// moving the rest to the start of the buffer.
void TrimInPlace(char* text, const char* set);

// "(x,y,z)": three decimal numbers (a non-number reads as 0). Returns 0 when
// the text does not begin with "(", a part is missing or the text behind the
// bracket is longer than kVectorTextMax; out is then unspecified.
int ParseVector3(const char* text, float out[3]);
int ParseVector3(const char* text, GVector& out);

// Copies source into buffer with every case-insensitive match of find
// replaced. At most size - 1 characters are written, always terminated.
// Returns 1 when at least one replacement was made. An empty find matches nothing.
int ReplaceNoCase(const char* source, const char* find, const char* replacement, char* buffer, size_t size);

// True when any text of the null-terminated list occurs in text (case-sensitive).
bool ContainsAny(const char* text, const char* const* list);
