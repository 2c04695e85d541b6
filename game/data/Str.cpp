/*
 * Implements a string that owns one tracked heap block or none. Assign and Append build the new
 * block before releasing the old one, which lets their argument point into the string itself. The
 * splitters and Trim cut a private copy with the free text helpers and then assign the pieces
 * back. Blocks come from TrackedNew and go to TrackedDelete, so an attached block must come from
 * there too.
 */
#include "game/data/Str.h"

#include "engine/Memory.h"
#include "game/data/TextHelpers.h"

#include <cstdio>
#include <cstring>
#include <utility>

// Has external linkage despite const, because Str.h declares it extern.
const char kEmptyText[] = "";

namespace {

char* NewBlock(size_t length) {
    return static_cast<char*>(TrackedNew(length + 1));
}

// A private, writable copy for the in-place splitters.
char* CopyOf(const char* text) {
    const size_t length = std::strlen(text);
    char* block = NewBlock(length);
    std::memcpy(block, text, length + 1);
    return block;
}

} // namespace

Str::Str(const char* text) {
    Assign(text);
}

Str::Str(const Str& other) {
    Assign(other.text_);
}

// The source is left null, which is a valid empty string, so its destructor releases nothing of
// ours.
Str::Str(Str&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}

Str::~Str() {
    TrackedDelete(text_);
}

Str& Str::operator=(const Str& other) {
    Assign(other.text_);
    return *this;
}

Str& Str::operator=(Str&& other) noexcept {
    // Without this test a self-move would free the block and then keep the pointer to it.
    if (this != &other) {
        TrackedDelete(text_);
        text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
}

const char* Str::Text() const {
    return text_ ? text_ : kEmptyText;
}

size_t Str::Length() const {
    return text_ ? std::strlen(text_) : 0;
}

size_t Str::Assign(const char* text) {
    // Covers assigning a string to itself and null to an already null string; neither needs a
    // copy.
    if (text == text_) return Length();
    if (text == nullptr || text[0] == '\0') {
        TrackedDelete(text_);
        text_ = nullptr;
        return 0;
    }
    // Copy first: text may point into the block about to be released.
    const size_t length = std::strlen(text);
    char* block = NewBlock(length);
    std::memcpy(block, text, length + 1);
    TrackedDelete(text_);
    text_ = block;
    return length;
}

void Str::Append(const char* text) {
    if (text == nullptr) return;
    const size_t own = Length();
    const size_t added = std::strlen(text);
    // NewBlock adds room for the terminator. With "ab" and "cde" it gets 5 and allocates 6 bytes;
    // copying added + 1 bytes brings the terminator along.
    char* block = NewBlock(own + added);
    if (own > 0) std::memcpy(block, text_, own);
    std::memcpy(block + own, text, added + 1);
    TrackedDelete(text_);
    text_ = block;
}

void Str::Attach(char* block) {
    // Attaching the block already held must not free it.
    if (block == text_) return;
    TrackedDelete(text_);
    text_ = block;
}

Str Str::Concat(const Str& a, const char* b) {
    Str result(a);
    result.Append(b);
    return result;
}

Str Str::ConcatStr(const Str& b) const {
    return Concat(*this, b.text_);
}

void Str::SplitAt(char delimiter, Str& after) {
    if (IsEmpty()) return;
    char* work = CopyOf(text_);
    char* behind = nullptr;
    ::SplitAt(work, delimiter, behind);
    after.Assign(behind);
    Assign(work);
    // Released last, since the pieces are read from this copy until both Assign calls are done.
    TrackedDelete(work);
}

void Str::SplitEnclosed(char open, char close, Str& inner, Str& after) {
    if (IsEmpty()) return;
    char* work = CopyOf(text_);
    char* innerPart = nullptr;
    char* afterPart = nullptr;
    ::SplitEnclosed(work, open, close, innerPart, afterPart);
    inner.Assign(innerPart);
    after.Assign(afterPart);
    Assign(work);
    TrackedDelete(work);
}

void Str::Trim(const char* set) {
    if (IsEmpty()) return;
    char* work = CopyOf(text_);
    TrimInPlace(work, set);
    Assign(work);
    TrackedDelete(work);
}

void IntToStr(Str& out, int32_t value) {
    // The longest value, -2147483648, takes 12 bytes with its terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
    out.Assign(digits);
}
