// Reading the skeleton block that mesh and animation files share.
#include <vector>

#include "engine/EngineUtils.h"
#include "engine/anim/AnimReader.h"
#include "engine/anim/GSkeleton.h"

namespace {

// Smallest stored track (bone, name length) and bone (number, name length, parent, 7 floats).
constexpr uint32_t kMinTrackBytes = 4;
constexpr uint32_t kMinBoneBytes = 6 + 28;

// The parent must be the previous bone or one of its ancestors, and the chain at most kMaxChain long.
bool CheckBoneOrder(const std::vector<GBone>& bones, std::vector<uint8_t>& depth, size_t i) {
    const uint16_t parent = bones[i].parent;
    if (parent == kNoBone) {
        depth[i] = 1;
        return true;
    }
    if (i == 0) return false;
    uint16_t at = static_cast<uint16_t>(i - 1);
    while (at != parent) {
        at = bones[at].parent;
        if (at == kNoBone) return false;
    }
    depth[i] = static_cast<uint8_t>(depth[parent] + 1);
    return depth[i] <= GSkeleton::kMaxChain;
}

} // namespace

bool GSkeleton::ReadBlock(GStream& stream) {
    AnimReader in(stream);
    uint16_t trackCount;
    if (!in.U16(trackCount) || trackCount > kMaxTracks || in.Remaining() / kMinTrackBytes < trackCount) return false;
    SetTrackCount(trackCount);
    for (GSkelTrack& track : tracks)
        if (!in.U16(track.bone) || !in.Name(track.name, sizeof track.name)) return false;
    SafeStrCopy(ownName, tracks.empty() ? "" : tracks[0].name, sizeof ownName);

    uint16_t boneCount;
    if (!in.U16(boneCount) || boneCount > kMaxBones || in.Remaining() / kMinBoneBytes < boneCount) return false;
    SetBoneCount(boneCount);
    std::vector<uint8_t> depth(boneCount, 0);
    for (size_t i = 0; i < bones.size(); ++i) {
        GBone& bone = bones[i];
        uint16_t number;
        float t[3], q[4];
        if (!in.U16(number) || !in.Name(bone.name, sizeof bone.name) || !in.U16(bone.parent) || !in.F32s(t, 3) ||
            !in.F32s(q, 4))
            return false;
        if (!CheckBoneOrder(bones, depth, i)) return false;
        bone.rotation = {q[0], q[1], q[2], q[3]};
        // A root sits at the model's origin whatever the file says.
        if (bone.parent == kNoBone) {
            bone.translation = {0.0f, 0.0f, 0.0f};
        } else {
            bone.translation = {t[0], t[1], t[2]};
        }
        bone.UpdateLocalMatrix();
    }
    dirty = 1;
    GResource::Load();
    return true;
}
