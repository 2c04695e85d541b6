// The cell map tool on the build's content, each run over a data folder of its
// own (links to the build's files), so that the build's cell map stays as it is.
#include <gtest/gtest.h>
#include <sys/wait.h>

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

TEST_F(CcmBuild, BadCommandLinesAreRefused) {
    const struct {
        std::string arguments;
        int exitCode;
        const char* text;
    } cases[] = {
        {"", 2, "usage: ccmbuild DATA_DIR MAP [-check]"},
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
