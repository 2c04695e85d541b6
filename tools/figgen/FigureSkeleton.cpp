/*
 * Supplies the bodies' proportions and colours and builds the bone hierarchy that fits them.
 * FigureMesh asks FigureSkeleton for the bones and then scales its boxes by the same torso and
 * girth, so the lengths here and the box sizes there have to change together.
 */
#include <cmath>

#include "tools/figgen/Figure.h"

namespace figgen {

// The angle is in radians and the axis must have unit length, or the result is no unit quaternion.
// Negating the half angle gives the inverse turn: a quarter turn about y yields (0, -0.707, 0,
// 0.707).
Quat RowRotation(float ax, float ay, float az, float angle) {
    // Points are row vectors, so a matrix built from q turns them by q's inverse.
    const float half = -angle * 0.5f;
    const float s = std::sin(half);
    return {ax * s, ay * s, az * s, std::cos(half)};
}

// The empty class name is what FigureMesh tests to leave out the holster, keep the feet blended
// and take its own colour table. The swatches hold those same colours as bytes: 220 / 255 is about
// 0.86.
FigureBody DefaultFigureBody() {
    return {"", "figure", 1.0f, 1.0f, 1.0f, {{220, 171, 130}, {36, 46, 79}, {46, 46, 56}, {20, 20, 20}}};
}

// The swatches follow the order of FigureMesh's first four materials: skin, uniform, trousers,
// boots. The list is built on the first call, and the reference stays valid afterwards.
const std::vector<FigureBody>& FigureBodies() {
    // Officers in dark blue, armed men in work clothes, the lookout, staff and the kid.
    static const std::vector<FigureBody> bodies = {
        {"VSK", "vsk_body", 1.05f, 1.00f, 1.00f, {{214, 168, 128}, {30, 40, 72}, {34, 38, 52}, {18, 18, 18}}},
        {"TAC", "tac_body", 1.12f, 1.02f, 1.00f, {{176, 128, 96}, {52, 58, 44}, {44, 48, 40}, {24, 22, 20}}},
        {"BG1", "bg1_body", 1.08f, 1.00f, 1.00f, {{198, 150, 112}, {48, 42, 38}, {40, 52, 80}, {60, 40, 26}}},
        {"BG2", "bg2_body", 1.00f, 1.04f, 0.96f, {{120, 84, 60}, {110, 36, 30}, {30, 30, 34}, {40, 30, 24}}},
        {"BG3", "bg3_body", 1.18f, 0.96f, 1.04f, {{230, 186, 150}, {70, 74, 40}, {80, 70, 52}, {30, 26, 22}}},
        {"BF1", "bf1_body", 0.90f, 0.96f, 0.96f, {{200, 156, 120}, {90, 30, 60}, {30, 34, 50}, {20, 20, 24}}},
        {"MH1", "mh1_body", 1.04f, 1.00f, 1.00f, {{226, 180, 140}, {200, 120, 30}, {50, 60, 90}, {70, 50, 30}}},
        {"MH2", "mh2_body", 1.14f, 0.98f, 1.06f, {{150, 104, 76}, {150, 150, 156}, {60, 60, 64}, {26, 26, 26}}},
        {"FH1", "fh1_body", 0.86f, 0.94f, 0.94f, {{232, 190, 156}, {190, 170, 60}, {60, 50, 80}, {40, 30, 30}}},
        {"FH2", "fh2_body", 0.88f, 0.96f, 0.96f, {{136, 96, 70}, {200, 200, 210}, {40, 70, 100}, {30, 30, 40}}},
        {"PRH", "prh_body", 1.00f, 1.00f, 1.02f, {{210, 164, 126}, {200, 200, 196}, {36, 36, 40}, {16, 16, 16}}},
        {"KID", "kid_body", 0.78f, 0.82f, 1.10f, {{236, 196, 160}, {40, 140, 70}, {50, 70, 130}, {180, 40, 40}}},
    };
    return bodies;
}

// A bone's place in the list must equal its constant, since parents and boxes refer to bones by
// index. Parents come before their children because MeshBuilder adds each offset to an origin it
// has already worked out.
SkeletonDesc FigureSkeleton(const FigureBody& body) {
    // Torso and girth leave the leg lengths alone, so each body stands on the floor: 38 - 2 - 17 -
    // 17 puts the ankle at 2, and the foot's box reaches 2 below it. Girth moves the shoulder
    // joint to 2g + 5g = 7g, the edge of the widened chest box.
    const float t = body.torso, g = body.girth;
    SkeletonDesc s;
    // Track 0 names the skeleton; track 1 lets animations bob the pelvis.
    s.tracks = {{"figure", kRoot}, {"Biped Pelvis", kPelvis}};
    // Left is +x and the figure faces +z; the engine mirrors x when it poses the bones.
    s.bones = {
        {"Biped", 0xFFFF, {0, 0, 0}, {}},
        {"Biped Pelvis", kRoot, {0, 38, 0}, {}},
        {"Biped Spine", kPelvis, {0, 4 * t, 0}, {}},
        {"Biped Spine1", kSpine, {0, 6 * t, 0}, {}},
        {"Biped Spine2", kSpine1, {0, 6 * t, 0}, {}},
        {"Biped Neck", kSpine2, {0, 8 * t, 0}, {}},
        {"Biped Head", kNeck, {0, 3 * t, 0}, {}},
        {"Biped L Clavicle", kSpine2, {2 * g, 6 * t, 0}, {}},
        {"Biped L UpperArm", kLClavicle, {5 * g, 0, 0}, {}},
        {"Biped L Forearm", kLUpperArm, {0, -12 * t, 0}, {}},
        {"Biped L Hand", kLForearm, {0, -11 * t, 0}, {}},
        {"Biped R Clavicle", kSpine2, {-2 * g, 6 * t, 0}, {}},
        {"Biped R UpperArm", kRClavicle, {-5 * g, 0, 0}, {}},
        {"Biped R Forearm", kRUpperArm, {0, -12 * t, 0}, {}},
        {"Biped R Hand", kRForearm, {0, -11 * t, 0}, {}},
        {"Biped L Thigh", kPelvis, {4 * g, -2, 0}, {}},
        {"Biped L Calf", kLThigh, {0, -17, 0}, {}},
        {"Biped L Foot", kLCalf, {0, -17, 0}, {}},
        {"Biped L Toe0", kLFoot, {0, -2, 5}, {}},
        {"Biped R Thigh", kPelvis, {-4 * g, -2, 0}, {}},
        {"Biped R Calf", kRThigh, {0, -17, 0}, {}},
        {"Biped R Foot", kRCalf, {0, -17, 0}, {}},
        {"Biped R Toe0", kRFoot, {0, -2, 5}, {}},
    };
    return s;
}

} // namespace figgen
