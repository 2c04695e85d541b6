#pragma once
// Reading the property texts of prompt controls: blank-separated words with
// nested parts in parentheses. Numbers are read like atoi (leading digits,
// anything else 0) but saturate instead of overflowing.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace proptext {

// Lines of prompt scripts are cut to this.
inline constexpr size_t kMaxLine = 511;

std::vector<std::string> Words(const std::string& text);
int32_t ToInt(const std::string& text);
// The text before the first open character, the inside of its matching close
// (nesting counted) and the text after it. False when there is no open
// character or it is never closed.
bool SplitEnclosed(const std::string& text, char open, char close, std::string& before, std::string& inner,
                   std::string& after);
std::string Trim(const std::string& text);
bool EqualNoCase(const std::string& a, const char* b);
bool StartsWithNoCase(const std::string& text, const char* prefix);

// Reads words and bracketed groups from the front of a property text.
class Reader {
public:
    explicit Reader(std::string text) : text_(std::move(text)) {}
    // The next blank-separated word (stopping before a "("); false at the end.
    bool Word(std::string& out);
    // The inside of the next group when the next character is "("; false otherwise.
    bool Group(std::string& out);
    bool NextIsGroup();
    bool AtEnd();
    // What is left, untrimmed.
    std::string Rest() const { return text_.substr(at_); }

private:
    void SkipBlanks();
    std::string text_;
    size_t at_ = 0;
};

} // namespace proptext
