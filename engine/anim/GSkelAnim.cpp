/*
 * Keeps an animation's keys and bone maps in memory, reading them from the .gsa file named after
 * the resource. GetKeyCount, GetRootPosition and CollectEvents call EnsureLoaded first, while
 * HasBoneTrack and CheckSkeleton use the current members as they are. FreeData empties the arrays
 * and zeroes their counts together, so keyCount does not outlive the keys it describes.
 */
#include "engine/anim/GSkelAnim.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/EngineGlobals.h"
#include "engine/FileManager.h"
#include "engine/GEngine.h"
#include "engine/GMemStream.h"
#include "engine/anim/GSkeleton.h"

void GSkelAnimKey::SetTranslationCount(uint16_t n) {
    translationCount = n;
    translations.assign(n, GVector{0.0f, 0.0f, 0.0f});
}

void GSkelAnimKey::AddEvent(const char* text) {
    // A null text becomes an empty event and still takes a slot when events are collected.
    events.emplace_back(text ? text : "");
}

GSkelAnim::GSkelAnim(const char* name_) : GResource(name_) {}

GSkelAnim::~GSkelAnim() {
    lockCount = 0;
    // Calls FreeData directly, so the data goes whatever locks were held.
    if (IsLoaded()) FreeData();
}

void GSkelAnim::Load() {
    if (IsLoaded()) return;
    GResource::Load();
    char fileName[sizeof name + 8];
    std::snprintf(fileName, sizeof fileName, "%s.gsa", name);
    GEngine* game = gEngineGlobals->game;
    // Without a file manager the pointer stays null and takes the same path as a file that cannot
    // be opened.
    std::unique_ptr<GMemStream> stream;
    if (FileManagerList* files = gEngineGlobals->fileManager) stream.reset(files->Open(fileName));
    if (!stream) {
        GEngine::ErrorOpening(game, fileName);
        return;
    }
    if (!ReadGsa(*stream)) GEngine::ErrorReading(game, fileName);
}

void GSkelAnim::FreeData() {
    keys.clear();
    // clear() keeps the capacity, so this asks for the key array itself to be given back.
    keys.shrink_to_fit();
    boneMap.clear();
    inverseMap.clear();
    trackTags.clear();
    keyCount = 0;
    trackCount = 0;
    skeletonBoneCount = 0;
    translationTrackCount = 0;
}

void GSkelAnim::Unload() {
    if (IsLoaded() && lockCount == 0) FreeData();
    GResource::Unload();
}

uint32_t GSkelAnim::MemoryUsage(uint32_t& secondBytes) {
    secondBytes = 0;
    if (!IsLoaded()) return 76;
    uint32_t total = 76 + 4 * keyCount;
    for (const GSkelAnimKey& key : keys) {
        // Fixed record sizes make this an estimate: a key with 20 rotations, 2 translations and no
        // events counts 44 + 320 + 24 = 388 bytes.
        total += 44 + 16 * key.rotationCount + 12 * key.translationCount;
        for (const std::string& e : key.events)
            total += static_cast<uint32_t>(e.size()) + 1 + 4;
    }
    if (!boneMap.empty()) total += 2 * static_cast<uint32_t>(boneMap.size());
    if (!inverseMap.empty()) total += 2 * static_cast<uint32_t>(skeletonBoneCount);
    if (!trackTags.empty()) total += 2 * static_cast<uint32_t>(trackTags.size());
    return total;
}

uint32_t GSkelAnim::GetKeyCount() {
    EnsureLoaded();
    return keyCount;
}

void GSkelAnim::GetRootPosition(int32_t key, GVector& out) {
    EnsureLoaded();
    // The key is not range-checked; callers must pass 0 to keyCount - 1, which rules out an
    // animation without keys.
    out = keys[static_cast<size_t>(key)].rootPosition;
}

bool GSkelAnim::HasBoneTrack(int32_t bone) const {
    // Without a map the rotation tracks are the bones in order, so any number passes, even one
    // beyond the skeleton.
    if (boneMap.empty()) return true;
    if (bone < 0 || static_cast<size_t>(bone) >= inverseMap.size()) return false;
    return inverseMap[static_cast<size_t>(bone)] != kNoBone;
}

void GSkelAnim::CollectEvents(int32_t firstKey, int32_t lastKey, char* buffer, uint32_t& count, uint32_t capacity) {
    EnsureLoaded();
    if (firstKey < 0) firstKey = 0;
    // With no keys this becomes -1 and the loop does not run.
    if (lastKey >= static_cast<int32_t>(keys.size())) lastKey = static_cast<int32_t>(keys.size()) - 1;
    for (int32_t k = firstKey; k <= lastKey; ++k) {
        for (const std::string& text : keys[static_cast<size_t>(k)].events) {
            // count continues from the caller's value, so several calls can fill one buffer. Once
            // it is full, the remaining events are dropped.
            if (count >= capacity) return;
            char* slot = buffer + static_cast<size_t>(count) * kEventSlotSize;
            // Longer texts are cut: one of 80 characters keeps its first 63, leaving room for the
            // zero.
            const size_t n = text.size() < kEventSlotSize - 1 ? text.size() : kEventSlotSize - 1;
            std::memcpy(slot, text.data(), n);
            slot[n] = '\0';
            ++count;
        }
    }
}

void GSkelAnim::CheckSkeleton(const GSkeleton& skeleton) {
    if (skeletonBoneCount == skeleton.GetBoneCount()) return;
    GEngine::Error(nullptr, "Animation %s skeleton (%d bones) is not compatible with %s (%d bones)", name,
                   skeletonBoneCount, skeleton.ownName, skeleton.GetBoneCount());
}
