/*
 * Turns single lines of menu data into entries, with one Parse for each line format. Each Parse
 * splits its line with LineWords, checks the words that must be present and short, and only then
 * fills the fields, so a refused line leaves the entry as it was. Numbers go through menu_words,
 * which gives 0 for a word that does not start like a number. Missing words read as empty, so
 * unchecked fields at the end of a line may be left out.
 */
#include "ui/menus/MenuEntries.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/EngineUtils.h"

namespace {

constexpr size_t kMaxWord = 299;    // longer words are cut
constexpr size_t kMaxTextKey = 999; // longer text keys are cut
constexpr size_t kMaxName = 29;
// MenuTextEntryBoxEntry takes the most words, exactly 20; a longer format needs this raised.
constexpr int kMaxWords = 20;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The first words of a line, cut in place in a copy of it; missing words read as empty.
struct LineWords {
    // The word pointers point into this object's own buffer, so a copied LineWords would still
    // refer to the first one. The line itself must outlive it as well, because rest points there.
    LineWords(const char* line, int wanted) {
        const size_t length = std::min(std::strlen(line), sizeof copy - 1);
        std::memcpy(copy, line, length);
        copy[length] = '\0';
        char* p = copy;
        for (count = 0; count < wanted && count < kMaxWords; ++count) {
            while (IsBlank(*p))
                ++p;
            if (!*p) break;
            char* start = p;
            while (*p && !IsBlank(*p))
                ++p;
            // Noted before the cut below writes a terminator at this same place, which would make
            // every word look like the last.
            const bool last = *p == '\0';
            *p = '\0';
            // The scan has already passed the whole word, so the part beyond 299 characters is
            // dropped and does not become the next word.
            if (static_cast<size_t>(p - start) > kMaxWord) start[kMaxWord] = '\0';
            word[count] = start;
            if (!last) ++p;
            // Cutting moves no characters, so an offset in the copy is the same offset in the
            // line.
            rest = line + (p - copy);
            if (last) {
                rest = line + length;
                ++count;
                break;
            }
        }
    }
    // Counts from 1, like the positions in a line. A position past the last word gives an empty
    // string, which Int turns into 0.
    const char* operator[](int i) const { return i >= 1 && i <= count ? word[i - 1] : ""; }
    int32_t Int(int i) const { return menu_words::ParseInt((*this)[i]); }

    char copy[3000];
    const char* word[kMaxWords] = {};
    int count = 0;
    const char* rest = ""; // what follows the last word taken, in the original line
};

// A checked word has 1 to 29 characters; 30 or more refuses the line with the text.
bool CheckName(const char* word, const char* tooLong, std::string& error) {
    const size_t n = std::strlen(word);
    // A missing word arrives here as empty, so a line too short for its checked names is refused.
    if (n == 0) return false;
    if (n > kMaxName) {
        error = tooLong;
        return false;
    }
    return true;
}

// Keeps the first character as it stands, case included; a missing word gives 0.
uint8_t Alignment(const char* word) {
    return static_cast<uint8_t>(word[0]);
}

// File order top, left, bottom, right.
MenuBox BoxFrom(const LineWords& w, int firstWord) {
    MenuBox box;
    box.top = w.Int(firstWord);
    box.left = w.Int(firstWord + 1);
    box.bottom = w.Int(firstWord + 2);
    box.right = w.Int(firstWord + 3);
    return box;
}

// Red goes in the lowest byte: 255 128 0 gives 0x000080FF. Each part keeps only its low eight
// bits, so 256 becomes 0 and -1 becomes 255.
uint32_t ColourFrom(const LineWords& w, int firstWord) {
    const uint32_t r = static_cast<uint32_t>(w.Int(firstWord)) & 0xFF;
    const uint32_t g = static_cast<uint32_t>(w.Int(firstWord + 1)) & 0xFF;
    const uint32_t b = static_cast<uint32_t>(w.Int(firstWord + 2)) & 0xFF;
    return r | (g << 8) | (b << 16);
}

bool StartsWithT(const char* word) {
    return word[0] == 'T' || word[0] == 't';
}

} // namespace

