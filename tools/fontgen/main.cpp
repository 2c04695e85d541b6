// fontgen: renders a font sprite for the game's text layout from a TrueType
// font. The sprite is a 24-bit BMP on the colour key (248, 0, 248):
//   column 0 holds one marker at the baseline row; its red gives the line spacing,
//   row 0 from column 2 holds a marker at the left edge of each glyph cell, codes
//   32..255 of code page 1252 in order, and one more marker that closes the last cell.
// Usage: fontgen [--outline] [--cursor-at] font.ttf pixel-size out.bmp [red green blue] [line-spacing-red]
//   --outline rings every glyph with a dark pixel, so the text reads on any wall;
//   --cursor-at draws "@" as a block cursor, for text that types itself out.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kKey[3] = {248, 0, 248};
// Neutral marker values, multiples of 8 so a 16-bit screen keeps them exact.
constexpr uint8_t kNeutralAdjust = 128; // left and right adjustment 0
constexpr uint8_t kNeutralSpacing = 112;

// Code page 1252's 0x80..0x9F; 0 where the code page has no character.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0};

uint32_t Unicode(int code) {
    if (code >= 0x80 && code < 0xA0) return kCp1252High[code - 0x80];
    return static_cast<uint32_t>(code);
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    }
};

void Put32(std::FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        std::fputc(static_cast<int>((v >> (8 * i)) & 0xFF), f);
}

bool WriteBmp(const Image& image, const char* path) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
    const uint32_t dataSize = rowBytes * static_cast<uint32_t>(image.height);
    Put32(f, 0x4D42, 2);
    Put32(f, 54 + dataSize, 4);
    Put32(f, 0, 4);
    Put32(f, 54, 4);
    Put32(f, 40, 4);
    Put32(f, static_cast<uint32_t>(image.width), 4);
    Put32(f, static_cast<uint32_t>(image.height), 4); // bottom-up
    Put32(f, 1, 2);
    Put32(f, 24, 2);
    for (int i = 0; i < 6; ++i)
        Put32(f, 0, 4);
    for (int y = image.height - 1; y >= 0; --y) {
        const uint8_t* row = &image.rgb[static_cast<size_t>(y) * image.width * 3];
        for (int x = 0; x < image.width; ++x) {
            std::fputc(row[x * 3 + 2], f);
            std::fputc(row[x * 3 + 1], f);
            std::fputc(row[x * 3 + 0], f);
        }
        for (uint32_t pad = static_cast<uint32_t>(image.width) * 3; pad < rowBytes; ++pad)
            std::fputc(0, f);
    }
    const bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

int Channel(const char* text) {
    const int v = std::atoi(text);
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

} // namespace

