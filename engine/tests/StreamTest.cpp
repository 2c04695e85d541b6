/*
 * Exercises GMemStream through short literal texts and blocks, and then the block-wise CopyTo into
 * a RecordingStream. Most tests open a stream on a buffer, move or transfer bytes, and compare
 * both the returned count and the bytes that arrived. Ownership matters throughout: a stream
 * opened with the owning flag takes a TrackedNew block, while the others borrow a local array or
 * vector that has to outlive them. The ownership test relies on the allocation counter, so it
 * compares against a value taken before its stream opens a block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/GMemStream.h"
#include "engine/Memory.h"
#include "engine/tests/StreamTestSupport.h"

namespace {

// A read-mode stream over a copy of the text, owned by the stream.
void OpenText(GMemStream& stream, const std::string& text) {
    // The block comes from TrackedNew because the stream is told to own it and will release it. It
    // holds exactly size() bytes with no terminator, so reading has to stop by the size and not at
    // a zero byte.
    void* block = TrackedNew(text.size());
    std::memcpy(block, text.data(), text.size());
    stream.OpenOnBuffer(block, static_cast<uint32_t>(text.size()), true, GStream::kRead);
}

std::vector<std::string> AllLines(GMemStream& stream, uint32_t n) {
    std::vector<std::string> lines;
    // ReadLine may store n characters and then a terminator, so a piece such as "abcd" with n = 4
    // needs 5 bytes. The 'X' fill makes the check after the loop meaningful even when no line was
    // read.
    std::vector<char> buffer(n + 1, 'X');
    while (stream.ReadLine(buffer.data(), n))
        lines.emplace_back(buffer.data());
    EXPECT_STREQ(buffer.data(), "") << "the buffer is emptied at the end";
    return lines;
}

} // namespace

struct ReadLineCase {
    const char* name;
    std::string text;
    // The most characters one ReadLine call may return, not counting the terminator; a longer line
    // arrives in several pieces.
    uint32_t n;
    std::vector<std::string> lines;
};

class MemStreamReadLine : public testing::TestWithParam<ReadLineCase> {};

TEST_P(MemStreamReadLine, SplitsLinesAtEveryKindOfLineEnd) {
    const ReadLineCase& c = GetParam();
    GMemStream stream;
    OpenText(stream, c.text);
    EXPECT_EQ(AllLines(stream, c.n), c.lines);
}

// CR LF, LF and CR each count as one line end and come back as "\n". A CR LF pair needs room for a
// single character: with n = 4, "abc\r\n" fits as "abc\n" and its LF is swallowed, so "d" follows.
// With n = 3 the piece is full after "abc", and the line end comes back as a piece of its own.
INSTANTIATE_TEST_SUITE_P(Cases, MemStreamReadLine,
                         testing::Values(ReadLineCase{"MixedEnds", "a\r\nb\rc", 100, {"a\n", "b\n", "c"}},
                                         ReadLineCase{"LineFeedsOnly", "a\nb\nc", 100, {"a\n", "b\n", "c"}},
                                         ReadLineCase{"EmptyLines", "\r\n\n\r", 100, {"\n", "\n", "\n"}},
                                         ReadLineCase{"LongLineInPieces", "abcdef\nx", 4, {"abcd", "ef\n", "x"}},
                                         ReadLineCase{"CrLfAcrossPieceEnd", "abc\r\nd", 4, {"abc\n", "d"}},
                                         ReadLineCase{"LineEndAfterFullPiece", "abc\r\nd", 3, {"abc", "\n", "d"}},
                                         ReadLineCase{"HighBytesKept", "\xE9t\xE9\r\n", 100, {"\xE9t\xE9\n"}},
                                         ReadLineCase{"NoData", "", 100, {}}),
                         [](const testing::TestParamInfo<ReadLineCase>& info) { return std::string(info.param.name); });

TEST(MemStream, ReadLineGivesNothingWhenNotOpen) {
    GMemStream stream;
    // The old text shows that a failing ReadLine still empties the buffer. The limit of 7 leaves
    // the eighth byte for the terminator.
    char buffer[8] = "junk";
    EXPECT_FALSE(stream.ReadLine(buffer, 7));
    EXPECT_STREQ(buffer, "");

    char text[] = "line\n";
    stream.OpenOnBuffer(text, 5, false, GStream::kClosed);
    EXPECT_FALSE(stream.ReadLine(buffer, 7)) << "mode 0 reads no lines even with data";
}

TEST(MemStream, SeekAllowsTheEndButNotBeyond) {
    char block[8] = {};
    GMemStream stream;
    stream.OpenOnBuffer(block, 8, false, GStream::kRead);
    ASSERT_TRUE(stream.Seek(3));
    // Position 8 is one past the last byte and is valid: nothing is left to read there, but it is
    // not an error.
    EXPECT_TRUE(stream.Seek(8));
    EXPECT_EQ(stream.Tell(), 8u);
    EXPECT_FALSE(stream.Seek(9));
    EXPECT_EQ(stream.Tell(), 8u) << "a failed seek keeps the position";
}

TEST(MemStream, WriteStopsAtTheEndOfTheBlock) {
    // The array goes on after the 6 bytes the stream is told about, so "gh" would show a write
    // that ran over the end. From position 4 there is room for 6 - 4 = 2 bytes, so "WX" is stored
    // and "YZ" is dropped.
    char block[9] = "abcdefgh";
    GMemStream stream;
    stream.OpenOnBuffer(block, 6, false, GStream::kReadWrite);
    stream.Seek(4);
    EXPECT_EQ(stream.Write("WXYZ", 4), 2u);
    EXPECT_EQ(stream.Tell(), 6u);
    EXPECT_EQ(stream.Size(), 6u);
    EXPECT_STREQ(block, "abcdWXgh");
}

TEST(MemStream, ReadStopsAtTheEndOfTheBlock) {
    char block[] = "abcdef";
    GMemStream stream;
    stream.OpenOnBuffer(block, 6, false, GStream::kRead);
    stream.Seek(4);
    // Zeroed so that the two bytes read, "ef", form a terminated string; Read itself is only
    // expected to deliver the bytes.
    char out[8] = {};
    EXPECT_EQ(stream.Read(out, 8), 2u);
    EXPECT_STREQ(out, "ef");
    EXPECT_EQ(stream.Read(out, 8), 0u);
}

TEST(MemStream, EveryOperationIsZeroWithoutData) {
    GMemStream stream;
    char buffer[4] = {};
    EXPECT_EQ(stream.Read(buffer, 4), 0u);
    EXPECT_EQ(stream.Write(buffer, 4), 0u);
    EXPECT_FALSE(stream.Seek(0));
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_EQ(stream.Size(), 0u);
}

TEST(MemStream, OwnedBlocksAreFreedOnCloseAndReopen) {
    // Later counts are compared with this base, so memory held elsewhere in the process does not
    // disturb them.
    size_t before = GetAllocatedBytes();
    GMemStream stream;
    // A null buffer asks the stream to allocate the 100 bytes itself, which overrides the false
    // passed for ownership.
    stream.OpenOnBuffer(nullptr, 100, false, GStream::kReadWrite);
    EXPECT_TRUE(stream.OwnsData()) << "a block the stream allocates is always its own";
    EXPECT_EQ(stream.Write("abc", 3), 3u);
    EXPECT_EQ(GetAllocatedBytes(), before + 100);

    stream.OpenOnBuffer(nullptr, 50, false, GStream::kReadWrite);
    EXPECT_EQ(GetAllocatedBytes(), before + 50) << "reopening releases the first block";

    stream.Close();
    EXPECT_EQ(GetAllocatedBytes(), before);
    EXPECT_EQ(stream.Mode(), GStream::kClosed);
    EXPECT_EQ(stream.Data(), nullptr);
}

TEST(MemStream, ReopeningOnItsOwnBlockKeepsIt) {
    GMemStream stream;
    stream.OpenOnBuffer(nullptr, 4, false, GStream::kReadWrite);
    stream.Write("abcd", 4);
    // Data() gives a const view, while OpenOnBuffer takes a writable block, hence the cast.
    void* block = const_cast<uint8_t*>(stream.Data());
    // The new block is the one the stream already owns. Freeing the old block without comparing
    // the two pointers would leave the stream on released memory. The read after it also shows
    // that reopening starts again at position 0, since the write had left it at 4.
    stream.OpenOnBuffer(block, 4, true, GStream::kRead);
    char out[5] = {};
    EXPECT_EQ(stream.Read(out, 4), 4u);
    EXPECT_STREQ(out, "abcd");
}

TEST(MemStream, OpenFromCopiesTheBytesAndOpensForReading) {
    GMemStream source;
    OpenText(source, "one\ntwo\n");
    GMemStream copy;
    ASSERT_TRUE(copy.OpenFrom(source, 8));
    EXPECT_EQ(copy.Mode(), GStream::kRead);
    EXPECT_TRUE(copy.OwnsData());
    EXPECT_EQ(AllLines(copy, 100), (std::vector<std::string>{"one\n", "two\n"}));
}

TEST(MemStream, OpenFromAShortSourceYieldsNoLines) {
    GMemStream source;
    OpenText(source, "one\ntwo\n");
    GMemStream copy;
    // The source holds 8 bytes and 20 are asked for. The failed copy leaves the stream closed for
    // reading, so the partly filled block cannot be mistaken for lines.
    EXPECT_FALSE(copy.OpenFrom(source, 20));
    EXPECT_EQ(copy.Mode(), GStream::kClosed);
    EXPECT_EQ(copy.Size(), 20u) << "the block stays attached";
    EXPECT_TRUE(AllLines(copy, 100).empty());
}

TEST(StreamCopyTo, CopiesInBlocksOf4096) {
    std::vector<uint8_t> bytes = PatternBytes(10000);
    GMemStream source;
    // The stream borrows the vector's storage, so the vector is declared first and is destroyed
    // after the stream.
    source.OpenOnBuffer(bytes.data(), 10000, false, GStream::kRead);
    RecordingStream destination;
    EXPECT_EQ(source.CopyTo(destination, 10000), 10000u);
    // 10000 = 4096 + 4096 + 1808: the last block is as long as the remainder, not padded to full
    // size.
    EXPECT_EQ(destination.writes, (std::vector<uint32_t>{4096, 4096, 1808}));
    EXPECT_EQ(destination.bytes, bytes);
}

TEST(StreamCopyTo, StopsAtTheEndOfTheSource) {
    std::vector<uint8_t> bytes = PatternBytes(5000);
    GMemStream source;
    source.OpenOnBuffer(bytes.data(), 5000, false, GStream::kRead);
    RecordingStream destination;
    EXPECT_EQ(source.CopyTo(destination, 10000), 5000u);
    // Only 5000 of the 10000 requested bytes exist, so the second read comes back short with 5000
    // - 4096 = 904 bytes, and those are still written and counted.
    EXPECT_EQ(destination.writes, (std::vector<uint32_t>{4096, 904}));
}

TEST(StreamCopyTo, DoesNotCountABlockTheDestinationTookOnlyPartly) {
    std::vector<uint8_t> bytes = PatternBytes(10000);
    GMemStream source;
    source.OpenOnBuffer(bytes.data(), 10000, false, GStream::kRead);
    RecordingStream destination(5000);
    // The destination takes 4096 bytes, then 904 of the next 4096 before its limit of 5000. The
    // result counts whole blocks, so it is 4096 although 5000 bytes arrived; a caller must not
    // take it as the exact length of the destination.
    EXPECT_EQ(source.CopyTo(destination, 10000), 4096u);
    EXPECT_EQ(destination.writes.size(), 2u) << "no block is written after the short write";
}

TEST(StreamCopyTo, CopiesNothingForZeroBytes) {
    char block[4] = {};
    GMemStream source;
    source.OpenOnBuffer(block, 4, false, GStream::kRead);
    RecordingStream destination;
    EXPECT_EQ(source.CopyTo(destination, 0), 0u);
    EXPECT_TRUE(destination.bytes.empty());
}
