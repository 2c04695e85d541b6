#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/DataLine.h"
#include "engine/GMemStream.h"

namespace {

// A memory stream over its own copy of the text, as a loaded data file is.
class TextStream {
public:
    explicit TextStream(const std::string& text) : bytes_(text) {
        stream.OpenOnBuffer(bytes_.data(), static_cast<uint32_t>(bytes_.size()), false, GStream::kRead);
    }
    GMemStream stream;

private:
    std::string bytes_;
};

struct Delivered {
    std::string text;
    int lineCounter;
    bool operator==(const Delivered&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Delivered& d) {
    return out << '"' << d.text << "\" at " << d.lineCounter;
}

std::vector<Delivered> ReadAll(const std::string& text, bool stripComments, size_t size = 6000) {
    TextStream file(text);
    std::vector<Delivered> lines;
    std::vector<char> destination(size + 1, 'X');
    int counter = 0;
    while (ReadDataLineEx(file.stream, destination.data(), size, &counter, stripComments)) {
        lines.push_back({destination.data(), counter});
    }
    EXPECT_STREQ(destination.data(), "") << "the destination is emptied at the end";
    EXPECT_EQ(destination[size], 'X') << "nothing is written beyond the destination";
    return lines;
}

const std::string kDataFile = "  speed = 5   // c\r\n"
                              "// only a comment\r\n"
                              "\r\n"
                              "url=a//b\n"
                              "\t\v\f name\t=\xA0x\xA0 \r"
                              "last";

} // namespace

TEST(ReadDataLine, TrimsStripsCommentsAndCountsSkippedLines) {
    std::vector<Delivered> expected{{"speed = 5", 1}, {"url=a", 4}, {"name\t=\xA0x\xA0", 5}, {"last", 6}};
    EXPECT_EQ(ReadAll(kDataFile, true), expected);
}

TEST(ReadDataLine, WithoutStrippingDeliversEveryLineTrimmed) {
    std::vector<Delivered> expected{{"speed = 5   // c", 1}, {"// only a comment", 2}, {"", 3},
                                    {"url=a//b", 4},         {"name\t=\xA0x\xA0", 5},  {"last", 6}};
    EXPECT_EQ(ReadAll(kDataFile, false), expected);
}

TEST(ReadDataLine, CutsTheLineToTheDestination) {
    EXPECT_EQ(ReadAll("speed = 5\n", true, 6), (std::vector<Delivered>{{"speed", 1}}));
    EXPECT_EQ(ReadAll("speed = 5\n", true, 1), (std::vector<Delivered>{{"", 1}}));
}

TEST(ReadDataLine, LooksAtNoMoreThan5999CharactersOfAPhysicalLine) {
    const std::string longLine(7000, 'x');
    const std::string exact(5999, 'y');
    std::vector<Delivered> lines = ReadAll(longLine + "\r\n" + exact + "\r\nnext\n" + exact, true);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (Delivered{std::string(5999, 'x'), 1}));
    EXPECT_EQ(lines[1], (Delivered{exact, 2})) << "a line of exactly 5999 loses nothing, not even the next line";
    EXPECT_EQ(lines[2], (Delivered{"next", 3}));
    EXPECT_EQ(lines[3], (Delivered{exact, 4}));
}

TEST(ReadDataLine, GivesNothingFromAnEmptyOrClosedStream) {
    EXPECT_TRUE(ReadAll("", true).empty());
    EXPECT_TRUE(ReadAll(" \r\n// x\r\n", true).empty());

    GMemStream closed;
    char destination[8] = "junk";
    int counter = 0;
    EXPECT_FALSE(ReadDataLine(closed, destination, sizeof destination, &counter));
    EXPECT_STREQ(destination, "");
    EXPECT_EQ(counter, 0);
}

TEST(ReadDataLine, CountingIsOptional) {
    TextStream file("a\nb\n");
    char destination[8];
    EXPECT_TRUE(ReadDataLine(file.stream, destination, sizeof destination, nullptr));
    EXPECT_STREQ(destination, "a");
}

TEST(ReadDataLine, AZeroByteEndsTheTextOfItsLine) {
    using namespace std::string_literals;
    const std::string longTail(7000, 'x');
    const struct {
        const char* what;
        std::string text;
        std::vector<Delivered> expected;
    } cases[] = {
        {"within a line", "ab\0cd  \nnext"s, {{"ab", 1}, {"next", 2}}},
        {"at the start, leaving a blank line", "\0x\n y"s, {{"y", 2}}},
        {"before a comment", "a \0// b\n"s, {{"a", 1}}},
        // The rest of an over-long line is not passed over when its first piece holds a zero.
        {"in an over-long line", "head\0"s + longTail + "\nz", {{"head", 1}, {std::string(1006, 'x'), 2}, {"z", 3}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(c.text, true), c.expected) << c.what;
}

TEST(ReadDataLine, OnlyTwoSlashesTogetherBeginAComment) {
    EXPECT_EQ(ReadAll("a/\nb / / c\nd//\n/\n//\ne/ //f", true),
              (std::vector<Delivered>{{"a/", 1}, {"b / / c", 2}, {"d", 3}, {"/", 4}, {"e/", 6}}));
}
