// Programs of the game folder: what may be started, and that the argument
// list reaches the program word for word with no shell in between.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/headless.h"
#include "platform/program.h"
#include "platform/tests/TempDir.h"

namespace plat {
namespace {

// Points the game folder at a temporary one for the length of a test. The previous folder is put
// back afterwards, because the setting belongs to the whole process and would otherwise outlive
// the folder it names.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Reset();
        previous_ = GameFolder();
        SetGameFolder(game.path());
    }
    void TearDown() override {
        SetGameFolder(previous_);
        headless::Reset();
    }
    // A stand-in that writes each argument on its own line into "args.txt" beside it.
    void StandIn(const std::string& name) {
        // The list is written to args.tmp and renamed once complete. A rename within one folder is
        // atomic, so whoever finds args.txt finds the whole list; written directly, the file would
        // exist before its first line did.
        game.Write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.tmp\"\n"
                         "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n");
        ::chmod((game / name).c_str(), 0755);
    }
    std::string WaitForArgs() {
        // The detached program finishes in its own time, so this polls for up to 500 steps of 10
        // ms, about five seconds.
        for (int i = 0; i < 500 && !FileExists(game / "args.txt"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return game.Read("args.txt");
    }
    test::TempDir game;

private:
    std::string previous_;
};

TEST_F(ProgramTest, OnlyRegularFilesInsideTheGameFolderAreStarted) {
    StandIn("tools/enlist");
    ::mkdir((game / "folder").c_str(), 0755);
    const struct {
        const char* name;
        bool started;
    } cases[] = {
        {"tools/enlist", true}, {"tools\\enlist", true}, {"../enlist", false}, {"/bin/sh", false},
        {"c:\\enlist", false},  {"folder", false},       {"missing", false},   {"", false},
    };
    for (const auto& c : cases) {
        // Empties the record of started programs, so that the count below belongs to this case
        // alone: 1 if started, 0 if refused.
        headless::Reset();
        EXPECT_EQ(StartProgram(c.name, {"-x"}), c.started) << c.name;
        const std::vector<ProgramStart> started = headless::StartedPrograms();
        ASSERT_EQ(started.size(), c.started ? 1u : 0u) << c.name;
        if (!c.started) continue;
        // The backslash form must be recorded under the same path as the slash form, so both
        // accepted cases compare with one value.
        EXPECT_EQ(started[0].path, game / "tools/enlist");
        EXPECT_EQ(started[0].arguments, std::vector<std::string>{"-x"});
    }
}

TEST_F(ProgramTest, TheArgumentsReachTheProgramAsTheyStand) {
    StandIn("enlist");
    // A shell would split, run or expand the entries after "plain", or drop the empty one if it
    // were unquoted. That last empty argument must arrive too: it is the extra line break at the
    // end of the expected text.
    const std::vector<std::string> arguments = {
        "plain", "two words", "; touch injected", "$(touch injected)", "`touch injected`", "*", ""};
    ASSERT_TRUE(SpawnDetached(game / "enlist", arguments));
    EXPECT_EQ(WaitForArgs(), "plain\ntwo words\n; touch injected\n$(touch injected)\n`touch injected`\n*\n\n");
    EXPECT_FALSE(FileExists(game / "injected"));
}

TEST_F(ProgramTest, AFileThatCannotRunIsReported) {
    game.Write("notes.txt", "not a program\n");
    // The failure has to show in the return value, since a caller does not wait on a detached
    // program and would not learn of it later.
    EXPECT_FALSE(SpawnDetached(game / "notes.txt", {}));
    EXPECT_FALSE(SpawnDetached(game / "missing", {}));
}

} // namespace
} // namespace plat
