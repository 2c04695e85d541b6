#pragma once
// A skeletal animation loaded from a .gsa file: key poses ten a second for one skeleton, each
// with a root position, per-bone rotations, per-track translations and (from 0x402) event texts.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/GResource.h"
#include "engine/anim/Quaternion.h"
#include "engine/math/GVector.h"

class GStream;
class GSkeleton;

struct GSkelAnimKey {
    // Stores n and a fresh array of n translations.
    void SetTranslationCount(uint16_t n);
    void AddEvent(const char* text);
    bool HasEvents() const { return !events.empty(); }

    std::vector<GQuat> rotations;
    std::vector<GVector> translations;
    GQuat rootRotation = kIdentityQuat; // kept; playback does not use it
    GVector rootPosition = {0.0f, 0.0f, 0.0f};
    std::vector<std::string> events;
    uint16_t rotationCount = 0;
    uint16_t translationCount = 0;
};

class GSkelAnim : public GResource {
public:
    static constexpr uint16_t kOldestVersion = 0x401;
    static constexpr uint16_t kEventVersion = 0x402;
    static constexpr uint16_t kNewestVersion = 0x402;
    // An event text, its zero included, is shorter than this.
    static constexpr uint16_t kMaxEventLength = 299;
    // The slot of one collected event: 63 characters and the zero.
    static constexpr int kEventSlotSize = 64;

    explicit GSkelAnim(const char* name);
    ~GSkelAnim() override;

    void Load() override;
    void Unload() override;
    const char* TypeName() const override { return "skeletal anim"; }
    uint32_t MemoryUsage(uint32_t& secondBytes) override;

    // The whole file; false when it is not a readable animation.
    bool ReadGsa(GStream& stream);

    uint32_t GetKeyCount();
    void GetRootPosition(int32_t key, GVector& out);
    const GQuat* GetKeyRotations(int32_t key) const { return keys[static_cast<size_t>(key)].rotations.data(); }
    void GetKeyTranslation(int32_t key, int32_t track, GVector& out) const {
        out = keys[static_cast<size_t>(key)].translations[static_cast<size_t>(track)];
    }
    uint16_t GetTrackCount() const { return trackCount; }
    const uint16_t* GetBoneMap() const { return boneMap.empty() ? nullptr : boneMap.data(); }
    bool HasBoneTrack(int32_t bone) const;
    // The events of keys first..last into 64-byte slots from slot count on, while count < capacity.
    void CollectEvents(int32_t firstKey, int32_t lastKey, char* buffer, uint32_t& count, uint32_t capacity);
    // A fatal error when the skeleton's bone count differs from the animation's.
    void CheckSkeleton(const GSkeleton& skeleton);

    const GSkelAnimKey& Key(int32_t key) const { return keys[static_cast<size_t>(key)]; }

    uint32_t keyCount = 0;
    std::vector<GSkelAnimKey> keys;
    uint16_t trackCount = 0; // M: 0 means the rotation tracks are the bones in order
    uint16_t skeletonBoneCount = 0;
    std::vector<uint16_t> boneMap;
    std::vector<uint16_t> inverseMap;
    std::vector<uint16_t> trackTags; // kept; playback does not use them
    uint32_t translationTrackCount = 0;

private:
    void FreeData();
    bool ReadKey(GStream& stream, GSkelAnimKey& key, uint16_t version);
};
