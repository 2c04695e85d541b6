/*
 * Finds, loads, frees and searches the data of one skinned mesh. Load opens the .gsm file and
 * hands its stream to ReadGsm, which fills the vectors that the lookups and MemoryUsage read.
 * FreeData empties them all again and serves the destructor, Unload and ReadGsm alike. SortGroups
 * and FindFaceByMaterial follow material indices without a test, so they need groups whose indices
 * have already been checked.
 */
#include "engine/anim/GSkinRes.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "engine/SortedIndex.h"

GSkinRes::GSkinRes(const char* name_) : GResource(name_) {}

GSkinRes::~GSkinRes() {
    lockCount = 0;
    if (IsLoaded()) FreeData();
}

void GSkinRes::Load() {
    if (IsLoaded()) return;
    GResource::Load();
    char fileName[sizeof name + 8];
    std::snprintf(fileName, sizeof fileName, "%s.gsm", name);
    GEngine* game = gEngineGlobals->game;
    std::unique_ptr<GMemStream> stream;
    // No file manager and no such file both leave stream null and end in the same opening error.
    if (FileManagerList* files = gEngineGlobals->fileManager) stream.reset(files->Open(fileName));
    if (!stream) {
        GEngine::ErrorOpening(game, fileName);
        return;
    }
    if (!ReadGsm(*stream)) GEngine::ErrorReading(game, fileName);
}

void GSkinRes::FreeData() {
    // The lock taken in ReadGsm has to be given back while the skeleton still exists, so Unlock
    // comes before reset.
    if (skeleton) skeleton->Unlock();
    skeleton.reset();
    corners.clear();
    positions.clear();
    blendedCount = 0;
    blendData.clear();
    texCoords.clear();
    faces.clear();
    groups.clear();
    boneRanges.clear();
    normalData.clear();
    textures.clear(); // the textures themselves stay in their table
    materials.clear();
    grips.clear();
    grippers.clear();
    blendCounts.clear();
    influences.clear();
    normalStart.clear();
}

void GSkinRes::Unload() {
    // A locked mesh keeps its data here; the destructor, by contrast, frees it whatever the lock
    // count was.
    if (IsLoaded() && lockCount == 0) FreeData();
    GResource::Unload();
}

uint32_t GSkinRes::MemoryUsage(uint32_t& secondBytes) {
    secondBytes = 0;
    if (!IsLoaded()) return 152;
    uint32_t skeletonExtra = 0;
    const uint32_t skeletonBytes = skeleton ? skeleton->MemoryUsage(skeletonExtra) : 0;
    secondBytes += skeletonExtra;
    const auto n = [](const auto& v) { return static_cast<uint32_t>(v.size()); };
    // The factors are fixed record sizes, so 10 corners add 80 bytes. The tables decoded at load
    // (blendCounts, influences, normalStart) are not counted.
    return 152 + 8 * (n(groups) + n(faces) + n(texCoords) + n(corners)) + 12 * n(positions) + n(blendData) +
           skeletonBytes + 88 * (n(grips) + n(grippers)) + 8 * n(boneRanges) + 60 * n(materials) + 4 * n(textures) +
           2 * n(normalData);
}

namespace {

// Returns the first match in file order. The list keeps ownership, so the pointer dies with
// FreeData.
GSkinGrip* FindNamed(const std::vector<std::unique_ptr<GSkinGrip>>& list, const char* name) {
    for (const auto& grip : list)
        if (StrEqualNoCase(grip->name, name)) return grip.get();
    return nullptr;
}

} // namespace

GSkinGrip* GSkinRes::FindGrip(const char* gripName) const {
    return FindNamed(grips, gripName);
}

GSkinGrip* GSkinRes::FindGripper(const char* gripName) const {
    return FindNamed(grippers, gripName);
}

int32_t GSkinRes::FindGripIndex(const char* gripName) const {
    for (size_t i = 0; i < grips.size(); ++i)
        if (StrEqualNoCase(grips[i]->name, gripName)) return static_cast<int32_t>(i);
    return -1;
}

int32_t GSkinRes::FindFaceByMaterial(const char* materialName) const {
    for (const GSkinGroup& group : groups)
        if (StrEqualNoCase(materials[group.material]->name, materialName)) return group.firstFace;
    return -1;
}

void GSkinRes::SortGroups() {
    // Untextured groups first, then by texture name; ties keep the file's order.
    std::stable_sort(groups.begin(), groups.end(), [this](const GSkinGroup& a, const GSkinGroup& b) {
        const GResource* ta = materials[a.material]->texture;
        const GResource* tb = materials[b.material]->texture;
        // Two untextured groups must compare false both ways to count as equal; otherwise the
        // ordering would be invalid for stable_sort.
        if (!ta || !tb) return !ta && tb;
        return CompareNoCase(ta->name, tb->name) < 0;
    });
}
