// The real program run headless on the build's content with scripted keys: what it drew (read
// back from its -shot PNG) and what it logged.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Pixels run left to right and top to bottom, three bytes each with no padding between rows, so
// row y starts at byte y * width * 3.
struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb; // rows packed
    // The colour comes back as 0xRRGGBB. In a picture 640 wide, Pixel(2, 1) reads the three bytes
    // from (640 + 2) * 3 = 1926. Nothing checks the range, so x and y must lie inside the picture.
    uint32_t Pixel(uint32_t x, uint32_t y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return p[0] << 16 | p[1] << 8 | p[2];
    }
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// PNG stores its numbers with the high byte first. The cast to uint8_t comes first because char
// may be signed, and a byte of 0x80 or more would then spread its sign over the upper bits. The
// caller makes sure that four bytes follow at.
uint32_t Big32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 | static_cast<uint8_t>(s[at + 3]);
}

// The program's shots: 8-bit RGB, one IDAT stream, rows without a filter. Anything else is refused.
bool DecodeShot(const std::string& png, Image& out, std::string& error) {
    static const std::string kSignature = "\x89PNG\r\n\x1a\n";
    // The comma expression stores the message and then yields false, so each refusal below is a
    // single return.
    if (png.compare(0, kSignature.size(), kSignature) != 0) return error = "not a PNG", false;
    std::string packed;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence 12 bytes
    // around the data. The checksum is not compared.
    for (size_t at = kSignature.size(); at + 12 <= png.size();) {
        const uint32_t length = Big32(png, at);
        // The loop condition guarantees at least 12 bytes after at, so the subtraction cannot
        // wrap, whereas adding a huge length to at + 12 could on a 32-bit size_t.
        if (length > png.size() - at - 12) return error = "chunk runs past the end", false;
        const std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            if (length != 13) return error = "bad IHDR", false;
            out.width = Big32(png, at + 8);
            out.height = Big32(png, at + 12);
            if (png[at + 16] != 8 || png[at + 17] != 2) return error = "not 8-bit RGB", false;
        } else if (type == "IDAT") {
            // The image data may be split over several IDAT chunks that form one zlib stream, so
            // they are joined before unpacking.
            packed += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    // A file without an IHDR ends here too when out arrives empty, its size still being 0. The
    // upper limit keeps a damaged header from asking for more than about 50 MB below.
    if (out.width == 0 || out.height == 0 || out.width > 4096 || out.height > 4096) return error = "bad size", false;
    // Each row is led by one byte naming its filter: 640 pixels take 1 + 1920 = 1921 bytes.
    const size_t row = 1 + static_cast<size_t>(out.width) * 3;
    std::vector<uint8_t> raw(row * out.height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // Data longer than the buffer makes uncompress fail; shorter data succeeds, and only the size
    // comparison catches it.
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size())
        return error = "bad image data", false;
    out.rgb.clear();
    for (uint32_t y = 0; y < out.height; ++y) {
        if (raw[y * row] != 0) return error = "a row with a filter", false;
        out.rgb.insert(out.rgb.end(), raw.begin() + static_cast<long>(y * row + 1),
                       raw.begin() + static_cast<long>((y + 1) * row));
    }
    return true;
}

struct ProgramRun {
    int exitCode = -1;
    std::vector<std::string> log;
    std::string png;
    Image shot;
    // The whole line must match, not a part of it.
    bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
};

// The bounds are inclusive and start inverted so that the first differing pixel sets all four.
// They mean nothing while pixels is 0.
struct Difference {
    size_t pixels = 0;
    uint32_t left = UINT32_MAX, right = 0, top = UINT32_MAX, bottom = 0;
};

Difference Compare(const Image& a, const Image& b) {
    Difference d;
    // Pictures of different sizes give 0 pixels, just as equal ones do; the tests demand a minimum
    // count, so they fail in that case.
    if (a.width != b.width || a.height != b.height) return d;
    // Below the caption, whose frame number always differs.
    for (uint32_t y = 40; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width; ++x) {
            if (a.Pixel(x, y) == b.Pixel(x, y)) continue;
            ++d.pixels;
            d.left = std::min(d.left, x), d.right = std::max(d.right, x);
            d.top = std::min(d.top, y), d.bottom = std::max(d.bottom, y);
        }
    return d;
}

// The tests share one folder and one table of finished runs, so a run that several of them look at
// is paid for once.
class EndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = fs::temp_directory_path() / ("vesk-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
    }
    static void TearDownTestSuite() {
        fs::remove_all(folder);
        runs.clear();
    }

    // The program with these arguments, once per name; its shot and log are read back.
    static const ProgramRun& Program(const std::string& name, const std::string& arguments) {
        // Only the name is looked up, not the arguments, so a name must always go with the same
        // arguments.
        auto found = runs.find(name);
        if (found != runs.end()) return found->second;
        // References into a std::map survive later insertions, which lets a test hold one run
        // while it starts another.
        ProgramRun& run = runs[name];
        const fs::path shot = folder / (name + ".png"), log = folder / (name + ".log");
        const fs::path code = folder / (name + ".rc");
        // The shell writes the program's exit code, so that a crash shows as a code too.
        const std::string command = "VESK_PLATFORM=headless '" + std::string(VESK_BINARY) + "' " + arguments +
                                    " -shot '" + shot.string() + "' -log '" + log.string() + "' > '" +
                                    (folder / (name + ".out")).string() + "' 2>&1; echo $? > '" + code.string() + "'";
        // The last shell command is the echo, so a failing program still gives 0 here; anything
        // else means the shell could not do its part.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        const std::string written = ReadAll(code);
        run.exitCode = written.empty() ? -1 : std::atoi(written.c_str());
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            run.log.push_back(line);
        run.png = ReadAll(shot);
        std::string error;
        if (!run.png.empty()) {
            // A run that ends before drawing leaves no picture, and some tests expect just that,
            // so only an existing one is decoded.
            EXPECT_TRUE(DecodeShot(run.png, run.shot, error)) << name << ": " << error;
        }
        return run;
    }
    static const ProgramRun& Start() { return Program("start", "-frames 1"); }
    // Four turns to the left before frames 2 to 5, then a frame more.
    static const ProgramRun& Turned(const std::string& name) {
        // The name is a parameter so that the same script can really run twice instead of coming
        // from the table.
        return Program(name, "-frames 6 -keys 2:left,3:left,4:left,5:left");
    }
    // Content without the figure's mesh.
    static const ProgramRun& WithoutFigure() {
        const fs::path content = folder / "content";
        if (!fs::exists(content)) {
            fs::copy(VESK_DATA_DIR, content, fs::copy_options::recursive);
            fs::remove(content / "figure.gsm");
        }
        return Program("nofigure", "-frames 1 -data '" + content.string() + "'");
    }
    static void ExpectCleanLog(const ProgramRun& run) {
        for (const std::string& line : run.log) {
            EXPECT_EQ(line.find("error"), std::string::npos) << line;
            EXPECT_EQ(line.find("message box"), std::string::npos) << line;
        }
    }

    static inline fs::path folder;
    static inline std::map<std::string, ProgramRun> runs;
};

