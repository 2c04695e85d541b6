// figgen FOLDER: writes the figures' meshes, animations and textures into the folder.
#include <cstdio>

#include "tools/figgen/FigureOutput.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: figgen FOLDER\n");
        return 2;
    }
    std::string error;
    if (figgen::WriteFigureFiles(argv[1], error).empty()) {
        std::fprintf(stderr, "figgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
