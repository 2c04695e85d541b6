/*
 * Reads a text list of sprites and draws each one as RGB pixels. ParseSpriteSheet turns each
 * non-blank line into a SpriteSpec, with sizes and colours already range-checked. SpritePixels
 * takes one such spec, lays its frames side by side on a Canvas, draws the shape for its kind and
 * then the label on top. The drawing code relies on the parser's ranges; a spec built by hand must
 * keep to them.
 */
#include "tools/texgen/SpriteSheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace texgen {
namespace {

// Painted wherever a button, arrow or noise sprite has no shape of its own.
constexpr uint8_t kKey[3] = {248, 0, 248};

// Takes a decimal number only if the whole word is used up and in range. The nine-character limit
// keeps the value within a 32-bit long, so strtol cannot overflow. value may be changed even when
// the result is false.
bool Whole(const std::string& word, long low, long high, long& value) {
    if (word.empty() || word.size() > 9) return false;
    char* end = nullptr;
    value = std::strtol(word.c_str(), &end, 10);
    return *end == '\0' && value >= low && value <= high;
}

// Needs three words from at onwards. On failure out may be partly filled, so callers must drop it.
bool Colour(const std::vector<std::string>& w, size_t at, uint8_t (&out)[3]) {
    for (int i = 0; i < 3; ++i) {
        long v = 0;
        if (at + i >= w.size() || !Whole(w[at + i], 0, 255, v)) return false;
        out[i] = static_cast<uint8_t>(v);
    }
    return true;
}

struct Canvas {
    int width, height;
    std::vector<uint8_t> rgb;
    // Clips to the canvas, so callers may draw past its edges. Pixels are three bytes each in rows
    // from the top: with width 10, (3, 2) starts at byte (2 * 10 + 3) * 3 = 69.
    void Put(int x, int y, const uint8_t* c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = c[0], p[1] = c[1], p[2] = c[2];
    }
    // x1 and y1 are exclusive, and a range that is empty or reversed draws nothing.
    void Fill(int x0, int y0, int x1, int y1, const uint8_t* c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Put(x, y, c);
    }
};

// Integer blend: 100 and 200 at 1 of 4 give (300 + 200) / 4 = 125. num must lie between 0 and den,
// or the result may not fit a byte.
uint8_t Mix(uint8_t a, uint8_t b, int num, int den) {
    return static_cast<uint8_t>((a * (den - num) + b * num) / std::max(den, 1));
}

// Labels are white, thresholded so the colour key never bleeds into them.
void DrawLabel(Canvas& canvas, int x0, int width, int height, const std::string& label, int size,
               const std::string& fontFile) {
    // Labels are optional: with no text, no font file or a font that fails to load, the sprite
    // simply stays unlabelled and no error is reported.
    if (label.empty() || fontFile.empty()) return;
    FT_Library library;
    if (FT_Init_FreeType(&library)) return;
    FT_Face face;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) == 0) {
        FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
        int textWidth = 0;
        // A first pass adds up the advances so the text can be centred. They are in 1/64 pixel,
        // hence the shift by 6. Bytes are read as unsigned and used singly as character codes, so
        // a multi-byte UTF-8 character counts as several.
        for (unsigned char c : label)
            if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) textWidth += static_cast<int>(face->glyph->advance.x >> 6);
        int penX = x0 + (width - textWidth) / 2;
        // Puts the baseline a little below the middle: height 32 and size 12 give 22 - 2 = 20.
        const int baseline = (height + size) / 2 - size / 6;
        const uint8_t white[3] = {248, 248, 248};
        for (unsigned char c : label) {
            if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
            const FT_Bitmap& b = face->glyph->bitmap;
            for (unsigned row = 0; row < b.rows; ++row)
                for (unsigned col = 0; col < b.width; ++col) {
                    // The mono bitmap holds eight pixels per byte, leftmost in the highest bit,
                    // and rows are pitch bytes apart. Column 10 is in byte 1 under mask 0x20.
                    const uint8_t bits = b.buffer[row * static_cast<unsigned>(b.pitch) + col / 8];
                    if (bits & (0x80 >> (col % 8)))
                        canvas.Put(penX + face->glyph->bitmap_left + static_cast<int>(col),
                                   baseline - face->glyph->bitmap_top + static_cast<int>(row), white);
                }
            penX += static_cast<int>(face->glyph->advance.x >> 6);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

// A frame of a button: a framed box shaded from the top, by state.
void ButtonFrame(Canvas& c, int x0, int w, int h, int frame, const SpriteSpec& s) {
    uint8_t fill[3], edge[3];
    for (int i = 0; i < 3; ++i) {
        // Added as int and capped before narrowing; 230 + 48 would otherwise wrap to 22.
        const uint8_t lighter = static_cast<uint8_t>(std::min(255, s.base[i] + 48));
        const uint8_t darker = static_cast<uint8_t>(s.base[i] / 2);
        // The first four frames have fixed colours. Later ones alternate: frame 4 takes the second
        // colour, frame 5 the lighter one.
        fill[i] = frame == 0   ? s.base[i]
                  : frame == 1 ? lighter
                  : frame == 2 ? s.second[i]
                  : frame == 3 ? darker
                               : (frame % 2 ? lighter : s.second[i]);
        edge[i] = s.second[i];
    }
    c.Fill(x0, 0, x0 + w, h, kKey);
    // Fades from the fill colour towards half of it: fill 200 in a 20-pixel box is 150 at row 10.
    for (int y = 2; y < h - 2; ++y) {
        uint8_t row[3];
        for (int i = 0; i < 3; ++i)
            row[i] = Mix(fill[i], static_cast<uint8_t>(fill[i] / 2), y, h);
        c.Fill(x0 + 2, y, x0 + w - 2, y + 1, row);
    }
    // The four edge bars stop two pixels short of the corners, which keep the key colour and make
    // the box look rounded.
    c.Fill(x0 + 2, 0, x0 + w - 2, 2, edge);
    c.Fill(x0 + 2, h - 2, x0 + w - 2, h, edge);
    c.Fill(x0, 2, x0 + 2, h - 2, edge);
    c.Fill(x0 + w - 2, 2, x0 + w, h - 2, edge);
}

void ArrowFrame(Canvas& c, int x0, int size, int frame, const SpriteSpec& s) {
    c.Fill(x0, 0, x0 + size, size, kKey);
    uint8_t colour[3];
    for (int i = 0; i < 3; ++i)
        colour[i] = frame == 1   ? static_cast<uint8_t>(std::min(255, s.base[i] + 64))
                    : frame == 2 ? static_cast<uint8_t>(s.base[i] / 2)
                                 : s.base[i];
    for (int y = 2; y < size - 2; ++y) {
        // t counts rows from the tip, at the top for up and at the bottom for down.
        const int t = s.up ? y - 2 : size - 3 - y;
        // Works out as t / 2, so the arrow widens by two pixels every second row. At size 16, t
        // runs from 0 to 11 and the row width from 2 to 12, which leaves a margin of two pixels.
        const int half = t * (size - 4) / std::max(1, 2 * (size - 4));
        c.Fill(x0 + size / 2 - half - 1, y, x0 + size / 2 + half + 1, y + 1, colour);
    }
}

// A label of words split by "|" gives one part to each frame in turn (a strip of states with
// their own names); a frame past the last part has none.
std::string FrameLabel(const std::string& label, int frame) {
    // Without a bar each frame shows the same label.
    if (label.find('|') == std::string::npos) return label;
    size_t start = 0;
    // Skips one bar per frame. "On | Off" gives "On" for frame 0, "Off" for frame 1 and nothing
    // for frame 2.
    for (int i = 0; i < frame; ++i) {
        start = label.find('|', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    const size_t end = label.find('|', start);
    std::string part = label.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Spaces around the bars are dropped so that they do not shift the centring.
    while (!part.empty() && part.front() == ' ')
        part.erase(0, 1);
    while (!part.empty() && part.back() == ' ')
        part.pop_back();
    return part;
}

} // namespace

// Stops at the first bad line with its file and number. Specs are appended to out, so those read
// before the error remain there.
bool ParseSpriteSheet(const std::string& text, const std::string& fileName, std::vector<SpriteSpec>& out,
                      std::string& error) {
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // A hash starts a comment anywhere in the line, so a label cannot contain one.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::vector<std::string> w;
        for (std::string word; in >> word;)
            w.push_back(word);
        if (w.empty()) continue;
        const std::string where = fileName + "(" + std::to_string(number) + "): ";
        SpriteSpec s;
        // Refuses separators, colons and a leading dot, so a name cannot carry a path. The word
        // count is tested first because w[1] is read next.
        if (w.size() < 2 || w[1].find_first_of("/\\:") != std::string::npos || w[1][0] == '.') {
            error = where + "expected a kind and a plain file name";
            return false;
        }
        s.name = w[1];
        long a = 0, b = 0, f = 1;
        // Index of the first word after the fixed fields, where a label may begin; it stays 0 for
        // arrow and noise, which take none.
        size_t next = 0;
        // The count check must stay ahead of the indexed reads. In "panel p 64 32 0 0 80 0 0 20 12
        // Start game", the colours are words 4 to 6 and 7 to 9, 12 is the label size and the rest
        // is the label.
        if (w[0] == "panel" && w.size() >= 10 && Whole(w[2], 1, 4096, a) && Whole(w[3], 1, 4096, b) &&
            Colour(w, 4, s.base) && Colour(w, 7, s.second)) {
            s.kind = SpriteKind::Panel;
            next = 10;
        } else if (w[0] == "strip" && w.size() >= 11 && Whole(w[2], 1, 4096, a) && Whole(w[3], 1, 4096, b) &&
                   Whole(w[4], 1, 64, f) && Colour(w, 5, s.base) && Colour(w, 8, s.second)) {
            s.kind = SpriteKind::Strip;
            next = 11;
        } else if (w[0] == "arrow" && w.size() == 7 && Whole(w[2], 4, 256, a) && (w[3] == "up" || w[3] == "down") &&
                   Colour(w, 4, s.base)) {
            s.kind = SpriteKind::Arrow;
            s.up = w[3] == "up";
            // Arrows are square and have three frames, matching the states ArrowFrame colours.
            b = a;
            f = 3;
        } else if (w[0] == "noise" && w.size() == 5 && Whole(w[2], 1, 4096, a) && Whole(w[3], 1, 4096, b) &&
                   Whole(w[4], 1, 2147483647, f)) {
            s.kind = SpriteKind::Noise;
            // f only carried the seed through the number check, so it goes back to a single frame.
            s.seed = static_cast<uint32_t>(f);
            f = 1;
        } else {
            error = where + "expected panel, strip, arrow or noise with its sizes and colours";
            return false;
        }
        s.width = static_cast<int>(a);
        s.height = static_cast<int>(b);
        s.frames = static_cast<int>(f);
        if (next && next < w.size()) {
            long size = 0;
            if (!Whole(w[next], 6, 200, size)) {
                error = where + "a label starts with its size in pixels";
                return false;
            }
            s.labelSize = static_cast<int>(size);
            // Words are joined by one space, so runs of spaces in the source shrink to one.
            for (size_t i = next + 1; i < w.size(); ++i)
                s.label += (i > next + 1 ? " " : "") + w[i];
        }
        out.push_back(s);
    }
    return true;
}

std::vector<uint8_t> SpritePixels(const SpriteSpec& s, const std::string& fontFile) {
    Canvas c{s.width * s.frames, s.height,
             std::vector<uint8_t>(static_cast<size_t>(s.width) * s.frames * s.height * 3)};
    // Frame n covers x from n * width up to the next frame's start.
    for (int frame = 0; frame < s.frames; ++frame) {
        const int x0 = frame * s.width;
        switch (s.kind) {
        case SpriteKind::Panel:
            for (int y = 0; y < s.height; ++y) {
                uint8_t row[3];
                // The top row is exactly the base colour; the bottom row stops just short of the
                // second, since y never reaches the height.
                for (int i = 0; i < 3; ++i)
                    row[i] = Mix(s.base[i], s.second[i], y, s.height);
                c.Fill(x0, y, x0 + s.width, y + 1, row);
            }
            break;
        case SpriteKind::Strip:
            ButtonFrame(c, x0, s.width, s.height, frame, s);
            break;
        case SpriteKind::Arrow:
            ArrowFrame(c, x0, s.width, frame, s);
            break;
        case SpriteKind::Noise: {
            // A fixed generator per seed: the same file on every build.
            uint32_t state = s.seed;
            for (int y = 0; y < s.height; ++y)
                for (int x = 0; x < s.width; ++x) {
                    // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on each
                    // platform. From seed 1 the first state is 1103527590: its upper half, 16838,
                    // gives grey 40 + 38 = 78, but bit 8 is 0, so that pixel gets the key colour.
                    state = state * 1103515245u + 12345u;
                    const uint8_t v = static_cast<uint8_t>(40 + (state >> 16) % 200);
                    const uint8_t grey[3] = {v, v, v};
                    c.Put(x0 + x, y, (state >> 8) & 1 ? grey : kKey);
                }
            break;
        }
        }
        // Must follow the shape, which would otherwise paint over the text.
        DrawLabel(c, x0, s.width, s.height, FrameLabel(s.label, frame), s.labelSize, fontFile);
    }
    return c.rgb;
}

} // namespace texgen
