// The entry's last word on a failure that nothing else caught: its text on
// standard error and a code that does not read as success.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "game/app/WinMain.h"
#include "platform/process.h"

namespace {

TEST(WinMain, AFailureNothingCaughtEndsWithItsTextAndCodeOne) {
    struct Case {
        const char* what;
        std::function<int()> run;
        int code;
        std::string text;
    } cases[] = {
        {"a normal end", [] { return 0; }, 0, ""},
        {"the program's own code", [] { return 4; }, 4, ""},
        {"out of memory", []() -> int { throw std::bad_alloc(); }, 1, "Out of memory\n"},
        {"a failure with a text", []() -> int { throw std::runtime_error("Resource temporarily unavailable"); }, 1,
         "Resource temporarily unavailable\n"},
        {"something else", []() -> int { throw 7; }, 1, "The program ended on an unknown failure\n"},
        {"a process exit caught in a test", []() -> int { throw plat::ProcessExit{3}; }, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunReportingFailures(c.run), c.code);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    }
}

} // namespace
