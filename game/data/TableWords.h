#pragma once
// Reading the words and numbers of one table line: words split at blanks and
// tabs, numbers converted as by atoi and atof (out-of-range values held to
// the type's range instead of being undefined), and the "$key" texts.
#include <cstddef>
#include <cstdint>

#include "game/data/TextHelpers.h"

class Str;

// As by atoi and atof.
int32_t TextToInt(const char* text);
float TextToFloat(const char* text);
// True when the text reads as a number the way "%d" and "%f" read one:
// blanks, a sign, then digits (for a float also a point or an exponent).
bool IsIntText(const char* text);
bool IsFloatText(const char* text);

// "0" without regard to case: the tables' word for "nothing".
bool IsZeroWord(const char* word);

// A text beginning with "$" is a key of "strings.dat" and stands for its text.
void AssignDisplayText(Str& out, const char* text);

// The words of a line in turn.
class WordCursor {
public:
    explicit WordCursor(const char* text) : rest_(text ? text : "") {}

    // The next word; false at the end of the line or for a word that does not
    // fit (TooLong then tells which).
    bool Next(char (&word)[kWordBufferSize]);
    // The next word read as "%d" or "%f" would read it.
    bool NextInt(int32_t& value);
    bool NextFloat(float& value);
    // Behind the last word taken and the blanks after it.
    const char* Rest() const { return rest_; }
    bool TooLong() const { return tooLong_; }

private:
    const char* rest_;
    bool tooLong_ = false;
};

// Copies the text up to the first character of the set (or the end) into a
// bounded buffer; false when it did not fit.
bool CopyUntil(const char* text, const char* set, char* out, size_t size, const char** after);
