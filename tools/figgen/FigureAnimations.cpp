// The figure's animations: standing, a walk cycle with footstep events, and a wave of the right
// arm that carries rotation tracks for the arm's bones only.
#include <cmath>

#include "tools/figgen/Figure.h"
#include "tools/texgen/TextureSheet.h"

namespace figgen {
namespace {

constexpr float kDegrees = 3.14159265f / 180.0f;

// A key with every bone at rest and the pelvis at its bind offset.
KeyDesc RestKey(const SkeletonDesc& s, size_t rotationCount) {
    KeyDesc key;
    key.translations = {{0, 0, 0}, s.bones[kPelvis].offset};
    key.rotations.assign(rotationCount, Quat{});
    return key;
}

AnimDesc Idle() {
    AnimDesc a;
    // The oldest readable version: no event lists.
    a.version = 0x401;
    a.skeleton = FigureSkeleton();
    a.trackTags = {0, 1};
    for (int k = 0; k <= 10; ++k) {
        const float phase = static_cast<float>(k) / 10.0f * 2.0f * 3.14159265f;
        KeyDesc key = RestKey(a.skeleton, kFigureBoneCount);
        key.rotations[kSpine] = RowRotation(1, 0, 0, 2.0f * kDegrees * std::sin(phase));
        key.rotations[kHead] = RowRotation(0, 1, 0, 6.0f * kDegrees * std::sin(phase));
        key.rotations[kLUpperArm] = RowRotation(0, 0, 1, 4.0f * kDegrees);
        key.rotations[kRUpperArm] = RowRotation(0, 0, 1, -4.0f * kDegrees);
        key.translations[1].y += 0.3f * std::sin(phase);
        a.keys.push_back(key);
    }
    return a;
}

AnimDesc Walk() {
    AnimDesc a;
    a.skeleton = FigureSkeleton();
    a.trackTags = {0, 1};
    constexpr int kKeys = 9;
    for (int k = 0; k < kKeys; ++k) {
        const float phase = static_cast<float>(k) / (kKeys - 1) * 2.0f * 3.14159265f;
        const float swing = std::sin(phase);
        KeyDesc key = RestKey(a.skeleton, kFigureBoneCount);
        key.root = {0.0f, 0.0f, 40.0f * static_cast<float>(k) / (kKeys - 1)};
        key.rotations[kLThigh] = RowRotation(1, 0, 0, 25.0f * kDegrees * swing);
        key.rotations[kRThigh] = RowRotation(1, 0, 0, -25.0f * kDegrees * swing);
        key.rotations[kLCalf] = RowRotation(1, 0, 0, -30.0f * kDegrees * std::fmax(0.0f, -swing));
        key.rotations[kRCalf] = RowRotation(1, 0, 0, -30.0f * kDegrees * std::fmax(0.0f, swing));
        key.rotations[kLUpperArm] = RowRotation(1, 0, 0, -15.0f * kDegrees * swing);
        key.rotations[kRUpperArm] = RowRotation(1, 0, 0, 15.0f * kDegrees * swing);
        key.translations[1].y += 0.8f * std::fabs(std::cos(phase));
        if (k == 0) key.events = {"step_l"};
        if (k == kKeys / 2) key.events = {"step_r"};
        a.keys.push_back(key);
    }
    return a;
}

AnimDesc Wave() {
    AnimDesc a;
    a.skeleton = FigureSkeleton();
    a.trackTags = {0, 1};
    a.boneMap = {kRClavicle, kRUpperArm, kRForearm, kRHand};
    for (int k = 0; k <= 10; ++k) {
        const float t = static_cast<float>(k) / 10.0f;
        KeyDesc key = RestKey(a.skeleton, a.boneMap.size());
        const float raise = std::fmin(t * 3.0f, 1.0f);
        key.rotations[1] = RowRotation(0, 0, 1, -150.0f * kDegrees * raise);
        key.rotations[2] = RowRotation(0, 0, 1, 20.0f * kDegrees * std::sin(t * 4.0f * 3.14159265f) * raise);
        if (k == 5) key.events = {"wave"};
        a.keys.push_back(key);
    }
    return a;
}

} // namespace

std::vector<NamedAnimation> FigureAnimations() {
    return {{"figure_idle", Idle()}, {"figure_walk", Walk()}, {"figure_wave", Wave()}};
}

std::vector<uint8_t> FigureTextureBmp() {
    constexpr int kSize = 64;
    // The material swatches in the order of the mesh's texture coordinates (2 x 2, top left first).
    const uint8_t swatch[4][3] = {{220, 171, 130}, {36, 46, 79}, {46, 46, 56}, {20, 20, 20}};
    // A faint seam darkens each swatch's border.
    std::vector<uint8_t> rgb;
    rgb.reserve(kSize * kSize * 3);
    for (int row = 0; row < kSize; ++row)
        for (int x = 0; x < kSize; ++x) {
            const int s = (row / 32) * 2 + x / 32;
            const bool seam = x % 32 == 0 || x % 32 == 31 || row % 32 == 0 || row % 32 == 31;
            for (int c = 0; c < 3; ++c)
                rgb.push_back(static_cast<uint8_t>(seam ? swatch[s][c] * 3 / 4 : swatch[s][c]));
        }
    return texgen::EncodeBmp(rgb, kSize, kSize);
}

} // namespace figgen
