/*
 * Checks the helpers that depend on the machine: the path of the ini file, the machine data, the
 * cursor state and the speed measurement. Expected values are taken from the platform layer while
 * the test runs, so they hold on whatever machine runs them. The current directory, the cursor
 * count and the clock are shared by the whole process, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/CpuSpeed.h"
#include "engine/Cursor.h"
#include "engine/IniFilePath.h"
#include "engine/MachineInfo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/machine.h"
#include "platform/window.h"

namespace {

// Runs a test in another current directory and goes back afterwards.
class CurrentDirectory {
public:
    // The old directory is read before the body changes it. The destructor restores it even when a
    // test ends early.
    explicit CurrentDirectory(const std::string& path) : previous_(plat::GetCurrentDirectory()) {
        EXPECT_TRUE(plat::SetCurrentDirectory(path));
    }
    ~CurrentDirectory() { plat::SetCurrentDirectory(previous_); }

private:
    std::string previous_;
};

std::string Folder(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

} // namespace

TEST(IniFilePath, JoinsTheCurrentDirectoryWithOneSeparator) {
    std::string programFolder = Folder(plat::GetModuleFileName());
    // The root already ends in a separator, so adding one blindly would give "//vesk.ini". The
    // directory is read back below because the platform may report it without the trailing slash.
    for (std::string folder : {programFolder, programFolder + "/", std::string("/")}) {
        SCOPED_TRACE(folder);
        CurrentDirectory here(folder);
        std::string base = plat::GetCurrentDirectory();
        if (base.back() != '/') base += '/';
        EXPECT_EQ(std::string(IniFilePath("vesk.ini").Path()), base + "vesk.ini");
    }
}

TEST(IniFilePath, UsesANameWithAFolderOrDriveAsItStands) {
    // A backslash, a slash or a drive colon is enough to leave the name alone; "d:vesk.ini" has no
    // separator at all.
    for (const char* name : {"c:\\games\\vesk.ini", "config/vesk.ini", "d:vesk.ini", "/etc/vesk.ini"}) {
        EXPECT_STREQ(IniFilePath(name).Path(), name);
    }
}

TEST(IniFilePath, NullNameIsTheProgramsOwnIniFile) {
    std::filesystem::path program = plat::GetModuleFileName();
    std::filesystem::path ini = IniFilePath(nullptr).Path();
    EXPECT_EQ(ini.parent_path(), program.parent_path());
    EXPECT_EQ(ini.stem(), program.stem());
    EXPECT_EQ(ini.extension(), ".ini");
}

TEST(IniFilePath, CutsLongPathsWithinItsBuffer) {
    std::string longName(400, 'n');
    std::string withFolder = "x/" + longName;
    // 259 characters and a terminator make 260 bytes. The name here is 402 characters long, and
    // the bare 400-character name is cut at the same length after the directory has been put in
    // front.
    EXPECT_EQ(std::strlen(IniFilePath(withFolder.c_str()).Path()), 259u);
    EXPECT_EQ(std::string(IniFilePath(withFolder.c_str()).Path()), withFolder.substr(0, 259));
    EXPECT_EQ(std::strlen(IniFilePath(longName.c_str()).Path()), 259u);
}

TEST(MachineInfo, FillsEveryFieldFromThePlatform) {
    MachineInfo info;
    EXPECT_GT(std::strlen(info.computerName), 0u);
    // A length below the array size shows that the terminator lies within the field.
    EXPECT_LT(std::strlen(info.computerName), sizeof info.computerName);
    EXPECT_GT(std::strlen(info.userName), 0u);
    EXPECT_LT(std::strlen(info.userName), sizeof info.userName);
    EXPECT_EQ(info.systemInfo.allocationGranularity, plat::AllocationGranularity());
    EXPECT_EQ(info.systemInfo.pageSize, plat::PageSize());
    EXPECT_GE(info.systemInfo.processorCount, 1u);
    EXPECT_EQ(info.systemKind, 0u);
    uint64_t memory = plat::PhysicalMemoryBytes();
    // Memory beyond 32 bits is capped, not cut to its low bits: 8 GiB would otherwise appear as 0.
    EXPECT_EQ(info.physicalMemory, memory > UINT32_MAX ? UINT32_MAX : memory) << "large memory saturates";
}

class CursorState : public testing::Test {
protected:
    // The display count outlives a test, so it is reset both before and after.
    void SetUp() override { plat::headless::Reset(); }
    void TearDown() override { plat::headless::Reset(); }
    // The display count, read without changing it.
    static int Count() {
        // Showing raises the count by one and hiding lowers it again, so the value returned by the
        // second call is the original count.
        plat::ShowCursor(true);
        return plat::ShowCursor(false);
    }
};

TEST_F(CursorState, ShowsInOneCallAfterThreeHides) {
    for (int i = 0; i < 3; ++i)
        plat::ShowCursor(false);
    ShowCursorState(true);
    // 0 is the lowest count at which the cursor shows. One call has to undo all three hides
    // without going higher.
    EXPECT_EQ(Count(), 0);
}

TEST_F(CursorState, HidesInOneCallWhateverTheCount) {
    plat::ShowCursor(true);
    plat::ShowCursor(true);
    ShowCursorState(false);
    // -1 is the highest count at which the cursor is hidden, so a later single show is enough to
    // bring it back.
    EXPECT_EQ(Count(), -1);
}

TEST_F(CursorState, ShowingAShownCursorKeepsItShown) {
    ShowCursorState(true);
    EXPECT_GE(Count(), 0);
}

TEST(CpuSpeed, EndsUnderAFrozenClock) {
    plat::headless::Reset();
    // The clock stands at 1000 and does not run with real time, so a measurement that merely
    // waited for it would never end. Covering 500 ms has to bring it to at least 1500.
    plat::headless::FreezeClock(1000);
    EXPECT_GE(MeasureCpuSpeed(), 0);
    EXPECT_GE(plat::timeGetTime(), 1500u) << "the measurement spans 500 ms of the clock";
    plat::headless::Reset();
}
