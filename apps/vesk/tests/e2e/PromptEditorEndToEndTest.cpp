// The prompt editor in the real program, headless: a prompt script from the
// game folder is opened, edited with the Alt keys, the mouse and the text
// property sheet, and saved from the editor's exit prompt; a second run reads
// the saved script and shows the moved, changed control.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

class PromptEditorEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-editor-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Exit code and output of one run in the folder; its last frame goes to NAME.png.
    int Run(const std::string& name, const std::string& settings, const std::string& arguments, std::string& output) {
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_SHOT='" +
                                    (folder / (name + ".png")).string() + "' " + settings + " timeout 60 '" +
                                    VESK_BINARY + "' " + arguments + " > '" + (folder / (name + ".out")).string() +
                                    "' 2>&1; echo $? > '" + (folder / (name + ".rc")).string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        output = ReadAll(folder / (name + ".out"));
        const std::string code = ReadAll(folder / (name + ".rc"));
        return code.empty() ? -1 : std::atoi(code.c_str());
    }

    fs::path folder;
};

TEST_F(PromptEditorEndToEnd, AControlMovedAndRetitledIsSavedAndShownAgain) {
    std::ofstream(folder / "edfixture.con", std::ios::binary)
        << "prompt EPrompt edfixture edit_small_bg 250 215 550 385 0\n"
           "promptctrl \"text 6 0 0 ((caption 270 250 530 280 255 0 255 0 1 1 0 1)Baz_15pt_Lt_BLUE_Prompt (Before) 0 0 "
           "0 0)\"\n";
    // The screen is 1920 x 1080, so the prompts' 800 x 600 layout starts at (560, 240).
    // Alt+E starts editing; a click selects the text; Alt+k moves it; Alt+p opens its sheet, where the
    // text field is cleared, typed into and applied; Close; Alt+E opens the exit, whose first button saves.
    const std::string keys = "VESK_HEADLESS_FRAMES=26 VESK_HEADLESS_KEYS='4:alt E,6:click 850 505,7:alt k,7:alt k,"
                             "7:alt k,7:alt k,7:alt k,8:alt p,10:click 1160 505,11:backspace,11:backspace,"
                             "11:backspace,11:backspace,11:backspace,11:backspace,12:type After,14:click 1005 756,"
                             "16:click 1280 756,18:alt E,20:click 960 522'";
    std::string output;
    ASSERT_EQ(Run("edit", keys, "-nointro -editprompts -script edfixture.con", output), 0)
        << output;
    EXPECT_EQ(ReadAll(folder / "edfixture.con"),
              "prompt EPrompt edfixture edit_small_bg 250 215 550 385 0 0\n"
              "promptctrl \"text 6 835 490 ((caption 275 250 535 280 255 0 255 0 1 1 0 1)Baz_15pt_Lt_BLUE_Prompt "
              "(After) 0 0 0 0)\"\n")
        << output;

    ASSERT_EQ(Run("saved", "VESK_HEADLESS_FRAMES=4", "-nointro -script edfixture.con", output), 0)
        << output;
    const std::string shot = ReadAll(folder / "saved.png");
    ASSERT_FALSE(shot.empty()) << output;
    const fs::path golden = fs::path(VESK_TEST_FIXTURES) / "prompt_editor_saved.png";
    if (std::getenv("VESK_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << shot;
    EXPECT_TRUE(shot == ReadAll(golden)) << "the second run differs from " << golden;
}

} // namespace
