/*
 * Checks the clocks, disk space, entropy and target opening, both with the real system behind them
 * and with values scripted through the headless functions. The overrides live outside the test
 * object, so the fixture resets them before and after each test. Without that, a fixed clock or a
 * failing entropy source would leak into the tests that expect real values.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ctime>

#include "platform/headless.h"
#include "platform/system.h"

namespace plat {
namespace {

class SystemTest : public ::testing::Test {
protected:
    void SetUp() override { headless::Reset(); }
    void TearDown() override { headless::Reset(); }
};

TEST_F(SystemTest, RealClocksAgreeWithTheCalendar) {
    const int64_t before = static_cast<int64_t>(std::time(nullptr));
    const int64_t wall = WallClockSeconds();
    const uint64_t system = SystemTime100ns();
    EXPECT_GE(wall, before);
    // Allows two seconds for the calls to be made and for a second to tick over between them.
    EXPECT_LE(wall, before + 2);
    // The two clocks count from 1970 and from 1601.
    EXPECT_NEAR(static_cast<double>(system / 10000000ull - 11644473600ull), static_cast<double>(wall), 2.0);
}

TEST_F(SystemTest, HeadlessFixesEachSourceUntilReset) {
    headless::SetWallClock(1700000000);
    headless::SetSystemTime100ns(42);
    const DiskSpace fixed{8, 512, 100, 300};
    headless::SetDiskSpace(&fixed);
    // A recognisable fill byte shows that the bytes come from this callback and that the whole
    // length is filled.
    headless::SetEntropySource([](void* out, size_t n) {
        std::memset(out, 0xAB, n);
        return true;
    });

    EXPECT_EQ(WallClockSeconds(), 1700000000);
    EXPECT_EQ(SystemTime100ns(), 42u);
    DiskSpace disk;
    ASSERT_TRUE(GetCurrentDiskSpace(&disk));
    EXPECT_EQ(disk.sectorsPerCluster, 8u);
    EXPECT_EQ(disk.totalClusters, 300u);
    std::array<uint8_t, 5> bytes{};
    ASSERT_TRUE(GetEntropyBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(bytes, (std::array<uint8_t, 5>{0xAB, 0xAB, 0xAB, 0xAB, 0xAB}));

    headless::Reset();
    EXPECT_NE(WallClockSeconds(), 1700000000);
    EXPECT_NE(SystemTime100ns(), 42u);
}

TEST_F(SystemTest, FailuresCanBeScripted) {
    // A null pointer scripts a failure; it does not bring back the real disk query, which is what
    // Reset does.
    headless::SetDiskSpace(nullptr);
    DiskSpace disk;
    EXPECT_FALSE(GetCurrentDiskSpace(&disk));
    headless::SetEntropySource([](void*, size_t) { return false; });
    uint8_t byte = 0;
    EXPECT_FALSE(GetEntropyBytes(&byte, 1));
}

TEST_F(SystemTest, HeadlessOpensNothingAndRecordsEachTargetWhole) {
    EXPECT_FALSE(OpenTarget(""));
    // The space and the semicolon must survive unchanged, so the target is kept as one string and
    // not split or cut. The refused empty target is not recorded.
    EXPECT_TRUE(OpenTarget("https://example.org/a b;rm -rf"));
    EXPECT_TRUE(OpenTarget("/game/docs/read me.txt"));
    EXPECT_EQ(headless::OpenedTargets(),
              (std::vector<std::string>{"https://example.org/a b;rm -rf", "/game/docs/read me.txt"}));
    headless::Reset();
    EXPECT_TRUE(headless::OpenedTargets().empty());
}

TEST_F(SystemTest, OsEntropyFillsLargeRequests) {
    std::array<uint8_t, 4096> a{}, b{};
    ASSERT_TRUE(GetEntropyBytes(a.data(), a.size()));
    ASSERT_TRUE(GetEntropyBytes(b.data(), b.size()));
    // Two independent random fills of 4096 bytes practically never match, so equality would mean
    // that the buffers were not really filled.
    EXPECT_NE(a, b);
    DiskSpace disk;
    ASSERT_TRUE(GetCurrentDiskSpace(&disk));
    EXPECT_GT(disk.totalClusters, 0u);
    EXPECT_GT(disk.bytesPerSector, 0u);
}

} // namespace
} // namespace plat