namespace menu_words {

// Reads leading digits and ignores what follows, so "12abc" is 12 and "abc" is 0. Results outside
// the 32-bit range are clamped to its ends.
int32_t ParseInt(const char* word) {
    const char* p = word;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Digits stop being added once the value passes INT32_MAX, so the 64-bit value cannot overflow
    // however long the word is. "99999999999" stops at 9999999999 and is clamped to 2147483647.
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= INT32_MAX) value = value * 10 + (*p - '0');
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Copies only the accepted characters and converts those. ".5" and "5." both count; a word without
// a digit in its mantissa gives 0.
float ParseFloat(const char* word) {
    // Only the decimal form counts: no "inf", "nan" or hexadecimal.
    const char* p = word;
    std::string text;
    if (*p == '+' || *p == '-') text += *p++;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p, digits = true)
        text += *p;
    if (*p == '.') {
        text += *p++;
        for (; *p >= '0' && *p <= '9'; ++p, digits = true)
            text += *p;
    }
    if (!digits) return 0.0f;
    // An exponent is taken only when a digit follows it, directly or after a sign: "2.5e-1" is
    // 0.25, while "1e" is 1.
    if ((*p == 'e' || *p == 'E') &&
        ((p[1] >= '0' && p[1] <= '9') || ((p[1] == '+' || p[1] == '-') && p[2] >= '0' && p[2] <= '9'))) {
        text += *p++;
        if (*p == '+' || *p == '-') text += *p++;
        for (; *p >= '0' && *p <= '9'; ++p)
            text += *p;
    }
    return std::strtof(text.c_str(), nullptr);
}

} // namespace menu_words

// The line order is name, sprite, frames, x, y, click sound, hover page, click target and handler
// command, while Set takes x and y before the frames. The last word is optional: an eight-word
// line gets "None" as its handler command.
bool MenuButtonEntry::Parse(const char* line, std::string& error) {
    const LineWords w(line, 9);
    if (!CheckName(w[1], "name is too long", error) || !CheckName(w[2], "Sprite name is too long", error) ||
        !CheckName(w[6], "Sound name is too long", error))
        return false;
    Set(w[1], w[2], w.Int(4), w.Int(5), w.Int(3), w[6], w[7], w[8], w.count >= 9 ? w[9] : "None");
    return true;
}

// Applies none of Parse's length checks; a caller that fills an entry directly answers for its
// values.
void MenuButtonEntry::Set(const char* name_, const char* sprite_, int32_t x_, int32_t y_, int32_t frames,
                          const char* clickSound_, const char* hoverPage_, const char* clickTarget_,
                          const char* handlerCommand_) {
    name.Assign(name_);
    sprite.Assign(sprite_);
    x = x_;
    y = y_;
    frameCount = frames;
    clickSound.Assign(clickSound_);
    hoverPage.Assign(hoverPage_);
    clickTarget.Assign(clickTarget_);
    handlerCommand.Assign(handlerCommand_);
}

bool MenuSpriteEntry::Parse(const char* line, std::string& error) {
    const LineWords w(line, 5);
    if (!CheckName(w[1], "name is too long", error) || !CheckName(w[2], "name is too long", error)) return false;
    name.Assign(w[1]);
    sprite.Assign(w[2]);
    frameCount = w.Int(3);
    x = w.Int(4);
    y = w.Int(5);
    return true;
}

// Only the name is checked; the subject and attribute may be empty or run to 299 characters.
bool VariableSpriteEntry::Parse(const char* line, std::string& error) {
    const LineWords w(line, 5);
    if (!CheckName(w[1], "name is too long", error)) return false;
    name.Assign(w[1]);
    subject.Assign(w[2]);
    attribute.Assign(w[3]);
    x = w.Int(4);
    y = w.Int(5);
    return true;
}

bool VariableFrameSpriteEntry::Parse(const char* line, std::string& error) {
    const LineWords w(line, 7);
    if (!CheckName(w[1], "name is too long", error) || !CheckName(w[2], "name is too long", error)) return false;
    name.Assign(w[1]);
    sprite.Assign(w[2]);
    frameCount = w.Int(3);
    subject.Assign(w[4]);
    attribute.Assign(w[5]);
    x = w.Int(6);
    y = w.Int(7);
    return true;
}

