/*
 * Checks how ExitProcess leaves the program, that the first Initialise fixes the backend, and what
 * the machine and process queries report. The exit handler is state shared by the tests: it
 * normally throws ProcessExit, so that a call can be caught and its code looked at, and a test
 * that replaces it in this process puts the throwing one back.
 */
#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/threads.h"
#include "platform/tests/ChildProcess.h"

namespace plat {
namespace {

TEST(Process, TheTestMainMakesExitThrow) {
    try {
        ExitProcess(1);
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.code, 1);
        return;
    }
    FAIL() << "ExitProcess returned";
}

TEST(Process, AHandlerSeesTheCode) {
    int seen = -1;
    SetExitHandler([&](int code) {
        seen = code;
        // Throwing is what keeps ExitProcess from ending the test program.
        throw ProcessExit{code + 100};
    });
    EXPECT_THROW(ExitProcess(7), ProcessExit);
    EXPECT_EQ(seen, 7);
    // The handler above refers to the local variable seen, so it must be replaced before this test
    // returns.
    ThrowOnExit();
}

TEST(Process, TestsRunHeadless) {
    EXPECT_EQ(CurrentBackend(), Backend::Headless);
}

TEST(Process, InitialiseAgainKeepsTheBackend) {
    EXPECT_TRUE(Initialise(Backend::Headless));
    EXPECT_FALSE(Initialise(Backend::Sdl)); // the first call decided
    EXPECT_EQ(CurrentBackend(), Backend::Headless);
}

TEST(Process, ExitFromAnotherThreadEndsTheProcessWithItsCode) {
    // The threadsafe style runs the statement in a newly started copy of the test program, which
    // suits a statement that starts a thread. Had ExitProcess ended just that thread, Join() would
    // return and the expected exit with code 3 would not happen.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetExitHandler(nullptr);
            Thread t;
            t.Start([] { ExitProcess(3); });
            t.Join();
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(Machine, ReportsSensibleValues) {
    EXPECT_GT(PhysicalMemoryBytes(), 0u);
    EXPECT_GE(ProcessorCount(), 1u);
    EXPECT_EQ(AllocationGranularity(), 65536u);
    EXPECT_GE(PageSize(), 4096u);
    EXPECT_FALSE(ComputerName().empty());
    uint64_t a = ReadTimeStampCounter();
    uint64_t b = ReadTimeStampCounter();
    EXPECT_GE(b, a);
    RaiseThreadPriority(); // best effort: must not fail loudly
    RestoreThreadPriority();
}

} // namespace
} // namespace plat

TEST(Process, AProcessRunsUntilItHasEndedAndBeenReaped) {
    EXPECT_TRUE(plat::IsProcessRunning(::getpid()));
    // To kill(), 0 and -1 stand for groups of processes, and 1LL << 40 cut to 32 bits would turn
    // into 0, so none of them may pass for one running process.
    for (const long long none : {0LL, -1LL, 1LL << 40})
        EXPECT_FALSE(plat::IsProcessRunning(none)) << none;
    plat::test::KilledChild child([](plat::test::KilledChild& self) {
        self.Report();
        for (;;)
            ::pause();
    });
    // The report proves that the child has started before its id is looked up.
    ASSERT_TRUE(child.WaitForReports(1));
    const long long id = child.Id();
    EXPECT_TRUE(plat::IsProcessRunning(id));
    child.Kill();
    EXPECT_FALSE(plat::IsProcessRunning(id));
}
