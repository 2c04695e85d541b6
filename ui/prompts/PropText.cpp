/*
 * Splits property texts into words, numbers and parenthesised parts. The free functions work on a
 * whole text, while Reader keeps a position and takes words and groups from the front in the order
 * the caller asks for them. A failed read reports false, so callers can refuse an incomplete text.
 */
#include "ui/prompts/PropText.h"

#include <cctype>
#include <climits>
#include <strings.h>

namespace proptext {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) words.push_back(std::move(word));
            // After the move the string's content is unspecified, so it has to be cleared before
            // it is filled again.
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

// "-12abc" gives -12, while "+ 5" gives 0 because no digit follows the sign directly.
int32_t ToInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT32_MAX, so "-2147483648" still comes out exactly. Capping at
        // each digit also keeps a long run of digits from overflowing the 64-bit value.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int32_t>(value);
}

// "a(b(c)d)e" gives "a", "b(c)d" and "e". The outputs stay unchanged on failure. They must not be
// the same string as the text, which is still read after the first one is written. The two
// delimiters must differ, or the depth would never come back to 0.
bool SplitEnclosed(const std::string& text, char open, char close, std::string& before, std::string& inner,
                   std::string& after) {
    const size_t start = text.find(open);
    if (start == std::string::npos) return false;
    int depth = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] == open) {
            ++depth;
        } else if (text[i] == close && --depth == 0) {
            before = text.substr(0, start);
            inner = text.substr(start + 1, i - start - 1);
            after = text.substr(i + 1);
            return true;
        }
    }
    return false;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // A text of blanks has to leave here, since substr throws when its start is npos.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool EqualNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b ? b : "") == 0;
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

void Reader::SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n'))
        ++at_;
}

bool Reader::AtEnd() {
    SkipBlanks();
    return at_ >= text_.size();
}

bool Reader::NextIsGroup() {
    SkipBlanks();
    return at_ < text_.size() && text_[at_] == '(';
}

// A word ends before "(" but not before ")". From "12 font(ab)" two calls take "12" and "font",
// and a third gives false because a group comes next.
bool Reader::Word(std::string& out) {
    SkipBlanks();
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\t' && text_[at_] != '\r' && text_[at_] != '\n' &&
           text_[at_] != '(')
        ++at_;
    out = text_.substr(start, at_ - start);
    return !out.empty();
}

// An unclosed group leaves the position at its "(" and the output unchanged.
bool Reader::Group(std::string& out) {
    if (!NextIsGroup()) return false;
    int depth = 0;
    for (size_t i = at_; i < text_.size(); ++i) {
        if (text_[i] == '(') {
            ++depth;
        } else if (text_[i] == ')' && --depth == 0) {
            out = text_.substr(at_ + 1, i - at_ - 1);
            at_ = i + 1;
            return true;
        }
    }
    return false;
}

} // namespace proptext
