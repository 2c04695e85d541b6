// The cell map tool on the build's content, each run over a data folder of its
// own (links to the build's files), so that the build's cell map stays as it is.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct ToolRun {
    int exitCode = -1;
    std::string out, err;
};

class CcmBuild : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("ccmbuild-test-" + std::to_string(std::random_device{}()));
        data = root / "data";
        fs::create_directories(data);
        for (const fs::directory_entry& e : fs::directory_iterator(VESK_DATA_DIR)) {
            const std::string name = e.path().filename().string();
            if (name == "demo.ccm" || name == "AIDebug.txt") continue;
            fs::create_symlink(e.path(), data / name);
        }
    }
    void TearDown() override { fs::remove_all(root); }

    ToolRun Run(const std::string& arguments) {
        const std::string command = "timeout 120 '" + std::string(CCMBUILD_BINARY) + "' " + arguments + " > '" +
                                    (root / "out.txt").string() + "' 2> '" + (root / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        ToolRun run;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadAll(root / "out.txt");
        run.err = ReadAll(root / "err.txt");
        return run;
    }
    // The demo building with the extra lines, compiled in place of the build's.
    void CompileDemoWith(const std::string& extra) {
        std::ofstream(root / "demo.bld") << ReadAll(DEMO_SOURCE) << extra;
        fs::remove(data / "demo.scn");
        const std::string command = "'" + std::string(SCENEC_BINARY) + "' '" + (root / "demo.bld").string() + "' '" +
                                    (data / "demo.scn").string() + "' > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    fs::path root, data;
};

TEST_F(CcmBuild, TheDemoBuildsItsThreeCellsAndPassesTheChecks) {
    const ToolRun run = Run("'" + data.string() + "' demo -check");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("demo.ccm: 3 AI cells"), std::string::npos) << run.out;
    // Only the summary: the checks printed nothing.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    // The same content gives the same file as the build's.
    const std::string built = ReadAll(data / "demo.ccm");
    ASSERT_FALSE(built.empty());
    EXPECT_TRUE(built == ReadAll(fs::path(VESK_DATA_DIR) / "demo.ccm"));
    EXPECT_NE(ReadAll(data / "AIDebug.txt").find("CELL 0 - lobby"), std::string::npos);
}

TEST_F(CcmBuild, ANodeOutsideEveryRoomFailsTheCheck) {
    CompileDemoWith("\nentity\n    key classname waypointnode\n    key TargetName lost\n"
                    "    key Origin \"-300 16 -300\"\nend\n");
    const ToolRun checked = Run("'" + data.string() + "' demo -check");
    EXPECT_EQ(checked.exitCode, 1) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("is not in valid cell"), std::string::npos) << checked.out;
    // Without the checks the file is still made: the text is only reported.
    const ToolRun built = Run("'" + data.string() + "' demo");
    EXPECT_EQ(built.exitCode, 0) << built.out << built.err;
    EXPECT_TRUE(fs::exists(data / "demo.ccm"));
}

struct Waypoint {
    float x, y, z;
    unsigned cell;
    bool node;
};

// The waypoints the tool printed after the "route" line that starts with `head`.
std::vector<Waypoint> RouteWaypoints(const std::string& out, const std::string& head) {
    std::vector<Waypoint> points;
    std::istringstream lines(out);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line.rfind("route ", 0) == 0) {
            inside = line.rfind(head, 0) == 0;
            continue;
        }
        if (!inside || line.rfind("waypoint ", 0) != 0) continue;
        Waypoint w{};
        std::istringstream fields(line.substr(9));
        std::string word;
        fields >> w.x >> w.y >> w.z >> word >> w.cell;
        w.node = line.find(" node") != std::string::npos;
        points.push_back(w);
    }
    return points;
}

// The index of the first node waypoint within 16 units of (x, z), or -1.
int NodeNear(const std::vector<Waypoint>& points, float x, float z) {
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].node && std::hypot(points[i].x - x, points[i].z - z) < 16) return int(i);
    return -1;
}

TEST_F(CcmBuild, RoutesBetweenLobbyAndStoreRoomPassBothDoorwaysInOrder) {
    const ToolRun run = Run("'" + data.string() + "' demo -route 200,16,200 520,16,400 -route 520,16,400 200,16,200");
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::vector<Waypoint> there = RouteWaypoints(run.out, "route 200,16,200 to 520,16,400: found");
    const std::vector<Waypoint> back = RouteWaypoints(run.out, "route 520,16,400 to 200,16,200: found");
    ASSERT_FALSE(there.empty()) << run.out;
    ASSERT_FALSE(back.empty()) << run.out;
    // The passage pairs of the two doorways: lobby_door, office_door_in, office_arch, store_arch_in.
    const float passages[4][2] = {{372, 128}, {412, 128}, {480, 244}, {480, 284}};
    int last = -1;
    for (const auto& p : passages) {
        const int at = NodeNear(there, p[0], p[1]);
        EXPECT_GT(at, last) << "node near " << p[0] << "," << p[1] << "\n" << run.out;
        last = at;
    }
    last = -1;
    for (int k = 3; k >= 0; --k) {
        const int at = NodeNear(back, passages[k][0], passages[k][1]);
        EXPECT_GT(at, last) << "back, node near " << passages[k][0] << "," << passages[k][1] << "\n" << run.out;
        last = at;
    }
    // Every waypoint lies in one of the three rooms, or is a node of a link between them.
    for (const std::vector<Waypoint>* route : {&there, &back})
        for (const Waypoint& w : *route)
            EXPECT_TRUE(w.cell < 3 || w.node) << w.x << "," << w.y << "," << w.z << " cell " << w.cell;
    // The ends are in the lobby and the store room.
    EXPECT_EQ(there.front().cell, 0u);
    EXPECT_EQ(there.back().cell, 2u);
    EXPECT_EQ(back.front().cell, 2u);
    EXPECT_EQ(back.back().cell, 0u);
}

TEST_F(CcmBuild, BadCommandLinesAreRefused) {
    const struct {
        std::string arguments;
        int exitCode;
        const char* text;
    } cases[] = {
        {"", 2, "usage: ccmbuild DATA_DIR MAP [-check]"},
        {"'" + data.string() + "' demo -route 1,2,3", 2, "usage"},
        {"'" + data.string() + "' demo -route 1,2 4,5,6", 2, "-route takes two points X,Y,Z"},
        {"'" + data.string() + "' demo -route 1,2,3 4,5,nan", 2, "-route takes two points X,Y,Z"},
        {"'" + data.string() + "' demo -fast", 2, "usage"},
        {"'" + data.string() + "' ../demo", 2, "is not a map name"},
        {"'" + (root / "none").string() + "' demo", 2, "is not a folder"},
        {"'" + data.string() + "' nosuchmap", 1, "has no nosuchmap.scn"},
    };
    for (const auto& c : cases) {
        const ToolRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments;
        EXPECT_NE(run.err.find(c.text), std::string::npos) << c.arguments << ": " << run.err;
    }
    EXPECT_FALSE(fs::exists(data / "demo.ccm"));
}

} // namespace
