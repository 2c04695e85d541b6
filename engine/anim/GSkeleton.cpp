#include "engine/anim/GSkeleton.h"

#include "engine/EngineGlobals.h"
#include "engine/EngineUtils.h"
#include "engine/anim/GSkinRes.h"

GSkeleton::GSkeleton(GSkinRes* source, const char* name_) : GResource(name_) {
    if (source && source->skeleton) {
        SafeStrCopy(ownName, source->name, sizeof ownName);
        CopyFrom(*source->skeleton);
    }
}

GSkeleton::~GSkeleton() {
    lockCount = 0;
}

uint32_t GSkeleton::MemoryUsage(uint32_t& secondBytes) {
    secondBytes = 0;
    if (!IsLoaded()) return 160;
    return 160 + 148 * static_cast<uint32_t>(bones.size()) + 132 * static_cast<uint32_t>(tracks.size());
}

void GSkeleton::CopyFrom(const GSkeleton& other) {
    tracks = other.tracks;
    for (GSkelTrack& track : tracks)
        track.name[GSkelTrack::kNameSize - 1] = '\0';
    bones = other.bones;
    dirty = 1;
    GResource::Load();
}

void GSkeleton::SetTrackCount(int32_t n) {
    tracks.assign(static_cast<size_t>(n > 0 ? n : 0), GSkelTrack());
}

void GSkeleton::SetBoneCount(int32_t n) {
    bones.assign(static_cast<size_t>(n > 0 ? n : 0), GBone());
    dirty = 1;
}

uint16_t GSkeleton::GetTrackBone(int32_t track) const {
    if (track == 0) return 0;
    if (track < 0 || track >= GetTrackCount()) return kNoBone;
    return tracks[static_cast<size_t>(track)].bone;
}

int32_t GSkeleton::FindBone(const char* boneName) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (StrEqualNoCase(bones[i].name, boneName)) return static_cast<int32_t>(i);
    return -1;
}

void GSkeleton::ComputeBoneMatrices() {
    // The mirror of x is the base every root starts from.
    GTransform base = kIdentityTransform;
    base.m[0][0] = -1.0f;
    const size_t count = bones.size();
    for (size_t i = 0; i < count; ++i) {
        GBone& bone = bones[i];
        const uint16_t parent = bone.parent;
        GTransform m = bone.localMatrix;
        // A parent's model matrix already holds its chain, the mirror and the placement, so a
        // child needs only its own local matrix in front; a parent that is not an earlier bone
        // (set by hand) counts as none.
        if (parent != kNoBone && parent < i) {
            m.Multiply(bones[parent].modelMatrix);
        } else {
            m.Multiply(base);
            m.Multiply(placement);
        }
        bone.modelMatrix = m;
    }
    dirty = 0;
    poseFrame = gEngineGlobals->frameNumber;
}

void GSkeleton::MirrorFirstBoneOnce() {
    if (firstBoneMirrored || bones.empty()) return;
    bones[0].localMatrix.m[0][0] = -bones[0].localMatrix.m[0][0];
    firstBoneMirrored = 1;
}
