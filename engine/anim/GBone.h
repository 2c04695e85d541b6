#pragma once
// One bone of a skeleton, and a translation track that lets an animation move one bone.
#include <cstdint>

#include "engine/anim/Quaternion.h"
#include "engine/math/GTransform.h"

inline constexpr uint16_t kNoBone = 0xFFFF;

struct GBone {
    static constexpr int kNameSize = 20;

    // Both matrices start unset, so a skin deformed before the first pose moves nothing.
    GBone();

    // Stores the rotation and rebuilds the local matrix.
    void SetRotation(const GQuat& q);
    // Local matrix = the rotation's matrix with the translation as its last row.
    void UpdateLocalMatrix();

    char name[kNameSize] = {};
    uint16_t parent = kNoBone;
    // Group number for the players' region filter; set by the game per bone.
    uint16_t region = 0;
    GTransform modelMatrix;
    GTransform localMatrix;
    GQuat rotation = kIdentityQuat;
    GVector translation = {0.0f, 0.0f, 0.0f};
};

struct GSkelTrack {
    static constexpr int kNameSize = 128;

    char name[kNameSize] = {};
    uint16_t bone = kNoBone;
};
