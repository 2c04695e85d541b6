#pragma once
// The program's own string: one pointer to an owned heap text, null meaning
// the empty text. Copying copies the text; there is no sharing.
#include <cstddef>
#include <cstdint>

class Str {
public:
    Str() = default;
    explicit Str(const char* text);
    Str(const Str& other);
    Str(Str&& other) noexcept;
    ~Str();
    Str& operator=(const Str& other);
    Str& operator=(Str&& other) noexcept;

    // Never null: the empty text stands in for a null block.
    const char* Text() const;
    size_t Length() const;
    bool IsEmpty() const { return text_ == nullptr || text_[0] == '\0'; }
    // True when a block is held, even one holding the empty text.
    bool HasBlock() const { return text_ != nullptr; }

    // Copies the text and returns its length; null or "" releases the block.
    // The text may lie inside this string's own block.
    size_t Assign(const char* text);
    // Null does nothing; anything else, even "", leaves a block.
    void Append(const char* text);
    // Takes ownership of a block from TrackedNew.
    void Attach(char* block);

    static Str Concat(const Str& a, const char* b);
    Str ConcatStr(const Str& b) const;

    // Keeps the text before the first delimiter and puts the text behind it in
    // after (empty when the delimiter is absent). An empty string is left
    // alone and after is not touched.
    void SplitAt(char delimiter, Str& after);
    // Keeps the text before the first open character; inner and after receive
    // the enclosed part and the rest, as the free SplitEnclosed cuts them.
    void SplitEnclosed(char open, char close, Str& inner, Str& after);
    // Removes leading and trailing characters of the set (null: " \t\r\n").
    void Trim(const char* set = nullptr);

private:
    char* text_ = nullptr;
};

// Decimal text of a signed 32-bit value.
void IntToStr(Str& out, int32_t value);

// The empty text shared by every reader of a null string.
extern const char kEmptyText[];
