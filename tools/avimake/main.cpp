// avimake: writes the project's own test movie, a few frames of moving
// coloured bars as an uncompressed AVI; with "sound", a 22050 Hz mono track
// whose level steps up each frame.
//   avimake <out.avi> [frames] [width] [height] [sound]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/avimake/AviWriter.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 6 || (argc == 6 && std::strcmp(argv[5], "sound") != 0)) {
        std::fprintf(stderr, "usage: avimake <out.avi> [frames] [width] [height] [sound]\n");
        return 2;
    }
    const int frames = argc > 2 ? std::atoi(argv[2]) : 8;
    const int width = argc > 3 ? std::atoi(argv[3]) : 32;
    const int height = argc > 4 ? std::atoi(argv[4]) : 24;
    if (frames < 1 || frames > 1000 || width < 1 || width > 1024 || height < 1 || height > 1024) {
        std::fprintf(stderr, "avimake: frames must be 1..1000, width and height 1..1024\n");
        return 2;
    }
    constexpr uint32_t kFramesPerSecond = 10;
    const avimake::Sound tone = avimake::FrameTone(frames, kFramesPerSecond, 22050);
    const auto bytes =
        avimake::BuildAvi(avimake::MovingBars(width, height, frames), kFramesPerSecond, argc == 6 ? &tone : nullptr);
    if (!avimake::WriteFile(argv[1], bytes)) {
        std::fprintf(stderr, "avimake: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
