/*
 * Checks CryptMD5 against published digests and RandomGenerator against fixed streams. The digest
 * tests feed the same input whole and in pieces, then reuse one object to show what a finished
 * digest leaves behind. The generator tests use a fixed seed where exact bytes matter, and
 * otherwise control the clock, disk figures and entropy source through the headless platform.
 * Those settings and the fixed gathered entropy outlast a generator, so the fixture clears them
 * after each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "online/services/CryptMD5.h"
#include "online/services/RandomGenerator.h"
#include "online/services/tests/TestBytes.h"
#include "platform/headless.h"
#include "platform/system.h"

namespace QenAPI {
namespace {

using testing::HexText;
using testing::TextBytes;

struct Rfc1321Case {
    const char* input;
    const char* digest;
};
// The 62-letter input leaves no room for the padding in its 64-byte block, and the last input, 80
// digits, runs into a second block. That last entry is also used by index below, so keep the
// order.
const Rfc1321Case kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(CryptMD5Test, Rfc1321SuiteWholeAndInPieces) {
    for (const auto& c : kRfc1321) {
        SCOPED_TRACE(c.input);
        CryptMD5 md5;
        ByteString out;
        md5.Digest(out, TextBytes(c.input));
        EXPECT_EQ(HexText(out), c.digest);
    }
    // Pieces that end inside, at and just past a block.
    std::string input;
    // Five times 80 digits make 400 bytes: six full blocks and 16 bytes over.
    for (int i = 0; i < 5; ++i)
        input += kRfc1321[6].input;
    CryptMD5 whole;
    ByteString expected;
    whole.Digest(expected, TextBytes(input));
    // Pieces of 63 leave a block one byte short, 64 fills it exactly, and 65 completes one and
    // leaves a byte to buffer.
    for (size_t piece : {1, 63, 64, 65}) {
        SCOPED_TRACE(piece);
        CryptMD5 md5;
        for (size_t at = 0; at < input.size(); at += piece)
            md5.Update(input.data() + at, std::min(piece, input.size() - at));
        ByteString out;
        md5.Final(out);
        EXPECT_EQ(out, expected);
    }
}

TEST(CryptMD5Test, FinalStartsAFreshDigest) {
    CryptMD5 md5;
    ByteString out;
    md5.UpdateString(TextBytes("left over"));
    md5.Final(out);
    // The output is replaced, not appended to, so the same string can be reused.
    md5.Digest(out, TextBytes("abc"));
    EXPECT_EQ(HexText(out), "900150983cd24fb0d6963f7d28e17f72");
    // Input given earlier is part of the digest.
    md5.Update("ab", 2);
    md5.Digest(out, TextBytes("c"));
    EXPECT_EQ(HexText(out), "900150983cd24fb0d6963f7d28e17f72");
}

class RandomGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override { plat::headless::Reset(); }
    void TearDown() override {
        // The fixed entropy is static; left in place it would reach generators in later tests.
        RandomGenerator::FixGatheredEntropy(nullptr);
        plat::headless::Reset();
    }
};

TEST_F(RandomGeneratorTest, SeededStreamIsMd5OfPoolAndCounter) {
    RandomGenerator gen(RandomGenerator::FixedSeed{}, ByteString(8, 0));
    ByteString first(16), second(16);
    gen.GetBytes(first);
    gen.GetBytes(second);
    EXPECT_EQ(HexText(first), "ee0e898aa8e7deb53fe799cf88533135");
    EXPECT_EQ(HexText(second), "e23ce810fbf765cfe9552c8688a3a13d");
}

TEST_F(RandomGeneratorTest, LeftoverBytesCarryOverBetweenCalls) {
    RandomGenerator a(RandomGenerator::FixedSeed{}, TextBytes("seed")),
        b(RandomGenerator::FixedSeed{}, TextBytes("seed"));
    ByteString ten1(10), ten2(10), twenty(20);
    // The first call uses 10 bytes of a 16-byte digest and leaves 6; the second takes those 6 and
    // 4 from the next digest. One call for 20 takes 16 + 4, so the streams match.
    a.GetBytes(ten1);
    a.GetBytes(ten2);
    b.GetBytes(twenty);
    ten1.insert(ten1.end(), ten2.begin(), ten2.end());
    EXPECT_EQ(ten1, twenty);
}

TEST_F(RandomGeneratorTest, GatherEntropyDiffersByCallNumberInOneTick) {
    // A clock that stands still leaves the call number as the one thing that differs between two
    // gatherings.
    plat::headless::SetSystemTime100ns(0x0123456789ABCDEFull);
    const plat::DiskSpace disk{8, 512, 1000, 5000};
    plat::headless::SetDiskSpace(&disk);
    // Reads the eight bytes as a number, lowest byte first.
    auto value = [](const ByteString& b) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | b[i];
        return v;
    };
    const uint64_t first = value(RandomGenerator::GatherEntropy(8));
    const uint64_t second = value(RandomGenerator::GatherEntropy(8));
    // The number the calls start from depends on earlier gatherings, so differences are compared
    // and not absolute values.
    EXPECT_EQ(second - first, 1u);
    // (time XOR disk figure) + call number, the disk figure max(used, free) × 8 × 512.
    const uint64_t figure = uint64_t(4000) * 8 * 512;
    EXPECT_EQ((first - (0x0123456789ABCDEFull ^ figure)) + 1, (second - (0x0123456789ABCDEFull ^ figure)));
    plat::headless::SetDiskSpace(nullptr); // the figure is 0 when the call fails
    const uint64_t third = value(RandomGenerator::GatherEntropy(8));
    // With a figure of 0 the XOR leaves the time unchanged, so third minus time is the third call
    // number. It must be two above the first, which holds only if 4000 × 8 × 512 = 16384000 was
    // the figure mixed in before.
    EXPECT_EQ(third - 0x0123456789ABCDEFull, (first - (0x0123456789ABCDEFull ^ figure)) + 2);
}

TEST_F(RandomGeneratorTest, ProgramGeneratorsDifferEvenWithTheSameClockSeed) {
    const ByteString fixed(8, 0x5A);
    // Both generators now gather the same bytes, so what sets them apart has to come from the
    // entropy source.
    RandomGenerator::FixGatheredEntropy(&fixed);
    RandomGenerator a, b;
    ByteString x(16), y(16);
    a.GetBytes(x);
    b.GetBytes(y);
    EXPECT_NE(x, y); // the operating system's bytes
    EXPECT_TRUE(a.HasEntropy());

    // A fixed seed gives the known stream even now, so neither gathered nor system entropy enters
    // it.
    RandomGenerator seeded(RandomGenerator::FixedSeed{}, ByteString(8, 0));
    ByteString first(16);
    seeded.GetBytes(first);
    EXPECT_EQ(HexText(first), "ee0e898aa8e7deb53fe799cf88533135");
}

TEST_F(RandomGeneratorTest, FailedEntropySourceIsReported) {
    plat::headless::SetEntropySource([](void*, size_t) { return false; });
    // Construction still succeeds; a caller learns of the failure by asking HasEntropy().
    RandomGenerator gen;
    EXPECT_FALSE(gen.HasEntropy());
}

TEST_F(RandomGeneratorTest, RandomBytesKeepOnlyTheBitsAsked) {
    RandomGenerator gen(RandomGenerator::FixedSeed{}, TextBytes("bits"));
    // A single draw could be small by chance, so it is repeated; the fixed seed keeps the run
    // repeatable. Nine bits need two bytes with one bit in the first, hence at most 1; twelve
    // leave four bits, hence at most 15.
    for (int i = 0; i < 50; ++i) {
        const ByteString nine = MakeRandomBytes(9, gen);
        ASSERT_EQ(nine.size(), 2u);
        EXPECT_LE(nine[0], 1);
        EXPECT_EQ(MakeRandomBytes(16, gen).size(), 2u);
        EXPECT_LE(MakeRandomBytes(12, gen)[0], 15);
    }
}

} // namespace
} // namespace QenAPI
