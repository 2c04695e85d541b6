// The demo mission with and without its AI, run headless as a player starts
// it: the manager binds the team, the client's status entity shows which
// teams start usable and which rooms start cleared; "-noai" makes none.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AIEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-ai-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    // The demo's debug notes after 60 frames; Enter skips the opening text.
    std::string RunDemo(const std::string& arguments) {
        const fs::path log = folder / "debug.txt";
        fs::remove(log);
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() +
                                    "' VESK_HEADLESS_FRAMES=60 VESK_HEADLESS_KEYS=3:enter,4:enter,6:enter "
                                    "timeout 120 '" VESK_BINARY "' -screensize 640 480 -nointro " +
                                    arguments + " -map demo > '" + (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return ReadAll(log);
    }

    fs::path folder;
};

TEST_F(AIEndToEnd, TheDemosTeamStartsUsableInItsClearedLobby) {
    const std::string log = RunDemo("");
    EXPECT_NE(log.find("AI Entity created.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("AI teams on the client: valid Red 1 Blue 1 Element 1 Orange 0 Green 0 Element2 0\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("AI cells cleared for the officers on the client: lobby\n"), std::string::npos) << log;
    for (const char* fatal : {"Invalid officer #", "Duplicate officers at position"})
        EXPECT_EQ(log.find(fatal), std::string::npos) << fatal;
    EXPECT_NE(log.find("Client 0 ready\n"), std::string::npos) << log;
}

TEST_F(AIEndToEnd, WithoutTheAINoManagerIsMade) {
    const std::string log = RunDemo("-noai");
    EXPECT_NE(log.find("Client 0 ready\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("AI Entity created."), std::string::npos) << log;
    EXPECT_EQ(log.find("AI teams on the client"), std::string::npos) << log;
}

} // namespace
