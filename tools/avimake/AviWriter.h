#pragma once
// Writes an uncompressed AVI (RIFF, 24-bit BGR frames, an optional 16-bit PCM
// sound track, with an idx1 index): enough for the engine's movie tests, and
// needs no encoder.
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

// A sound track of 16-bit PCM, channels interleaved.
struct Sound {
    uint32_t samplesPerSecond = 22050;
    uint16_t channels = 1;
    std::vector<int16_t> samples;
};

// The bytes of the file: every picture must have the first one's size. A sound
// track with samples is stored beside the frames, one chunk per frame, each
// holding that frame's share of the samples.
std::vector<uint8_t> BuildAvi(const std::vector<Picture>& frames, uint32_t framesPerSecond,
                              const Sound* sound = nullptr);

// The test movie: coloured bars that move 4 pixels a frame, with a grey marker
// square (level 32 x frame) in the top-left corner that tells frames apart.
std::vector<Picture> MovingBars(int width, int height, int frameCount);

// The test sound track: mono at the rate, a square wave of period 10 samples
// whose amplitude is 1000 x (frame + 1) during each frame (32000 from frame 31
// on), so the level heard tells which frame the sound has reached.
Sound FrameTone(int frameCount, uint32_t framesPerSecond, uint32_t samplesPerSecond);

// False when the file cannot be written.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace avimake
