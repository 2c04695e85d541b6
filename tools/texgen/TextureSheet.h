#pragma once
// Flat-shaded wall, floor and ceiling textures made from a few words each, so
// the demo content carries no image files: one line per texture names its
// pattern, its size and two colours, and the tool writes a 24-bit BMP for it.
#include <cstdint>
#include <string>
#include <vector>

namespace texgen {

// Pointer: a mouse pointer (arrow at the top-left corner) in the first colour
// with an outline in the second, on the engine's colour key (248, 0, 248).
// Glow: the first colour in the middle fading to the second at the rim (for
// additive sprites). Disc: a grained disc of the first colour on the second.
enum class Pattern { Plain, Checker, Speckle, Panels, Planks, Pointer, Glow, Disc };

struct TextureSpec {
    std::string name;
    Pattern pattern = Pattern::Plain;
    int size = 64;   // the width, and the height of a square
    int height = 0;  // a plain texture's own height; 0: square
    uint8_t base[3] = {};   // red, green, blue
    uint8_t second[3] = {}; // the pattern's other colour
};

// The sheet's lines: "name pattern size r g b r g b"; '#' starts a comment.
// Sizes are powers of two from 8 to 256; a plain texture may be "WIDTHxHEIGHT".
// False with the file, line and fault in error.
bool ParseSheet(const std::string& text, const std::string& fileName, std::vector<TextureSpec>& out,
                std::string& error);

// The texture's height: its own, else its size.
inline int Height(const TextureSpec& spec) {
    return spec.height > 0 ? spec.height : spec.size;
}

// The texture's texels, row by row from the top, 3 bytes (r, g, b) each.
std::vector<uint8_t> Texels(const TextureSpec& spec);

// A bottom-up 24-bit BMP of the texels.
std::vector<uint8_t> EncodeBmp(const std::vector<uint8_t>& rgb, int width, int height);

} // namespace texgen
