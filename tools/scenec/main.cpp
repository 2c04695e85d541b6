// scenec: compiles a building source into a scene file.
//   scenec <building source> <scene file>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/scenec/SceneCompiler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: scenec <building source> <scene file>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "scenec: cannot open %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint8_t> scene;
    std::string error;
    if (!scenec::CompileBuilding(text, argv[1], scene, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Written beside the target and renamed over it, so a failed run leaves no half file.
    const std::string target = argv[2];
    const std::string temporary = target + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(scene.data()), static_cast<std::streamsize>(scene.size()));
        if (!out) {
            std::fprintf(stderr, "scenec: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        std::fprintf(stderr, "scenec: cannot rename %s to %s\n", temporary.c_str(), target.c_str());
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