TEST_F(EndToEnd, StartFrameShowsTheLitLobbyWithTheFigureStandingInIt) {
    const ProgramRun& start = Start();
    ASSERT_EQ(start.exitCode, 0);
    EXPECT_TRUE(start.Logged("scene demo loaded, lightmapped"));
    EXPECT_TRUE(start.Logged("figure standing at 250 0 90"));
    EXPECT_TRUE(start.Logged("closing after 1 frames"));
    ExpectCleanLog(start);
    ASSERT_EQ(start.shot.width, 640u);
    ASSERT_EQ(start.shot.height, 480u);

    // The same frame without the figure differs where the figure stands: a patch taller than wide.
    const ProgramRun& bare = WithoutFigure();
    ASSERT_EQ(bare.exitCode, 0);
    // This error is expected, so the bare run does not go through ExpectCleanLog.
    EXPECT_TRUE(bare.Logged("error: figure.gsm not found; the figure is not shown"));
    EXPECT_TRUE(bare.Logged("scene demo loaded, lightmapped"));
    const Difference figure = Compare(start.shot, bare.shot);
    EXPECT_GT(figure.pixels, 3000u);
    // A patch spanning 100 pixels across must span more than 200 down.
    EXPECT_GT(figure.bottom - figure.top, 2 * (figure.right - figure.left));
    // In front of the camera, below the ceiling and above the bottom edge of the view.
    EXPECT_GT(figure.top, 150u);
    EXPECT_LT(figure.left, 600u);
}

TEST_F(EndToEnd, ScriptedTurnsReachTheGameAndTurnTheView) {
    const ProgramRun& turned = Turned("turned");
    ASSERT_EQ(turned.exitCode, 0);
    // The key scripted for frame 2 is logged after frame 1, and so on up to the one for frame 5
    // after frame 4.
    for (int frame = 1; frame <= 4; ++frame)
        EXPECT_TRUE(turned.Logged("key 0x25 after frame " + std::to_string(frame))) << frame;
    EXPECT_TRUE(turned.Logged("closing after 6 frames"));
    ExpectCleanLog(turned);
    // Most of the picture has moved sideways.
    const Difference moved = Compare(Start().shot, turned.shot);
    EXPECT_GT(moved.pixels, turned.shot.width * turned.shot.height / 2);
}

TEST_F(EndToEnd, ScriptedRunDrawsTheSameFrameEveryTime) {
    // Taken from the table if the turning test has already run, otherwise run now, so the order of
    // the tests does not matter.
    const ProgramRun& first = Turned("turned");
    const ProgramRun& again = Turned("turned-again");
    ASSERT_EQ(again.exitCode, 0);
    ASSERT_FALSE(first.png.empty());
    // The files are compared byte for byte, caption included. EXPECT_TRUE keeps a failure from
    // printing the binary contents.
    EXPECT_TRUE(first.png == again.png);
}

TEST_F(EndToEnd, BadKeyScriptEndsTheProgramBeforeItStarts) {
    const ProgramRun& bad = Program("badscript", "-frames 3 -keys 2:sideways");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.png.empty());
    // The file holds both output streams, so equality also shows that the program printed nothing
    // else.
    EXPECT_EQ(ReadAll(folder / "badscript.out"), "vesk_engine_demo: key script item '2:sideways' names no known key\n");
}

// A mode the display does not offer leaves nothing to draw into: the text reaches the
// terminal and the exit code says it failed.
TEST_F(EndToEnd, AModeThatCannotBeSetEndsTheProgramWithItsTextAndExitCode1) {
    const ProgramRun& run = Program("nomode", "-frames 3 -screensize 1000 700");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.png.empty());
    // Searched for rather than compared whole, so other output may surround the text.
    EXPECT_NE(ReadAll(folder / "nomode.out").find("Unable to set 3D video mode (1000x700)\n"), std::string::npos);
}

} // namespace
