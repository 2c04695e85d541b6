#pragma once
// A whole scene file read into a plain scene: its solids, its entities as
// key/value texts, bare lights for its light entities, and its lightmap
// section. The scene resource reads files through SceneFileReader itself;
// tools, tests, fuzzing and benchmarks use this.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/world/BasicWorldScene.h"

class GStream;

class SceneFileContents : public BasicWorldScene {
public:
    struct Entity {
        uint32_t tag = 0;
        int32_t light = -1; // index among the lights, or -1
        std::vector<std::pair<std::string, std::string>> pairs;
        // The value of a key (first match, any case), or null.
        const std::string* Find(const char* key) const;
    };

    // Reads the file from its start. False after a fatal error that returned
    // (no game object); the scene is then empty and Problem() says why.
    bool Load(GStream& file, const char* fileName, const char* sceneName);
    const std::string& Problem() const { return problem_; }
    bool HasLightmaps() const { return hasLightmaps_; }

    std::vector<Entity> entities;

private:
    std::string problem_;
    bool hasLightmaps_ = false;
};
