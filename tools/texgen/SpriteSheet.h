#pragma once
// Menu pictures of any size from a few words each: plain or shaded panels with
// an optional label, strips of equal frames on the colour key (248, 0, 248)
// whose frames show a button's states, arrow strips and a screen of static. Labels are drawn
// with a TrueType font.
#include <cstdint>
#include <string>
#include <vector>

namespace texgen {

enum class SpriteKind { Panel, Strip, Arrow, Noise };

struct SpriteSpec {
    std::string name;
    SpriteKind kind = SpriteKind::Panel;
    int width = 0, height = 0; // a strip's or arrow's frame size
    int frames = 1;
    uint8_t base[3] = {};
    uint8_t second[3] = {};
    bool up = true;     // arrows
    std::string label;  // may be empty
    int labelSize = 20; // pixels
    uint32_t seed = 1;  // noise
};

// Lines: "panel NAME W H r g b r g b [SIZE LABEL...]", "strip NAME FRAMEW H FRAMES r g b r g b [SIZE LABEL...]",
// "arrow NAME SIZE up|down r g b", "noise NAME W H SEED" (grey speckles, every other one see-through);
// '#' starts a comment. Sizes 1 to 4096, frames 1 to 64.
bool ParseSpriteSheet(const std::string& text, const std::string& fileName, std::vector<SpriteSpec>& out,
                      std::string& error);

// The sprite's rows from the top, 3 bytes (r, g, b) a pixel; its width is width * frames.
// fontFile empty: no labels.
std::vector<uint8_t> SpritePixels(const SpriteSpec& spec, const std::string& fontFile);

} // namespace texgen
