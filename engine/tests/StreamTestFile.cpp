/*
 * Checks the file stream and the mapped file stream against real files in a scratch folder. The
 * file stream tests cover modes, buffering and the switch between reading and writing, and read
 * the file back to see what reached the disk. The mapped tests share a fixture that opens one
 * patterned file as a whole view, from which further views are opened at chosen offsets. Views and
 * checksums are compared with the same bytes kept in memory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <zlib.h>
#include <vector>

#include "engine/GFileStream.h"
#include "engine/GMappedFileStream.h"
#include "engine/tests/StreamTestSupport.h"
#include "platform/machine.h"
#include "platform/tests/ChildProcess.h"

TEST(FileStream, WritesAndReadsBack) {
    ScratchFolder folder;
    GFileStream stream;
    ASSERT_TRUE(stream.Open(folder.File("out.bin").c_str(), GStream::kWrite));
    EXPECT_EQ(stream.Mode(), GStream::kWrite);
    EXPECT_EQ(stream.Write("hello world", 11), 11u);
    EXPECT_EQ(stream.Tell(), 11u);
    stream.Close();
    EXPECT_EQ(stream.Mode(), GStream::kClosed);

    // The same object is opened again after Close, so no state of the writing session may remain.
    ASSERT_TRUE(stream.Open(folder.File("out.bin").c_str(), GStream::kRead));
    EXPECT_EQ(stream.Size(), 11u);
    EXPECT_EQ(stream.Tell(), 0u) << "Size keeps the position";
    ASSERT_TRUE(stream.Seek(6));
    char buffer[16] = {};
    // Position 6 of 11 leaves 5 bytes, although 16 are asked for. The zeroed buffer supplies the
    // terminator for the comparison.
    EXPECT_EQ(stream.Read(buffer, 16), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(stream.Write("x", 1), 0u) << "a file opened for reading takes no bytes";
}

// Bytes the buffer holds reach the file only at the flush or the close: a disk
// that takes no more (a file-size limit, in a child) fails those, not the write.
TEST(FileStream, FlushAndCloseReportTheBufferedBytesTheDiskRefused) {
    ScratchFolder folder;
    const std::string name = folder.File("out.bin");
    // Runs one attempt in a child process, so that the file-size limit of 5 bytes does not apply
    // to the test program itself. The child reports through its exit code, and the 11 bytes
    // written are more than the limit allows.
    const auto run = [&](bool flush) {
        return plat::test::RunInChild(
            [&] {
                GFileStream stream;
                // 9 lies outside the results 0 to 3 built below, so a failed setup cannot pass for
                // a tested outcome. The write has to succeed here, because the bytes are still in
                // the buffer.
                if (!stream.Open(name.c_str(), GStream::kWrite) || stream.Write("hello world", 11) != 11) return 9;
                const bool flushed = !flush || stream.Flush();
                // Bit 1 means that the flush succeeded or was not asked for, and bit 2 that the
                // close succeeded. Without a flush a refused close gives 1 + 0 = 1; with a flush,
                // both failing gives 0.
                return (flushed ? 1 : 0) | (stream.Close() ? 2 : 0);
            },
            5);
    };
    EXPECT_EQ(run(false), 1) << "the close fails";
    EXPECT_EQ(run(true), 0) << "the flush fails, and the close after it";

    GFileStream stream;
    // The same steps without the limit, to show that the failures above came from the disk and not
    // from the calls.
    ASSERT_TRUE(stream.Open(name.c_str(), GStream::kWrite));
    EXPECT_EQ(stream.Write("hello world", 11), 11u);
    EXPECT_TRUE(stream.Flush());
    EXPECT_TRUE(stream.Close());
    EXPECT_TRUE(stream.Close()) << "closing a closed stream is no failure";
    EXPECT_FALSE(stream.Flush()) << "nothing open to flush";
}

TEST(FileStream, AnyOtherModeOpensForReadingAndIsStored) {
    ScratchFolder folder;
    std::string name = folder.Write("in.bin", {'a', 'b', 'c'});
    GFileStream stream;
    // 7 is kept as the mode exactly as passed, while the file is opened as for reading. Writing is
    // therefore refused, and the three bytes must still be there afterwards.
    ASSERT_TRUE(stream.Open(name.c_str(), 7));
    EXPECT_EQ(stream.Mode(), 7u);
    char buffer[4] = {};
    EXPECT_EQ(stream.Read(buffer, 3), 3u);
    EXPECT_EQ(stream.Write("x", 1), 0u);
    stream.Close();
    EXPECT_EQ(folder.ReadBack("in.bin"), (std::vector<uint8_t>{'a', 'b', 'c'})) << "the file was not truncated";
}

TEST(FileStream, AMissingFileFailsAndLeavesTheStreamClosed) {
    ScratchFolder folder;
    GFileStream stream;
    EXPECT_FALSE(stream.Open(folder.File("missing.bin").c_str(), GStream::kRead));
    EXPECT_EQ(stream.Mode(), GStream::kClosed);
    EXPECT_FALSE(stream.IsOpen());
    // A null path is a failed open, not a crash, and leaves the stream as closed as a missing file
    // does.
    EXPECT_FALSE(stream.Open(nullptr, GStream::kRead));
    char buffer[4] = {};
    EXPECT_EQ(stream.Read(buffer, 4), 0u);
    EXPECT_EQ(stream.Write(buffer, 4), 0u);
    EXPECT_FALSE(stream.Seek(0));
    EXPECT_EQ(stream.Tell(), 0u);
    EXPECT_EQ(stream.Size(), 0u);
}

TEST(FileStream, ReadWriteModeSwitchesDirectionWithoutLosingBytes) {
    ScratchFolder folder;
    GFileStream stream;
    // The file does not exist yet, so this mode has to create it as well as allow both directions.
    ASSERT_TRUE(stream.Open(folder.File("rw.bin").c_str(), GStream::kReadWrite));
    EXPECT_EQ(stream.Write("abcdef", 6), 6u);
    ASSERT_TRUE(stream.Seek(0));
    char buffer[8] = {};
    // Reading "ab" leaves the position at 2, so "XY" replaces "cd" and the next read starts at 4
    // and gives "ef". Bytes read ahead into a buffer must not shift the place where the write
    // lands.
    EXPECT_EQ(stream.Read(buffer, 2), 2u);
    // Straight from a read to a write and back, with no seek between.
    EXPECT_EQ(stream.Write("XY", 2), 2u);
    EXPECT_EQ(stream.Read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    stream.Close();
    std::vector<uint8_t> expected{'a', 'b', 'X', 'Y', 'e', 'f'};
    EXPECT_EQ(folder.ReadBack("rw.bin"), expected);
}

class MappedStream : public testing::Test {
protected:
    void SetUp() override {
        // One and a half granules, so that views can start on either side of a granule boundary
        // and still have bytes after it. The pattern repeats every 251 bytes, which does not
        // divide a power of two, so a view placed a whole granule off shows different bytes.
        bytes = PatternBytes(3 * plat::AllocationGranularity() / 2);
        name = folder.Write("data.bin", bytes);
        // A fatal failure in SetUp keeps the test body from running on a stream that is not open.
        ASSERT_TRUE(whole.Open(name.c_str()));
    }

    // Declared first and so destroyed last: the mapped stream lets go of the file before the
    // folder is removed.
    ScratchFolder folder;
    std::vector<uint8_t> bytes;
    std::string name;
    GMappedFileStream whole;
};

TEST_F(MappedStream, OpenViewsTheWholeFileForReading) {
    EXPECT_EQ(whole.Mode(), GStream::kRead);
    EXPECT_TRUE(whole.OwnsHandles());
    ASSERT_EQ(whole.Size(), bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(whole.Data(), whole.Data() + whole.Size()), bytes);
    EXPECT_EQ(whole.Write("x", 1), 0u);
}

TEST_F(MappedStream, SharedViewsPointExactlyAtTheirOffset) {
    const uint32_t granularity = plat::AllocationGranularity();
    // The system maps views only from multiples of the granularity, so other offsets need the view
    // to start lower and the data pointer to move up: granularity + 7 maps from granularity and
    // skips 7 bytes. Starting at granularity - 1, the 100 bytes cross the boundary.
    for (uint32_t offset : {0u, 1u, 1000u, granularity - 1, granularity, granularity + 7}) {
        SCOPED_TRACE(offset);
        GMappedFileStream part;
        ASSERT_TRUE(part.OpenShared(whole, offset, 100));
        EXPECT_FALSE(part.OwnsHandles());
        EXPECT_EQ(part.Size(), 100u);
        EXPECT_EQ(std::vector<uint8_t>(part.Data(), part.Data() + 100),
                  std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + 100));
    }
}

TEST_F(MappedStream, RegionsOutsideTheFileAreRefused) {
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    struct Region {
        uint32_t offset, size;
    };
    // The last two regions wrap in 32 bits: UINT32_MAX + 2 becomes 1 and 1 + UINT32_MAX becomes 0,
    // so a plain test of offset + size against the file size would accept them. The others end or
    // start just past the end.
    for (Region r :
         {Region{0, size + 1}, Region{size, 1}, Region{size - 10, 11}, Region{UINT32_MAX, 2}, Region{1, UINT32_MAX}}) {
        SCOPED_TRACE(testing::Message() << r.offset << "+" << r.size);
        GMappedFileStream part;
        EXPECT_FALSE(part.OpenShared(whole, r.offset, r.size));
        EXPECT_EQ(part.Data(), nullptr);
        EXPECT_EQ(part.Mode(), GStream::kClosed);
    }
    GMappedFileStream tail;
    EXPECT_TRUE(tail.OpenShared(whole, size - 10, 10)) << "a region ending at the end of the file is fine";
}

TEST_F(MappedStream, ASharedViewOutlivesTheStreamItCameFrom) {
    const uint32_t offset = plat::AllocationGranularity() + 3;
    GMappedFileStream part;
    ASSERT_TRUE(part.OpenShared(whole, offset, 16));
    // Closing the source must not take the mapping away from the view that shares it.
    whole.Close();
    EXPECT_EQ(part.Data()[0], bytes[offset]);
    GMappedFileStream again;
    EXPECT_TRUE(again.OpenShared(part, 5, 5)) << "the mapping can be shared on from a shared view";
    EXPECT_FALSE(again.OpenShared(whole, 5, 5)) << "a closed stream has nothing to share";
}

TEST_F(MappedStream, ReopeningOnItsOwnMappingWorks) {
    // Source and target are the same object, so the old view and handles must not be given up
    // before the new view has been made from them.
    ASSERT_TRUE(whole.OpenShared(whole, 10, 10));
    EXPECT_EQ(whole.Data()[0], bytes[10]);
}

// The checksum reads the file itself: a region's own bytes, and no more of a
// file that another program cut short after it was opened (a view would fault).
TEST_F(MappedStream, TheCrcOfARegionAndOfAFileCutShortSinceItOpened) {
    const uint32_t offset = plat::AllocationGranularity() + 3;
    GMappedFileStream part;
    ASSERT_TRUE(part.OpenShared(whole, offset, 100));
    EXPECT_EQ(part.CRC32(), crc32(0L, bytes.data() + offset, 100));

    // Ten bytes are left. The whole stream's checksum covers just those, and the shared region now
    // starts past the end, so its checksum is that of no bytes.
    std::filesystem::resize_file(name, 10);
    EXPECT_EQ(whole.CRC32(), crc32(0L, bytes.data(), 10));
    EXPECT_EQ(part.CRC32(), crc32(0L, nullptr, 0));
}

TEST(MappedStreamCrc, IsZlibsCrc32) {
    ScratchFolder folder;
    const std::string check = "123456789";
    std::string name = folder.Write("check.txt", std::vector<uint8_t>(check.begin(), check.end()));
    GMappedFileStream stream;
    ASSERT_TRUE(stream.Open(name.c_str()));
    // The published check value of CRC-32 for the digits 1 to 9.
    EXPECT_EQ(stream.CRC32(), 0xCBF43926u);

    GMappedFileStream none;
    EXPECT_EQ(none.CRC32(), 0u);
}

TEST(MappedStreamOpen, AnEmptyFileIsAnEmptyStream) {
    ScratchFolder folder;
    std::string name = folder.Write("empty.bin", {});
    GMappedFileStream stream;
    // Systems refuse to map zero bytes, so an empty file has to be opened without an ordinary view
    // and still count as a success.
    ASSERT_TRUE(stream.Open(name.c_str()));
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(stream.CRC32(), 0u);
    char line[8];
    EXPECT_FALSE(stream.ReadLine(line, 7));
}

TEST(MappedStreamOpen, AMissingFileFails) {
    ScratchFolder folder;
    GMappedFileStream stream;
    EXPECT_FALSE(stream.Open(folder.File("missing.bin").c_str()));
    EXPECT_FALSE(stream.Open(nullptr));
    EXPECT_EQ(stream.Mode(), GStream::kClosed);
}