bool MovieEntry::Parse(const char* line, std::string& error) {
    const LineWords w(line, 4);
    if (!CheckName(w[1], "name is too long", error) || !CheckName(w[2], "name is too long", error)) return false;
    name.Assign(w[1]);
    movie.Assign(w[2]);
    x = w.Int(3);
    y = w.Int(4);
    return true;
}

// A fourth word that begins with T in either case sets the flag, anything else clears it, and a
// missing fifth word gives a delay of 0.
bool VoiceOverEntry::Parse(const char* line, std::string& error) {
    const LineWords w(line, 5);
    if (!CheckName(w[1], "name is too long", error)) return false;
    name.Assign(w[1]);
    subject.Assign(w[2]);
    attribute.Assign(w[3]);
    stopOnNavigation = StartsWithT(w[4]) ? 1 : 0;
    delay = w.Int(5);
    return true;
}

bool VariableMovieEntry::Parse(const char* line, std::string& error) {
    const LineWords w(line, 5);
    if (!CheckName(w[1], "name is too long", error) || !CheckName(w[2], "name is too long", error) ||
        !CheckName(w[3], "name is too long", error))
        return false;
    name.Assign(w[1]);
    subject.Assign(w[2]);
    attribute.Assign(w[3]);
    x = w.Int(4);
    y = w.Int(5);
    return true;
}

// Nine words are split off and the rest of the line is the text key, inner spaces included: a line
// ending in "10 20 L New Game" has x 10, y 20, alignment 'L' and the key "New Game".
bool TextBoxEntry::Parse(const char* line, std::string& error) {
    const LineWords w(line, 9);
    if (!CheckName(w[1], "name is too long", error) || !CheckName(w[2], "name is too long", error)) return false;
    name.Assign(w[1]);
    font.Assign(w[2]);
    box = BoxFrom(w, 3);
    x = w.Int(7);
    y = w.Int(8);
    alignment = Alignment(w[9]);
    const char* rest = w.rest;
    while (IsBlank(*rest))
        ++rest;
    textKey.Assign(std::string(rest, std::min(std::strlen(rest), kMaxTextKey)).c_str());
    return true;
}

// Starts like a text box line, but after the alignment come two single words, subject and
// attribute, instead of free text.
bool VariableTextBoxEntry::Parse(const char* line, std::string& error) {
    const LineWords w(line, 11);
    if (!CheckName(w[1], "name is too long", error) || !CheckName(w[2], "name is too long", error)) return false;
    name.Assign(w[1]);
    font.Assign(w[2]);
    box = BoxFrom(w, 3);
    x = w.Int(7);
    y = w.Int(8);
    alignment = Alignment(w[9]);
    subject.Assign(w[10]);
    attribute.Assign(w[11]);
    return true;
}

// Three fonts follow the name, which moves the box to words 5 to 8. The colours take words 14 to
// 16 and 17 to 19.
bool MenuTextEntryBoxEntry::Parse(const char* line, std::string& error) {
    const LineWords w(line, 20);
    if (!CheckName(w[1], "name is too long", error) || !CheckName(w[2], "name1 is too long", error) ||
        !CheckName(w[3], "name2 is too long", error) || !CheckName(w[4], "name3 is too long", error))
        return false;
    name.Assign(w[1]);
    font1.Assign(w[2]);
    font2.Assign(w[3]);
    font3.Assign(w[4]);
    box = BoxFrom(w, 5);
    x = w.Int(9);
    y = w.Int(10);
    alignment = Alignment(w[11]);
    subject.Assign(w[12]);
    attribute.Assign(w[13]);
    colour1 = ColourFrom(w, 14);
    colour2 = ColourFrom(w, 17);
    // Needs the whole word in any case; "T" alone, enough for a voice-over's flag, leaves this
    // off.
    keyCapture = StrEqualNoCase(w[20], "True") ? 1 : 0;
    return true;
}

// The colour comes before the box here: words 2 to 4, then 5 to 8. A missing ninth word gives a
// translucency of 0.
bool TransparentBoxEntry::Parse(const char* line, std::string& error) {
    const LineWords w(line, 9);
    if (!CheckName(w[1], "name is too long", error)) return false;
    name.Assign(w[1]);
    colour = ColourFrom(w, 2);
    box = BoxFrom(w, 5);
    translucency = menu_words::ParseFloat(w[9]);
    return true;
}
