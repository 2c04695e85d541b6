#pragma once
// The bone hierarchy of a skinned model with its current pose and its place in the world.
// Bones are stored parents first: the parent of a bone is the bone before it, one of that
// bone's ancestors, or none (a further root).
#include <cstdint>
#include <vector>

#include "engine/GResource.h"
#include "engine/anim/GBone.h"

class GStream;
class GSkinRes;

class GSkeleton : public GResource {
public:
    static constexpr int kOwnNameSize = 32;
    // Longest root-to-leaf chain, and most bones or tracks a block may hold.
    static constexpr int kMaxChain = 50;
    static constexpr int kMaxBones = 2500;
    static constexpr int kMaxTracks = 2500;

    // With a source (which must be loaded) the skeleton is a copy of the source's skeleton
    // and takes the source's name as its own.
    GSkeleton(GSkinRes* source, const char* name);
    ~GSkeleton() override;

    void Unload() override {} // a skeleton stays loaded until its table entry goes
    const char* TypeName() const override { return "skeleton"; }
    uint32_t MemoryUsage(uint32_t& secondBytes) override;

    // Reads a skeleton block; false on a short read or a block that breaks the bone order,
    // nests deeper than kMaxChain, names a bone with 300 characters or more, or holds too many entries.
    bool ReadBlock(GStream& stream);
    // Tracks and bones (with their pose and matrices) from the other; the own name,
    // the placement and the mirrored flag stay.
    void CopyFrom(const GSkeleton& other);
    void SetTrackCount(int32_t n);
    void SetBoneCount(int32_t n);

    int32_t GetTrackCount() const { return static_cast<int32_t>(tracks.size()); }
    // Track 0 always moves bone 0.
    uint16_t GetTrackBone(int32_t track) const;
    int32_t GetBoneCount() const { return static_cast<int32_t>(bones.size()); }
    // First bone of that name, compared without regard to case; -1 when none.
    int32_t FindBone(const char* boneName) const;

    // Every model matrix from the pose: local · ancestors' locals · mirror of x · placement.
    void ComputeBoneMatrices();
    // Negates element [0][0] of bone 0's local matrix, the first time only.
    void MirrorFirstBoneOnce();

    char ownName[kOwnNameSize] = {};
    std::vector<GBone> bones;
    GTransform placement = kIdentityTransform;
    uint32_t dirty = 1;
    uint32_t firstBoneMirrored = 0;
    uint32_t poseFrame = 0;
    std::vector<GSkelTrack> tracks;
};
