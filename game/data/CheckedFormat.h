#pragma once
// printf-style formatting of texts that come from outside (string tables,
// mods): the text may only use the conversions the caller supplies values for.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

// One value handed to a format from outside.
struct FormatArg {
    enum class Kind { Int, Float, Text };

    FormatArg(int value) : kind(Kind::Int), number(value) {}
    FormatArg(unsigned value) : kind(Kind::Int), number(value) {}
    FormatArg(long value) : kind(Kind::Int), number(value) {}
    FormatArg(double value) : kind(Kind::Float), real(value) {}
    FormatArg(const char* value) : kind(Kind::Text), text(value ? value : "") {}

    Kind kind;
    int64_t number = 0;
    double real = 0.0;
    const char* text = "";
};

// Longest width or precision a text from outside may ask for.
inline constexpr int kMaxFormatWidth = 999;

// Formats the text with the arguments, in order. Accepted conversions: d i u x
// X c for an Int, f F e E g G for a Float, s for a Text, each with flags
// (-+ #0, where the runtime defines them), a width and a precision of digits
// only; "%%" is a percent sign. A
// conversion that does not fit its argument, one past the last argument, or
// any other ('*', 'n', length modifiers) is copied as written, so the text
// shows what is wrong and nothing is read that the caller did not pass.
// The output holds at most size - 1 characters and is always terminated.
// Returns false when a conversion was refused or the output was cut.
bool CheckedFormat(char* out, size_t size, const char* format, std::initializer_list<FormatArg> args);
