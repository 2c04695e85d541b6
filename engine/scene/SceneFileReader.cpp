/*
 * Reads a scene file piece by piece and checks each piece before the next relies on it. The calls
 * must follow the file's order, since they share one stream position and later steps use the
 * counts and offset kept from the header. Most faults pass through ReadingError, which records the
 * reason, raises the engine's error and gives the false that the step returns.
 */
#include "engine/scene/SceneFileReader.h"

#include <memory>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GKeyValue.h"
#include "engine/GStream.h"
#include "engine/world/RecordCursor.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GLightLink.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldScene.h"
#include "engine/world/LightmapChecks.h"

SceneFileReader::SceneFileReader(GStream& file, const char* fileName, const char* sceneName)
    : file_(file), fileName_(fileName ? fileName : ""), sceneName_(sceneName ? sceneName : "") {}

// The reason is stored before the error is raised, so Problem() has it once that call returns.
bool SceneFileReader::ReadingError(const std::string& why) {
    problem_ = why;
    // The box keeps the loader's own text; the reason goes to the debug output.
    if (GEngine* game = gEngineGlobals->game) game->Print("%s: %s\n", fileName_.c_str(), why.c_str());
    GEngine::ErrorReading(nullptr, fileName_.c_str());
    return false;
}

bool SceneFileReader::ReadHeader() {
    uint8_t raw[SceneFileHeader::kSize];
    if (!ReadExactly(file_, raw, sizeof raw)) return ReadingError("the header is cut short");
    header_.Decode(raw);
    if (header_.magic != SceneFileHeader::kMagic) return ReadingError("the file is not a scene");
    if (header_.version != SceneFileHeader::kVersion) {
        problem_ = "unrecognized version";
        // The high byte is the major version and the low byte the minor: 0x10D prints as 1.13.
        GEngine::Error(nullptr, "Scene %s uses an unrecognized file version %d.%02d.  Expected: %d.%02d",
                       sceneName_.c_str(), static_cast<int>(header_.version >> 8),
                       static_cast<int>(header_.version & 0xFF), 1, 13);
        return false;
    }
    // Both counts must be above zero: solid 0 is the world, and a scene without entities is
    // refused with the same message.
    if (header_.solidCount == 0 || header_.entityCount == 0) {
        problem_ = "no solids or no entities";
        GEngine::Error(nullptr, "%s does not contain any geometry", sceneName_.c_str());
        return false;
    }
    return true;
}

// Index 0 makes the world solid, any other a GDSolid. The unique_ptr frees a solid that fails to
// load, after its LoadProblem text has been copied into the message.
GSolid* SceneFileReader::ReadSolid(uint32_t index, GWorldScene* scene) {
    std::unique_ptr<GSolid> solid;
    if (index == 0)
        solid = std::make_unique<GWSolid>("wsolid", scene);
    else
        solid = std::make_unique<GDSolid>("dsolid", scene);
    if (!solid->LoadFromStream(file_, nullptr)) {
        ReadingError("solid " + std::to_string(index) + ": " + solid->LoadProblem());
        return nullptr;
    }
    return solid.release();
}

bool SceneFileReader::ReadEntity(KeyValueList& pairs, uint32_t& tag) {
    pairs.Clear(false);
    uint8_t raw[8];
    if (!ReadExactly(file_, raw, sizeof raw)) return ReadingError("an entity record is cut short");
    RecordCursor c(raw, sizeof raw);
    const uint32_t count = c.U32();
    tag = c.U32();
    // A pair takes at least its two lengths.
    if (uint64_t{count} * 4 > StreamRemaining(file_))
        return ReadingError("an entity claims " + std::to_string(count) + " pairs, more than the file holds");
    for (uint32_t i = 0; i < count; ++i) {
        auto* pair = new GKeyValue;
        // Added before it is read, so a pair that fails halfway is held by the list and not lost.
        pairs.Add(pair);
        if (!pair->Read(file_)) return ReadingError("a pair of an entity is cut short");
    }
    return true;
}

// The section must begin exactly where the last entity ended. Any other offset, or one at the end
// of the file, means there is no section and isn't an error.
bool SceneFileReader::HasLightmapSection() {
    return file_.Tell() == header_.lightmapOffset && file_.Size() > header_.lightmapOffset;
}

// The scene must already hold its solids and lights, because the links refer to them.
bool SceneFileReader::ReadLightmapSection(GStream& section, GWorldScene& scene) {
    if (uint64_t{header_.lightLinkCount} * GLightLink::kRecordSize > StreamRemaining(section))
        return ReadingError("the lightmap section claims more light links than it holds");
    for (uint32_t i = 0; i < header_.lightLinkCount; ++i)
        if (!ReadLightLink(section, scene))
            return ReadingError("light link " + std::to_string(i) + " is cut short or names no solid, face or light");
    // The placements have no index of their own here; they're read in the order of the scene's
    // solids, which must be the file's order.
    for (int32_t s = 0; s < scene.SolidCount(); ++s) {
        GSolid* solid = scene.SolidAt(s);
        if (!solid->ReadLightmapPlacement(section))
            return ReadingError("the lightmaps of solid " + std::to_string(s) + ": " + solid->LoadProblem());
    }
    char why[200] = "";
    // Runs last because it needs the links and the placements of all solids.
    if (!CheckLightLinks(scene, why, sizeof why)) return ReadingError(why);
    return true;
}

bool SceneFileReader::IsLightEntity(const KeyValueList& pairs) {
    const GKeyValue* pair = GKeyValue::Find(pairs, "classname");
    if (!pair) return false;
    const char* v = pair->Value();
    const char* light = "light";
    for (int i = 0; i < 5; ++i)
        if ((v[i] | 0x20) != light[i]) return false;
    return true;
}
