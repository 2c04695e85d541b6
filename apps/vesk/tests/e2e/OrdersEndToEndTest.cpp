// The player's orders in the demo mission, run headless as a player gives
// them: the officers stack at the office door by themselves, fall in on the
// player, the red pair stacks again while the blue pair follows, and forged
// orders change nothing. The scripted orders go through the player's order
// fields as the command menu's queue writes them.
#include <gtest/gtest.h>

#include "DemoCopy.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using democopy::ReadAll;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Point {
    float x = 0, y = 0, z = 0;
};

float Flat(const Point& a, const Point& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// One team's note: its action, the side leader, and each member's position and place.
struct TeamNote {
    int action = -1;
    Point leader;
    std::vector<Point> at, place;
    std::vector<int> officer;
};

Point ReadPoint(const std::string& text) {
    Point p;
    std::sscanf(text.c_str(), "%f,%f,%f", &p.x, &p.y, &p.z);
    return p;
}

bool ReadTeamNote(const std::string& line, int team, TeamNote& out) {
    const std::string head = "AI team " + std::to_string(team) + " action ";
    if (line.rfind(head, 0) != 0) return false;
    out = TeamNote{};
    out.action = std::atoi(line.c_str() + head.size());
    static const std::regex leader("leader at ([-0-9.,]+)");
    static const std::regex member("officer ([0-9]+) at ([-0-9.,]+|unset) place ([-0-9.,]+|unset)");
    std::smatch m;
    if (std::regex_search(line, m, leader)) out.leader = ReadPoint(m[1]);
    for (auto it = std::sregex_iterator(line.begin(), line.end(), member); it != std::sregex_iterator(); ++it) {
        out.officer.push_back(std::stoi((*it)[1]));
        out.at.push_back(ReadPoint((*it)[2]));
        out.place.push_back(ReadPoint((*it)[3]));
    }
    return true;
}

class OrdersEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vesk-orders-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << VESK_DATA_DIR << "\n";
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<std::string> RunDemo(int frames, const std::string& orders) {
        const fs::path log = folder / "debug.txt";
        const std::string command = "cd '" + folder.string() + "' && VESK_PLATFORM=headless VESK_DEBUG_LOG='" +
                                    log.string() + "' VESK_HEADLESS_FRAMES=" + std::to_string(frames) +
                                    " VESK_HEADLESS_KEYS=3:enter,4:enter,6:enter VESK_HEADLESS_ORDERS='" + orders +
                                    "' timeout 540 '" VESK_BINARY "' -screensize 640 480 -nointro -map demo > '" +
                                    (folder / "out.txt").string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
        return Lines(ReadAll(log));
    }

    // The index of the first line from `from` on that holds the text; the line count when none does.
    static size_t Find(const std::vector<std::string>& lines, const std::string& text, size_t from = 0) {
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return lines.size();
    }
    static int Count(const std::vector<std::string>& lines, const std::string& text, size_t from, size_t to) {
        int n = 0;
        for (size_t i = from; i < to && i < lines.size(); ++i) n += lines[i].find(text) != std::string::npos;
        return n;
    }
    // The last note of the team before the line index.
    static TeamNote LastNote(const std::vector<std::string>& lines, int team, size_t before) {
        TeamNote note;
        for (size_t i = 0; i < before && i < lines.size(); ++i) {
            TeamNote n;
            if (ReadTeamNote(lines[i], team, n)) note = n;
        }
        return note;
    }
    // The client's last note of the teams' commands before the line index.
    static std::string LastCommands(const std::vector<std::string>& lines, size_t before) {
        std::string last;
        for (size_t i = 0; i < before && i < lines.size(); ++i)
            if (lines[i].rfind("AI team commands on the client: ", 0) == 0) last = lines[i];
        return last;
    }

    fs::path folder;
};

