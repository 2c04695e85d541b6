/*
 * Loads a complete scene file into memory without the scene resource. Load drives SceneFileReader
 * through header, solids, entities and the optional lightmap section, in that order, because the
 * reader works from the stream's current position. Solids and lights go into the base scene as
 * they are read, so that the light links of the lightmap section can find them. A failure at any
 * step empties everything read so far.
 */
#include "engine/scene/SceneFileContents.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/GKeyValue.h"
#include "engine/GMemStream.h"
#include "engine/GStream.h"
#include "engine/scene/SceneFileReader.h"
#include "engine/world/GWSolid.h"

namespace {

// Folds ASCII letters only. The final test demands that both texts end together, so "color"
// doesn't match "colors".
bool SameNoCase(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

// A light with what the lightmap texels need: on, its origin, colour and range.
GWorldLight* MakeBareLight(const SceneFileContents::Entity& entity) {
    // The defaults stand for missing keys and for numbers that don't parse: a colour of "0.5" sets
    // the first channel and leaves the other two at 1.
    auto* light = new GWorldLight;
    light->flags = GWorldLight::kOn;
    light->colour[0] = light->colour[1] = light->colour[2] = 1.0f;
    light->endRange = 1.0f;
    if (const std::string* v = entity.Find("origin"))
        std::sscanf(v->c_str(), "%f %f %f", &light->origin.x, &light->origin.y, &light->origin.z);
    if (const std::string* v = entity.Find("color"))
        std::sscanf(v->c_str(), "%f %f %f", &light->colour[0], &light->colour[1], &light->colour[2]);
    if (const std::string* v = entity.Find("endrange")) std::sscanf(v->c_str(), "%f", &light->endRange);
    // Written as a negated comparison so that NaN is caught as well as small values. The range is
    // thus at least 1 and the division below can't be by zero; 200 gives 40000 and 0.000025.
    if (!(light->endRange >= 1.0f)) light->endRange = 1.0f;
    light->endRangeSquared = light->endRange * light->endRange;
    light->inverseEndRangeSquared = 1.0f / light->endRangeSquared;
    light->aim = light->origin;
    light->UpdateColourBytes();
    return light;
}

} // namespace

// The pointer leads into pairs and is good only until that vector changes.
const std::string* SceneFileContents::Entity::Find(const char* key) const {
    for (const auto& pair : pairs)
        if (SameNoCase(pair.first, key)) return &pair.second;
    return nullptr;
}

bool SceneFileContents::Load(GStream& file, const char* fileName, const char* sceneName) {
    Clear();
    entities.clear();
    hasLightmaps_ = false;
    problem_.clear();
    SceneFileReader reader(file, fileName, sceneName);
    // Common exit for failures: keeps the reader's reason and drops the partly read scene.
    const auto fail = [&] {
        problem_ = reader.Problem();
        entities.clear();
        Clear();
        return false;
    };
    if (!file.Seek(0) || !reader.ReadHeader()) return fail();
    for (uint32_t i = 0; i < reader.Header().solidCount; ++i) {
        GSolid* solid = reader.ReadSolid(i, this);
        if (!solid) return fail();
        AddSolid(solid);
    }
    KeyValueList pairs;
    for (uint32_t i = 0; i < reader.Header().entityCount; ++i) {
        Entity entity;
        if (!reader.ReadEntity(pairs, entity.tag)) return fail();
        // The texts are copied because the next ReadEntity empties the shared list.
        for (int32_t k = 0; k < pairs.Count(); ++k)
            entity.pairs.emplace_back(pairs.At(k)->Key(), pairs.At(k)->Value());
        if (SceneFileReader::IsLightEntity(pairs)) {
            // The count before adding is the index the new light gets: 0 for the first.
            entity.light = LightCount();
            AddLight(MakeBareLight(entity));
        }
        entities.push_back(std::move(entity));
    }
    // A file without the section is still a success; only HasLightmaps tells the difference.
    if (!reader.HasLightmapSection()) return true;

    // Like the scene's copy of the section: positions inside it count from its start.
    const uint32_t length = file.Size() - reader.Header().lightmapOffset;
    auto section = std::make_unique<GMemStream>();
    if (!section->OpenFrom(file, length)) return fail();
    // The scene takes over the stream on the next line, so a plain pointer is kept for reading.
    GStream* kept = section.get();
    SetLightmapStream(std::move(section));
    if (!reader.ReadLightmapSection(*kept, *this)) return fail();
    hasLightmaps_ = true;
    return true;
}
