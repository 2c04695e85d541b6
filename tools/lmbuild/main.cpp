// lmbuild [-fast] SCENE.scn: builds the scene's lightmaps and writes the lit scene over the file.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/headless.h"
#include "platform/platform.h"
#include "tools/lmbuild/SceneLighting.h"

int main(int argc, char** argv) {
    int quality = 1;
    const char* path = nullptr;
    int paths = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-fast") == 0)
            quality = 0;
        else
            path = argv[i], ++paths;
    }
    if (paths != 1) {
        std::fprintf(stderr, "usage: lmbuild [-fast] SCENE.scn\n");
        return 2;
    }
    plat::Initialise(plat::Backend::Headless);
    // The engine's message boxes (its fatal errors among them) have no one to show them to here.
    plat::headless::SetMessageBoxHandler([](const plat::headless::BoxRecord& box) {
        std::fprintf(stderr, "lmbuild: %s\n", box.text.c_str());
        return 1;
    });
    std::string message;
    const lmbuild::LightResult result = lmbuild::LightSceneFile(path, quality, message);
    std::fprintf(result == lmbuild::LightResult::Failed ? stderr : stdout, "lmbuild: %s\n", message.c_str());
    plat::Shutdown();
    return result == lmbuild::LightResult::Failed ? 1 : 0;
}
