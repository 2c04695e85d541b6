/*
 * Checks a printf-like formatter that takes its arguments as a typed list and writes into a buffer
 * of a given size. A conversion that fits its argument is formatted; one that doesn't is copied to
 * the output as written and makes the whole call return false. The Format helper runs each call
 * and returns the text together with that result.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/data/CheckedFormat.h"

namespace {

struct Formatted {
    std::string text;
    bool ok;
};

Formatted Format(const char* format, std::initializer_list<FormatArg> args, size_t size = 256) {
    // The buffer starts full of '#', so if the terminator were missing, the fill would show up
    // behind the text.
    std::string buffer(size, '#');
    const bool ok = CheckedFormat(buffer.data(), size, format, args);
    return {buffer.c_str(), ok};
}

} // namespace

TEST(CheckedFormatTest, ConversionsThatMatchTheirArgumentsAreFormatted) {
    struct Case {
        const char* format;
        std::initializer_list<FormatArg> args;
        const char* expected;
    } cases[] = {
        {"%s has left", {"Bob"}, "Bob has left"},
        {"%d of %i", {3, 7}, "3 of 7"},
        {"%+d%c", {5, 'x'}, "+5x"},
        {"%04x|%-4s|", {255u, "ab"}, "00ff|ab  |"},
        {"%.2f and %g", {3.14159, 0.5}, "3.14 and 0.5"},
        {"100%%", {}, "100%"},
        {"%s", {static_cast<const char*>(nullptr)}, ""},
    };
    for (const Case& c : cases) {
        const Formatted f = Format(c.format, c.args);
        EXPECT_EQ(f.text, c.expected) << c.format;
        EXPECT_TRUE(f.ok) << c.format;
    }
}

// One refused conversion doesn't stop the others: "%s then %d" with two strings gives "x then %d".
// Refusal covers a wrong type, a missing argument, a width or precision of 1000, a width taken
// from an argument, length modifiers, and flags that don't suit the conversion.
TEST(CheckedFormatTest, ConversionsTheCallerDidNotSupplyAreCopiedAsWritten) {
    struct Case {
        const char* format;
        std::initializer_list<FormatArg> args;
        const char* expected;
    } cases[] = {
        {"%s", {5}, "%s"},
        {"%d", {"text"}, "%d"},
        {"%s and %s", {"one"}, "one and %s"},
        {"%n%p", {1, 2}, "%n%p"},
        {"%*d", {5, 6}, "%*d"},
        {"%ld", {5}, "%ld"},
        {"%1000d", {5}, "%1000d"},
        {"%.1000f", {1.0}, "%.1000f"},
        {"trailing %", {}, "trailing %"},
        {"%s then %d", {"x", "y"}, "x then %d"},
        {"%#d|%05s|%.2c", {1, "a", 'c'}, "%#d|%05s|%.2c"},
    };
    for (const Case& c : cases) {
        const Formatted f = Format(c.format, c.args);
        EXPECT_EQ(f.text, c.expected) << c.format;
        EXPECT_FALSE(f.ok) << c.format;
    }
}

TEST(CheckedFormatTest, OutputIsCutToTheBufferAndTerminated) {
    // Eight bytes hold seven characters and the terminator. Cutting the text also makes the result
    // false, even though the conversion itself fitted.
    const Formatted cut = Format("Hello %s", {"world"}, 8);
    EXPECT_EQ(cut.text, "Hello w");
    EXPECT_FALSE(cut.ok);
    const std::string wide(5000, 'w');
    EXPECT_EQ(Format("%s", {wide.c_str()}, 4).text, "www");
    // A width of 999 is accepted, unlike 1000 above, and the padding is then cut to the nine
    // characters that fit.
    EXPECT_EQ(Format("%999d", {1}, 10).text, std::string(9, ' '));
    char untouched = '#';
    // With a size of 0 there is no room even for the terminator, so the buffer must not be
    // touched.
    EXPECT_FALSE(CheckedFormat(&untouched, 0, "x", {}));
    EXPECT_EQ(untouched, '#');
}
