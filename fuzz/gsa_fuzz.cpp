// Skeletal animation files: the whole reader, then a keyframe player sampled across a loaded clip.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/GMemStream.h"
#include "engine/anim/GAnimPlayers.h"
#include "engine/anim/GSkelAnim.h"
#include "engine/anim/GSkeleton.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    GMemStream stream;
    stream.OpenOnBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false, GStream::kRead);
    // Without a game object the fatal reports return, so every failure comes back as false.
    GSkelAnim animation("fuzz");
    if (!animation.ReadGsa(stream)) return 0;
    animation.loaded = 1;
    // A skeleton of the clip's own shape, as the compatibility check demands of a real one.
    GSkeleton skeleton(nullptr, "fuzz");
    skeleton.SetBoneCount(animation.skeletonBoneCount);
    skeleton.SetTrackCount(static_cast<int32_t>(animation.translationTrackCount));
    for (size_t i = 0; i < skeleton.tracks.size(); ++i)
        skeleton.tracks[i].bone = static_cast<uint16_t>(i % (animation.skeletonBoneCount + 1u));
    GKeyframePlayer player(&skeleton, &animation, 0, -1, 0, nullptr);
    char events[10][64];
    uint32_t count = 0;
    GVector motion;
    player.Start(1000, 1.0f);
    for (uint32_t t = 1000; t < 1000 + 100 * animation.keyCount + 200; t += 70) {
        count = 0;
        if (!player.Sample(t, events[0], count, 10, motion, 1.0f)) break;
    }
    skeleton.ComputeBoneMatrices();
    return 0;
}
