#include <cmath>

#include "tools/figgen/Figure.h"

namespace figgen {

Quat RowRotation(float ax, float ay, float az, float angle) {
    // Points are row vectors, so a matrix built from q turns them by q's inverse.
    const float half = -angle * 0.5f;
    const float s = std::sin(half);
    return {ax * s, ay * s, az * s, std::cos(half)};
}

SkeletonDesc FigureSkeleton() {
    SkeletonDesc s;
    // Track 0 names the skeleton; track 1 lets animations bob the pelvis.
    s.tracks = {{"figure", kRoot}, {"Biped Pelvis", kPelvis}};
    // Left is +x and the figure faces +z; the engine mirrors x when it poses the bones.
    s.bones = {
        {"Biped", 0xFFFF, {0, 0, 0}, {}},
        {"Biped Pelvis", kRoot, {0, 38, 0}, {}},
        {"Biped Spine", kPelvis, {0, 4, 0}, {}},
        {"Biped Spine1", kSpine, {0, 6, 0}, {}},
        {"Biped Spine2", kSpine1, {0, 6, 0}, {}},
        {"Biped Neck", kSpine2, {0, 8, 0}, {}},
        {"Biped Head", kNeck, {0, 3, 0}, {}},
        {"Biped L Clavicle", kSpine2, {2, 6, 0}, {}},
        {"Biped L UpperArm", kLClavicle, {5, 0, 0}, {}},
        {"Biped L Forearm", kLUpperArm, {0, -12, 0}, {}},
        {"Biped L Hand", kLForearm, {0, -11, 0}, {}},
        {"Biped R Clavicle", kSpine2, {-2, 6, 0}, {}},
        {"Biped R UpperArm", kRClavicle, {-5, 0, 0}, {}},
        {"Biped R Forearm", kRUpperArm, {0, -12, 0}, {}},
        {"Biped R Hand", kRForearm, {0, -11, 0}, {}},
        {"Biped L Thigh", kPelvis, {4, -2, 0}, {}},
        {"Biped L Calf", kLThigh, {0, -17, 0}, {}},
        {"Biped L Foot", kLCalf, {0, -17, 0}, {}},
        {"Biped L Toe0", kLFoot, {0, -2, 5}, {}},
        {"Biped R Thigh", kPelvis, {-4, -2, 0}, {}},
        {"Biped R Calf", kRThigh, {0, -17, 0}, {}},
        {"Biped R Foot", kRCalf, {0, -17, 0}, {}},
        {"Biped R Toe0", kRFoot, {0, -2, 5}, {}},
    };
    return s;
}

} // namespace figgen
