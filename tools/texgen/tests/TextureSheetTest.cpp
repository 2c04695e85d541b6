// The texture sheet: what a line must hold, and textures that read back as BMP files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/2d/BmpFile.h"
#include "tools/texgen/SpriteSheet.h"
#include "tools/texgen/TextureSheet.h"

namespace {

TEST(TextureSheet, ReadsEveryLineWithCommentsAndBlankLines) {
    std::vector<texgen::TextureSpec> sheet;
    std::string error;
    // Holds a line that is only a comment, an empty line, and a comment behind a texture. The
    // carriage return comes after the '#', so it goes with the comment.
    ASSERT_TRUE(texgen::ParseSheet("# textures\n\nwall speckle 64 1 2 3 4 5 6  # cream\r\nfloor checker 8 0 0 0 "
                                   "255 255 255\n",
                                   "sheet.txt", sheet, error))
        << error;
    ASSERT_EQ(sheet.size(), 2u);
    EXPECT_EQ(sheet[0].name, "wall");
    EXPECT_EQ(sheet[0].pattern, texgen::Pattern::Speckle);
    EXPECT_EQ(sheet[0].size, 64);
    // The values 3 and 4 are neighbours in the line: this pair shows that the first colour ends
    // and the second begins at the right word.
    EXPECT_EQ(sheet[0].base[2], 3);
    EXPECT_EQ(sheet[0].second[0], 4);
    EXPECT_EQ(sheet[1].pattern, texgen::Pattern::Checker);
    EXPECT_EQ(sheet[1].second[2], 255);
}

TEST(TextureSheet, RefusesABadLineNamingTheFileAndLine) {
    struct Case {
        const char* line;
        const char* error;
    };
    // Some cases reach the same message by different ways: "64x" has an empty height, "64x48" one
    // that is no power of two, "64x512" one too large. Among the colours, -1 is read as a number
    // and falls below the range, while 99999999999 is refused for its length before it is
    // converted.
    const Case cases[] = {
        {"wall speckle 64 1 2 3 4 5", "sheet.txt(2): expected: name pattern size"},
        {"wall stripes 64 1 2 3 4 5 6", "sheet.txt(2): unknown pattern stripes"},
        {"wall plain 48 1 2 3 4 5 6", "sheet.txt(2): size must be a power of two from 8 to 256"},
        {"wall plain 512 1 2 3 4 5 6", "sheet.txt(2): size must be a power of two"},
        {"wall plain 4 1 2 3 4 5 6", "sheet.txt(2): size must be a power of two"},
        {"wall plain 64x 1 2 3 4 5 6", "sheet.txt(2): size must be a power of two"},
        {"wall plain 64x48 1 2 3 4 5 6", "sheet.txt(2): size must be a power of two"},
        {"wall plain 64x512 1 2 3 4 5 6", "sheet.txt(2): size must be a power of two"},
        {"wall plain x32 1 2 3 4 5 6", "sheet.txt(2): size must be a power of two"},
        {"wall speckle 64x32 1 2 3 4 5 6", "sheet.txt(2): only a plain texture may be oblong"},
        {"wall plain 64 1 2 256 4 5 6", "sheet.txt(2): colour values run from 0 to 255"},
        {"wall plain 64 1 2 -1 4 5 6", "sheet.txt(2): colour values"},
        {"wall plain 64 1 2 99999999999 4 5 6", "sheet.txt(2): colour values"},
        {"ok plain 8 1 1 1 1 1 1", "sheet.txt(2): texture ok named twice"},
        {"../wall plain 8 1 1 1 1 1 1", "sheet.txt(2): texture name ../wall must be a plain file name"},
        {"/tmp/wall plain 8 1 1 1 1 1 1", "sheet.txt(2): texture name /tmp/wall must be"},
        {"walls\\wall plain 8 1 1 1 1 1 1", "sheet.txt(2): texture name walls\\wall must be"},
        {".hidden plain 8 1 1 1 1 1 1", "sheet.txt(2): texture name .hidden must be"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Made anew for each case; with a shared sheet the good line itself would be refused as
        // named twice.
        std::vector<texgen::TextureSpec> sheet;
        std::string error;
        // The bad line has no line end, so this also covers a last line that simply stops.
        EXPECT_FALSE(texgen::ParseSheet(std::string("ok plain 8 1 1 1 1 1 1\n") + c.line, "sheet.txt", sheet, error));
        // rfind from position 0 finds the text only at the very start, so a case may give just the
        // beginning of its message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

// Every pattern, written and read back by the engine's BMP reader, keeps its
// size, its texels and its top row at the top.
TEST(TextureSheet, TexturesReadBackThroughTheEnginesBmpReader) {
    // The patterns that reach the blend from a hash or a grid, with Plain beside them; Pointer,
    // Glow and Disc are not in this list.
    for (texgen::Pattern pattern : {texgen::Pattern::Plain, texgen::Pattern::Checker, texgen::Pattern::Speckle,
                                    texgen::Pattern::Panels, texgen::Pattern::Planks}) {
        SCOPED_TRACE(static_cast<int>(pattern));
        texgen::TextureSpec spec;
        // Filled by hand, without ParseSheet. The height stays 0, so the texture is square, and at
        // 16 a panel is 4 texels wide and a board 2.
        spec.pattern = pattern;
        spec.size = 16;
        spec.base[0] = 200, spec.base[1] = 100, spec.base[2] = 50;
        spec.second[0] = 10, spec.second[1] = 20, spec.second[2] = 30;
        const std::vector<uint8_t> rgb = texgen::Texels(spec);
        ASSERT_EQ(rgb.size(), 16u * 16u * 3u);
        const std::vector<uint8_t> bmp = texgen::EncodeBmp(rgb, 16, 16);
        BmpImage image;
        // The reader hands back null when it accepts the file and an error otherwise.
        ASSERT_EQ(ParseBmp(bmp.data(), bmp.size(), &image), nullptr);
        EXPECT_EQ(image.width, 16);
        EXPECT_EQ(image.height, 16);
        EXPECT_EQ(image.bitCount, 24);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t* p = &rgb[(y * 16 + x) * 3];
                // Red sits in the lowest byte: 200, 100, 50 becomes 0x3264C8. A mix-up of the
                // colour order or of the rows in EncodeBmp would show here, except in a pattern
                // that looks the same either way up.
                ASSERT_EQ(image.Pixel(x, y), static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16)) << x << "," << y;
            }
        // Each texel lies between the two colours.
        for (size_t i = 0; i < rgb.size(); ++i) {
            // Ordered by min and max because here the first colour is the brighter one in each
            // channel.
            const uint8_t a = spec.base[i % 3], b = spec.second[i % 3];
            EXPECT_LE(rgb[i], std::max(a, b));
            EXPECT_GE(rgb[i], std::min(a, b));
        }
    }
}

// A plain texture may be oblong, wider or taller; it reads back at its own size.
TEST(TextureSheet, APlainTextureMayBeOblong) {
    std::vector<texgen::TextureSpec> sheet;
    std::string error;
    // One wide and one tall texture, so that a swap of width and height cannot pass unseen.
    ASSERT_TRUE(texgen::ParseSheet("wide plain 128x32 1 2 3 1 2 3\ntall plain 8x64 4 5 6 4 5 6\n", "s.txt", sheet, error))
        << error;
    ASSERT_EQ(sheet.size(), 2u);
    const int sizes[2][2] = {{128, 32}, {8, 64}};
    for (int i = 0; i < 2; ++i) {
        const texgen::TextureSpec& spec = sheet[static_cast<size_t>(i)];
        EXPECT_EQ(spec.size, sizes[i][0]);
        EXPECT_EQ(texgen::Height(spec), sizes[i][1]);
        const std::vector<uint8_t> rgb = texgen::Texels(spec);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(sizes[i][0] * sizes[i][1] * 3));
        const std::vector<uint8_t> bmp = texgen::EncodeBmp(rgb, spec.size, texgen::Height(spec));
        BmpImage image;
        ASSERT_EQ(ParseBmp(bmp.data(), bmp.size(), &image), nullptr);
        EXPECT_EQ(image.width, sizes[i][0]);
        EXPECT_EQ(image.height, sizes[i][1]);
        // All texels share one colour, so this checks that the far corner exists and has the right
        // channel order, not the order of the rows.
        EXPECT_EQ(image.Pixel(sizes[i][0] - 1, sizes[i][1] - 1),
                  static_cast<uint32_t>(spec.base[0] | spec.base[1] << 8 | spec.base[2] << 16));
    }
}

// The mouse pointer: an outlined arrow from the top-left corner, the rest the colour key.
TEST(TextureSheet, ThePointerIsAnOutlinedArrowOnTheColourKey) {
    texgen::TextureSpec spec;
    spec.pattern = texgen::Pattern::Pointer;
    // At 32 one unit of the arrow's outline is exactly one pixel, so the positions below can be
    // read off its corner table.
    spec.size = 32;
    spec.base[0] = spec.base[1] = spec.base[2] = 240;
    spec.second[0] = spec.second[1] = spec.second[2] = 16;
    const std::vector<uint8_t> rgb = texgen::Texels(spec);
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[(y * 32 + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> key{248, 0, 248}, fill{240, 240, 240}, outline{16, 16, 16};
    // Column 0 is inside the arrow here and counts as edge because it touches the picture's
    // border.
    EXPECT_EQ(at(0, 2), outline) << "by the tip";
    // Its four neighbours are inside as well, which makes it filling and not outline.
    EXPECT_EQ(at(3, 12), fill);
    EXPECT_EQ(at(31, 0), key);
    EXPECT_EQ(at(0, 31), key);
    // The arrow reaches no further right than 16 units, so this point lies outside it.
    EXPECT_EQ(at(20, 20), key);
    int filled = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const auto c = at(x, y);
            EXPECT_TRUE(c == key || c == fill || c == outline) << x << "," << y;
            // The comparison adds 1 for a filled pixel and 0 for another.
            filled += c == fill;
        }
    // A lower bound, not an exact count: it fails if the outline swallows the filling.
    EXPECT_GT(filled, 60);
}

// A strip whose label is split by "|" names each frame on its own; a frame past the last
// part stays unlabelled. Label pixels are the only white ones.
TEST(SpriteSheet, ALabelSplitByBarsNamesEachFrameInTurn) {
    // Read from the machine that runs the test, so the font must be installed at this path.
    const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    std::vector<texgen::SpriteSpec> specs;
    std::string error;
    // Three frames of 60 by 30 with a label of 16 pixels. The label has two parts for three
    // frames, which leaves the last one without text.
    ASSERT_TRUE(texgen::ParseSpriteSheet("strip medals 60 30 3  40 40 40  90 90 90  16 I | WWW\n", "s.txt", specs,
                                         error))
        << error;
    ASSERT_EQ(specs.size(), 1u);
    const std::vector<uint8_t> rgb = texgen::SpritePixels(specs[0], font);
    int white[3] = {};
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 180; ++x) {
            const uint8_t* p = &rgb[(y * 180 + x) * 3];
            // The white count goes to the frame by column: x = 59 is still frame 0, x = 60 begins
            // frame 1. Neither panel colour comes near 248.
            if (p[0] == 248 && p[1] == 248 && p[2] == 248) ++white[x / 60];
        }
    EXPECT_GT(white[0], 0);
    EXPECT_GT(white[1], white[0]) << "three wide letters against one narrow one";
    EXPECT_EQ(white[2], 0);
}

} // namespace