// At 25 frames a second: the stack has 20 s, the fall-in 12 s, the red stack
// 14 s, then three forged orders.
constexpr const char* kOrders = "540:FallIn:1:1::,840:Stack:1:0:office:office_door,"
                                "1200:200:1:1:office:office_door,1210:Stack:1:1:office_door:office_door,"
                                "1220:Stack:1:1:office:office_door:nan";

TEST_F(OrdersEndToEnd, TheOfficersStackFallInAndSplitAsOrdered) {
    const std::vector<std::string> lines = RunDemo(1300, kOrders);
    ASSERT_LT(Find(lines, "AI Entity created."), lines.size());
    const size_t fallIn = Find(lines, "Headless order 19 ");
    const size_t redStack = Find(lines, "Headless order 28 (red 1, blue 0)");
    const size_t forged = Find(lines, "Headless order 200 ");
    ASSERT_LT(fallIn, redStack);
    ASSERT_LT(redStack, forged);
    ASSERT_LT(forged, lines.size());

    // By themselves, at the office door.
    const std::string start = LastCommands(lines, fallIn);
    EXPECT_NE(start.find(" Element 28 "), std::string::npos) << start;
    EXPECT_NE(start.find("Element's last door 'office_door'"), std::string::npos) << start;
    EXPECT_EQ(Count(lines, ".STK_INT_DONE.", 0, fallIn), 1);
    const TeamNote stacked = LastNote(lines, 2, fallIn);
    ASSERT_EQ(stacked.at.size(), 4u);
    for (size_t i = 0; i < stacked.at.size(); ++i) {
        EXPECT_LE(Flat(stacked.at[i], stacked.place[i]), 24.0f) << "officer " << stacked.officer[i];
        for (size_t j = 0; j < i; ++j)
            EXPECT_GT(Flat(stacked.place[i], stacked.place[j]), 1.0f) << "places " << i << " and " << j;
    }

    // Falling in on the player.
    EXPECT_NE(LastCommands(lines, redStack).find("Red 19 Blue 19 Element 19 "), std::string::npos)
        << LastCommands(lines, redStack);
    EXPECT_EQ(Count(lines, ".FALL_IN_REPLY.", fallIn, redStack), 1);
    const TeamNote following = LastNote(lines, 2, redStack);
    ASSERT_EQ(following.at.size(), 4u);
    for (size_t i = 0; i < following.at.size(); ++i)
        EXPECT_LE(Flat(following.at[i], following.leader), 324.0f) << "officer " << following.officer[i];

    // Red stacks again while Blue keeps following.
    const std::string split = LastCommands(lines, forged);
    EXPECT_NE(split.find("Red 28 Blue 19 Element 1 "), std::string::npos) << split;
    const TeamNote red = LastNote(lines, 0, forged);
    ASSERT_EQ(red.at.size(), 2u);
    for (size_t i = 0; i < red.at.size(); ++i)
        EXPECT_LE(Flat(red.at[i], red.place[i]), 24.0f) << "officer " << red.officer[i];
    EXPECT_EQ(LastNote(lines, 1, forged).action, 4) << "Blue follows";

    // Forged orders: one line each, and the teams' commands stay as they were.
    EXPECT_EQ(Count(lines, "Order 200 dropped: no such command", forged, lines.size()), 1);
    EXPECT_EQ(Count(lines, "Order 28 dropped: the target names no room", forged, lines.size()), 1);
    EXPECT_EQ(Count(lines, "Order 28 dropped: bad point", forged, lines.size()), 1);
    EXPECT_EQ(LastCommands(lines, lines.size()), split);
}

TEST_F(OrdersEndToEnd, AScriptThatDoesNotReadGivesNoOrders) {
    const std::vector<std::string> lines = RunDemo(40, "40:Jump:1:1::");
    EXPECT_EQ(Find(lines, "Headless order "), lines.size());
    EXPECT_NE(ReadAll(folder / "out.txt").find("VESK_HEADLESS_ORDERS: 'Jump' is no command"), std::string::npos)
        << ReadAll(folder / "out.txt");
}

} // namespace
