#pragma once
// Writes an uncompressed AVI (RIFF, 24-bit BGR frames, with an idx1 index):
// enough for the engine's movie tests, and needs no encoder.
#include <cstdint>
#include <string>
#include <vector>

namespace avimake {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// One picture, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // width x height
};

// The bytes of the file: every picture must have the first one's size.
std::vector<uint8_t> BuildAvi(const std::vector<Picture>& frames, uint32_t framesPerSecond);

// The test movie: coloured bars that move 4 pixels a frame, with a grey marker
// square (level 32 x frame) in the top-left corner that tells frames apart.
std::vector<Picture> MovingBars(int width, int height, int frameCount);

// False when the file cannot be written.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace avimake
