// The console's screenshot in the real program, headless: the console opened by a
// bound key, "screenshot" typed and entered; the picture is the game's frame, the
// room drawn over the whole screen where the open console had narrowed the view.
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

uint32_t Little32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (size_t i = 4; i-- > 0;)
        v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

TEST(ConsoleScreenshotEndToEnd, TypedScreenshotWritesTheFrameOfTheGame) {
    const fs::path folder = fs::temp_directory_path() / ("vesk-console-shot-" + std::to_string(std::random_device{}()));
    fs::create_directories(folder / "over");
    std::ofstream(folder / "vesk.ini") << "[VESK]\nPaths=" << (folder / "over").string() << ";" << VESK_DATA_DIR
                                       << "\n";
    std::ofstream(folder / "VESK.cfg") << "res=800 600\n";
    std::ofstream(folder / "over" / "open.con") << "pinecrestway\nmapkey +UP \"showconsole;\";\n";
    const fs::path log = folder / "debug.txt";
    const std::string keys = "5:space,150:hold shift,150:up,151:release shift,153:type screenshot,154:enter";
    const std::string command = "cd '" + folder.string() +
                                "' && VESK_PLATFORM=headless VESK_HEADLESS_FRAMES=160 VESK_HEADLESS_KEYS='" + keys +
                                "' VESK_DEBUG_LOG='" + log.string() + "' timeout 300 '" + VESK_BINARY +
                                "' -nointro -console -noai -script open.con -map demo > '" +
                                (folder / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(folder / "out.txt");
    const std::string debug = ReadAll(log);
    EXPECT_NE(debug.find("Saved screenshot vesk0000.bmp."), std::string::npos) << debug;
    const std::string bmp = ReadAll(folder / "vesk0000.bmp");
    ASSERT_GT(bmp.size(), 54u) << debug;
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24);
    ASSERT_EQ(Little32(bmp, 18), 800u);
    ASSERT_EQ(Little32(bmp, 22), 600u);
    ASSERT_EQ(bmp.size(), 54u + 800u * 3u * 600u);
    // Rows are stored bottom up: the first 150 are the screen's lowest, where the console was.
    size_t dark = 0, samples = 0;
    for (size_t y = 0; y < 150; y += 3)
        for (size_t x = 0; x < 800; x += 4, ++samples) {
            const size_t at = 54 + y * 800 * 3 + x * 3;
            const auto channel = [&](size_t i) { return static_cast<uint8_t>(bmp[at + i]); };
            dark += channel(0) < 16 && channel(1) < 16 && channel(2) < 16;
        }
    EXPECT_LT(dark, samples / 4) << dark << " of " << samples << " samples black";
    fs::remove_all(folder);
}

} // namespace
