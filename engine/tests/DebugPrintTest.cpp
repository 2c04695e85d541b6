#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/DebugPrint.h"
#include "engine/NullGame.h"

namespace {

class DebugPrintTest : public testing::Test {
protected:
    void SetUp() override {
        path_ =
            (std::filesystem::temp_directory_path() / ("vesk-debug-" + std::to_string(std::random_device{}()) + ".txt"))
                .string();
    }
    void TearDown() override {
        SetDebugSink(nullptr);
        ::unsetenv("VESK_DEBUG_LOG");
        ReopenDebugLog();
        std::filesystem::remove(path_);
    }
    std::string FileText() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string path_;
};

} // namespace

TEST_F(DebugPrintTest, TheFileNamedByTheEnvironmentGetsEveryNoteAsALine) {
    ::setenv("VESK_DEBUG_LOG", path_.c_str(), 1);
    ReopenDebugLog();
    NullGame game;
    game.Print("Cannot unload %s -- it's locked", "wall.bmp");
    DebugPrintLine("Registering plugin: type=1, class name='GunDataTable'\n");
    DebugPrint("%d plugins total", 25);
    // Written through at once: a fatal end of the process keeps what came before.
    EXPECT_EQ(FileText(), "Cannot unload wall.bmp -- it's locked\n"
                          "Registering plugin: type=1, class name='GunDataTable'\n"
                          "25 plugins total\n");
}

TEST_F(DebugPrintTest, WithoutTheVariableNotesGoNowhere) {
    ::unsetenv("VESK_DEBUG_LOG");
    ReopenDebugLog();
    DebugPrint("GEngine initialization complete");
    EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(DebugPrintTest, ASinkTakesTheLinesInsteadOfTheFileAndMayPrintInTurn) {
    ::setenv("VESK_DEBUG_LOG", path_.c_str(), 1);
    ReopenDebugLog();
    std::vector<std::string> lines;
    SetDebugSink([&](const char* line) {
        lines.push_back(line);
        if (lines.size() == 1) DebugPrint("echo");
    });
    DebugPrint("%s", std::string(10000, 'x').c_str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 10000u); // long notes are not cut
    EXPECT_EQ(lines[1], "echo");
    SetDebugSink(nullptr);
    DebugPrint("to the file");
    EXPECT_EQ(FileText(), "to the file\n");
}

TEST_F(DebugPrintTest, EachNoteGoesWhereverLinesGoAtItsTime) {
    ::unsetenv("VESK_DEBUG_LOG");
    ReopenDebugLog();
    std::vector<std::string> lines;
    DebugPrint("before %d", 1);
    EXPECT_FALSE(DebugNotesListened());
    SetDebugSink([&](const char* line) { lines.push_back(line); });
    EXPECT_TRUE(DebugNotesListened());
    DebugPrint("with a sink %.1f", 2.5);
    SetDebugSink(nullptr);
    EXPECT_FALSE(DebugNotesListened());
    DebugPrint("after %d", 3);
    EXPECT_EQ(lines, std::vector<std::string>{"with a sink 2.5"});
    EXPECT_FALSE(std::filesystem::exists(path_));
    ::setenv("VESK_DEBUG_LOG", path_.c_str(), 1);
    ReopenDebugLog();
    EXPECT_TRUE(DebugNotesListened());
    DebugPrint("to the file %d", 4);
    EXPECT_EQ(FileText(), "to the file 4\n");
}
