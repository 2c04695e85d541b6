#pragma once
// Reads a scene file in its order: header, solids (the world first), entity
// records, and the lightmap section. Each step checks what it reads; a fault
// is the fatal error of the loader ("Error reading %s" and the rest), and when
// that error returns the step returns false. Problem() says what was wrong.
#include <cstdint>
#include <string>

#include "engine/scene/SceneFileHeader.h"

class GSolid;
class GStream;
class GWorldScene;
class KeyValueList;

class SceneFileReader {
public:
    // fileName names the file in errors ("mission1.scn"), sceneName the scene ("mission1").
    SceneFileReader(GStream& file, const char* fileName, const char* sceneName);

    bool ReadHeader();
    // Solid record index (0: the world solid) for the scene; the caller takes the solid.
    GSolid* ReadSolid(uint32_t index, GWorldScene* scene);
    // The pairs of the next entity record (the list is emptied first) and its tag.
    bool ReadEntity(KeyValueList& pairs, uint32_t& tag);
    // After the last entity: whether the lightmap section is there to be read.
    bool HasLightmapSection();
    // From the section's own stream (positions count from the section's start):
    // the light links, then each solid's lightmap part, then the cross checks.
    bool ReadLightmapSection(GStream& section, GWorldScene& scene);

    const SceneFileHeader& Header() const { return header_; }
    const std::string& Problem() const { return problem_; }

    // True when the classname of the pairs begins with "light", in any case.
    static bool IsLightEntity(const KeyValueList& pairs);

private:
    bool ReadingError(const std::string& why);

    GStream& file_;
    std::string fileName_;
    std::string sceneName_;
    SceneFileHeader header_;
    std::string problem_;
};
