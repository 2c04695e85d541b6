// Every shipped screen opened in the real program, headless: each prompt script run
// from the command line and each screen of the front-end menus reached by a click,
// with no console error and no picture, sprite, font or movie missing.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

// What a screen may never leave behind: in the debug notes, a file the engine had to replace
// with its default; on the console, a line the interpreter refused.
const char* const kLogFaults[] = {"' not found.", "BMP refused", "Cannot open"};
const char* const kConsoleFaults[] = {"Invalid parameter", "Unknown command", "Error:"};

std::string Faults(const std::string& text, const char* const* faults, size_t count) {
    std::string found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        for (size_t i = 0; i < count; ++i)
            if (line.find(faults[i]) != std::string::npos) found += line + "\n";
    return found;
}

struct Screen {
    std::string name;
    std::string id; // the name as a test name
};

void PrintTo(const Screen& screen, std::ostream* out) {
    *out << screen.name;
}

std::string TestId(std::string name) {
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The prompt scripts: the shipped ".con" files that open a prompt of their own (the rest are
// parts that those run, and the start-up script).
std::vector<Screen> PromptScripts() {
    std::vector<Screen> scripts;
    for (const auto& entry : fs::directory_iterator(VESK_DATA_DIR)) {
        if (entry.path().extension() != ".con") continue;
        const std::string text = ReadAll(entry.path());
        if (text.find("\nprompt ") == std::string::npos && text.rfind("prompt ", 0) != 0) continue;
        const std::string name = entry.path().filename().string();
        scripts.push_back({name, TestId(entry.path().stem().string())});
    }
    std::sort(scripts.begin(), scripts.end(), [](const Screen& a, const Screen& b) { return a.name < b.name; });
    return scripts;
}

// The screens of the menu file: the names that open a definition at the top level.
std::vector<std::string> MenuScreenNames(const std::string& text) {
    std::vector<std::string> names;
    std::istringstream lines(text);
    int depth = 0;
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (const size_t comment = line.find("//"); comment != std::string::npos) line.resize(comment);
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) continue;
        if (word == "{") {
            if (depth == 1 && !last.empty()) names.push_back(last);
            ++depth;
        } else if (word == "}") {
            --depth;
        }
        last = word;
    }
    return names;
}

std::vector<Screen> MenuScreens() {
    std::vector<Screen> screens;
    for (const std::string& name : MenuScreenNames(ReadAll(fs::path(VESK_DATA_DIR) / "m3nu.dat")))
        if (name != "MainMenu") screens.push_back({name, TestId(name)});
    return screens;
}

class ShippedScreen : public ::testing::TestWithParam<Screen> {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-screens-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder / "over");
        std::ofstream(folder / "vesk.ini")
            << "[VESK]\nPaths=" << (folder / "over").string() << ";" << VESK_DATA_DIR << "\n";
        // The lobby screens listen on the game's port: one of its own for each run, as they run side by side.
        std::ofstream(folder / "VESK.cfg") << "netport=" << 20000 + std::random_device{}() % 20000 << "\n";
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(folder);
    }

    // The program in the folder for the frames; its debug notes, or why it could not run.
    std::string Run(const std::string& keys, const std::string& arguments, int frames) {
        const fs::path log = folder / "debug.txt";
        const std::string command =
            "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
            " VESK_HEADLESS_KEYS='" + keys + "' VESK_HEADLESS_SHOT='" + (folder / "shot.png").string() +
            "' VESK_DEBUG_LOG='" + log.string() + "' timeout 120 '" + VESK_BINARY + "' -nointro " + arguments + " > '" +
            (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    fs::path folder;
};

class ShippedPromptScript : public ShippedScreen {};
class ShippedMenuScreen : public ShippedScreen {};

TEST_P(ShippedPromptScript, OpensWithEverythingItShows) {
    const Screen& script = GetParam();
    std::ofstream(folder / "over" / "probe.con") << "run " << script.name << "\nsavecon console.txt\n";
    const std::string log = Run("", "-script probe.con", 12);
    ASSERT_TRUE(fs::exists(folder / "console.txt")) << "the probe did not run\n" << log;
    const std::string console = ReadAll(folder / "console.txt");
    EXPECT_EQ(Faults(console, kConsoleFaults, std::size(kConsoleFaults)), "") << console;
    EXPECT_EQ(Faults(log, kLogFaults, std::size(kLogFaults)), "");
}

INSTANTIATE_TEST_SUITE_P(Data, ShippedPromptScript, ::testing::ValuesIn(PromptScripts()),
                         [](const auto& info) { return info.param.id; });

// The main menu's first button is pointed at the screen, and clicked.
TEST_P(ShippedMenuScreen, OpensWithEverythingItShows) {
    const Screen& screen = GetParam();
    std::string menus = ReadAll(fs::path(VESK_DATA_DIR) / "m3nu.dat");
    const std::string single = "Click  None  Mission  InitMission";
    const size_t at = menus.find(single);
    ASSERT_NE(at, std::string::npos) << "the main menu's Single Mission button has changed";
    menus.replace(at, single.size(), "Click  None  " + screen.name + "  None");
    std::ofstream(folder / "over" / "m3nu.dat") << menus;
    const std::string log = Run("3:click 960 432", "", 14);
    ASSERT_NE(log.find("Menus: screen " + screen.name), std::string::npos) << "the screen did not open\n" << log;
    EXPECT_EQ(Faults(log, kLogFaults, std::size(kLogFaults)), "");
}

INSTANTIATE_TEST_SUITE_P(Data, ShippedMenuScreen, ::testing::ValuesIn(MenuScreens()),
                         [](const auto& info) { return info.param.id; });

// A map that cannot be found is reported, and the player is back at the menus rather than
// before a black screen with no way out.
class MissingMapEndToEnd : public ShippedScreen {};

TEST_F(MissingMapEndToEnd, TheWarningLeadsBackToTheMenus) {
    const std::string log = Run("", "-map nosuch", 12);
    const size_t warned = log.find("Map 'nosuch.scn' not found");
    ASSERT_NE(warned, std::string::npos) << log;
    EXPECT_NE(log.find("Showing screen 1", warned), std::string::npos) << log;
}

} // namespace
