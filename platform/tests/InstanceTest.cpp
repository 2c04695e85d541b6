#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"
#include "platform/constants.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/instance.h"
#include "platform/window.h"

extern char** environ;

namespace plat {
namespace {

constexpr char kName[] = "Vesk3Window";
constexpr int kClaimed = 10, kRefused = 11, kRaised = 12, kNotRaised = 13;

// Another copy of the program: this binary again, running only the probe below
// in the game folder given, asked to claim the name or to raise the holder.
int RunOtherCopy(const std::string& folder, const char* action) {
    const std::string filter = "--gtest_filter=InstanceProbe.OtherCopy";
    const std::string folderVar = "VESK_TEST_INSTANCE_FOLDER=" + folder;
    const std::string actionVar = std::string("VESK_TEST_INSTANCE_ACTION=") + action;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    env.push_back(folderVar);
    env.push_back(actionVar);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char self[] = "/proc/self/exe";
    std::string filterArg = filter;
    char* argv[] = {self, filterArg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class Instance : public testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        ::chmod(runtime_.path().c_str(), 0700);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime_ = old ? old : "";
        hadRuntime_ = old != nullptr;
        // A runtime folder of the test's own, so nothing meets a game that runs meanwhile.
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
        savedFolder_ = GameFolder();
        SetGameFolder(folder_.path());
    }
    void TearDown() override {
        ReleaseSingleInstance();
        SetGameFolder(savedFolder_);
        if (hadRuntime_)
            ::setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        headless::Reset();
    }
    HWND MakeWindow() {
        WndClass wc;
        wc.proc = DefWindowProc;
        wc.className = kName;
        RegisterClass(wc);
        return CreateWindowEx(0, kName, "VESK", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, 0);
    }

    test::TempDir runtime_, folder_, otherFolder_;

private:
    std::string savedRuntime_, savedFolder_;
    bool hadRuntime_ = false;
};

} // namespace

TEST_F(Instance, TheFirstCopyHoldsTheNameAndALaterCopyInTheSameFolderIsRefused) {
    ASSERT_TRUE(ClaimSingleInstance(kName));
    EXPECT_TRUE(ClaimSingleInstance(kName)) << "held already";
    EXPECT_EQ(RunOtherCopy(folder_.path(), "claim"), kRefused);
    // Each game folder has a copy of its own.
    EXPECT_EQ(RunOtherCopy(otherFolder_.path(), "claim"), kClaimed);
    ReleaseSingleInstance();
    EXPECT_EQ(RunOtherCopy(folder_.path(), "claim"), kClaimed) << "released";
}

TEST_F(Instance, ALaterCopyBringsTheFirstCopysWindowForward) {
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_HIDE);
    ASSERT_TRUE(ClaimSingleInstance(kName));
    const int before = headless::RaisesForOtherCopies();
    EXPECT_EQ(RunOtherCopy(folder_.path(), "raise"), kRaised);
    // The request is served on the holder's own message pump, which a message wakes
    // should it be waiting for one (as an inactive game does).
    Msg msg;
    bool woken = false;
    for (int i = 0; i < 200 && !woken; ++i) {
        WaitMessage();
        while (PeekMessage(&msg, true))
            woken |= msg.message == WM_NULL && msg.hwnd == nullptr;
    }
    EXPECT_TRUE(woken);
    EXPECT_EQ(headless::RaisesForOtherCopies(), before + 1);
    EXPECT_TRUE(headless::IsShown(window));
    EXPECT_EQ(headless::ShowCommand(window), SW_SHOWDEFAULT);
    EXPECT_EQ(GetFocus(), window);
}

TEST_F(Instance, WithNoCopyRunningARaiseReachesNobody) {
    EXPECT_FALSE(RaiseOtherInstance(kName));
    // A copy that ended left no working socket behind.
    ASSERT_TRUE(ClaimSingleInstance(kName));
    ReleaseSingleInstance();
    EXPECT_FALSE(RaiseOtherInstance(kName));
}

TEST_F(Instance, ARuntimeFolderOthersCanEnterIsNotUsed) {
    ::chmod(runtime_.path().c_str(), 0777);
    // The private fallback folder in /tmp takes the name instead.
    EXPECT_TRUE(ClaimSingleInstance(kName));
    EXPECT_TRUE(std::filesystem::is_empty(runtime_.path()));
}

// Runs only inside RunOtherCopy.
TEST(InstanceProbe, OtherCopy) {
    const char* folder = std::getenv("VESK_TEST_INSTANCE_FOLDER");
    const char* action = std::getenv("VESK_TEST_INSTANCE_ACTION");
    if (!folder || !action) GTEST_SKIP() << "run by the instance tests";
    SetGameFolder(folder);
    if (std::string(action) == "raise") std::_Exit(RaiseOtherInstance(kName) ? kRaised : kNotRaised);
    std::_Exit(ClaimSingleInstance(kName) ? kClaimed : kRefused);
}

} // namespace plat