int main(int argc, char** argv) {
    bool outline = false, cursorAt = false;
    while (argc > 1 && argv[1][0] == '-' && argv[1][1] == '-') {
        const std::string flag = argv[1];
        if (flag == "--outline")
            outline = true;
        else if (flag == "--cursor-at")
            cursorAt = true;
        else
            break;
        ++argv, --argc;
    }
    if (argc != 4 && argc != 7 && argc != 8) {
        std::fprintf(stderr, "usage: fontgen [--outline] [--cursor-at] font.ttf pixel-size out.bmp [red green blue] "
                             "[line-spacing-red]\n");
        return 2;
    }
    const int pixelSize = std::atoi(argv[2]);
    if (pixelSize < 4 || pixelSize > 200) {
        std::fprintf(stderr, "fontgen: pixel size %s is out of range 4..200\n", argv[2]);
        return 2;
    }
    uint8_t colour[3] = {255, 255, 255};
    if (argc >= 7)
        for (int i = 0; i < 3; ++i)
            colour[i] = static_cast<uint8_t>(Channel(argv[4 + i]));
    const uint8_t spacingRed = argc == 8 ? static_cast<uint8_t>(Channel(argv[7])) : kNeutralSpacing;

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        std::fprintf(stderr, "fontgen: cannot open %s\n", argv[1]);
        return 1;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    const int ascent = static_cast<int>((face->size->metrics.ascender + 63) / 64);
    const int descent = static_cast<int>((-face->size->metrics.descender + 63) / 64);

    struct Glyph {
        int advance = 1;
        int left = 0, top = 0, width = 0, rows = 0;
        std::vector<uint8_t> coverage;
    };
    std::vector<Glyph> glyphs(224);
    int totalWidth = 2;
    for (int code = 32; code < 256; ++code) {
        Glyph& g = glyphs[code - 32];
        const uint32_t u = Unicode(code);
        const FT_UInt index = u ? FT_Get_Char_Index(face, u) : 0;
        // A code the font or the code page lacks keeps a narrow empty cell, so the cells stay in order.
        if (index && !FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) {
            const FT_GlyphSlot slot = face->glyph;
            g.advance = static_cast<int>((slot->advance.x + 32) / 64);
            if (g.advance < 1) g.advance = 1;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(slot->bitmap.width);
            g.rows = static_cast<int>(slot->bitmap.rows);
            g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
            for (int y = 0; y < g.rows; ++y)
                for (int x = 0; x < g.width; ++x)
                    g.coverage[static_cast<size_t>(y) * g.width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        }
        if (cursorAt && code == '@') {
            // A solid block the height of a capital, one space wide.
            const int height = ascent * 3 / 4, width = pixelSize / 2;
            g.advance = width + 2;
            g.left = 1;
            g.top = height;
            g.width = width;
            g.rows = height;
            g.coverage.assign(static_cast<size_t>(width) * height, 255);
        }
        totalWidth += g.advance;
    }

    Image image;
    image.width = totalWidth + 1; // the closing marker
    // Row 0 holds the markers; glyph rows 1..ascent stand above the baseline row ascent + 1.
    const int baseline = ascent + 1;
    image.height = baseline + descent;
    image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.Put(x, y, kKey[0], kKey[1], kKey[2]);
    image.Put(0, baseline, spacingRed, 0, 0);

    int cellX = 2;
    for (const Glyph& g : glyphs) {
        image.Put(cellX, 0, kNeutralAdjust, kNeutralAdjust, 0);
        auto inCell = [&](int px, int py) { return px >= cellX && px < cellX + g.advance && py >= 1 && py < image.height; };
        auto solid = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < g.width && y < g.rows && g.coverage[static_cast<size_t>(y) * g.width + x] >= 64;
        };
        // The ring first: key pixels next to the glyph turn near-black, the glyph is drawn over them.
        if (outline)
            for (int y = -1; y <= g.rows; ++y)
                for (int x = -1; x <= g.width; ++x) {
                    const int px = cellX + g.left + x, py = baseline - g.top + y;
                    if (solid(x, y) || !inCell(px, py)) continue;
                    bool near = false;
                    for (int dy = -1; dy <= 1 && !near; ++dy)
                        for (int dx = -1; dx <= 1 && !near; ++dx)
                            near = solid(x + dx, y + dy);
                    if (near) image.Put(px, py, 16, 16, 24);
                }
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int px = cellX + g.left + x, py = baseline - g.top + y;
                const int c = g.coverage[static_cast<size_t>(y) * g.width + x];
                // Faint edge pixels become key; the rest shade the colour over black.
                if (c < 64 || !inCell(px, py)) continue;
                image.Put(px, py, static_cast<uint8_t>(colour[0] * c / 255), static_cast<uint8_t>(colour[1] * c / 255),
                          static_cast<uint8_t>(colour[2] * c / 255));
            }
        cellX += g.advance;
    }
    image.Put(cellX, 0, kNeutralAdjust, kNeutralAdjust, 0);

    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!WriteBmp(image, argv[3])) {
        std::fprintf(stderr, "fontgen: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
