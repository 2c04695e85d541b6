// The default figure's animations: standing, a walk cycle with footstep events, and a wave of the
// right arm that carries rotation tracks for the arm's bones only. Then the character classes'
// shared set.
#include <array>
#include <cmath>
#include <utility>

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

// A gait cycle of nine keys: the legs swing about the x axis (forward and back) or the z axis
// (sideways), the root travels by travel over the cycle. Each foot reports its plant and lift.
struct Gait {
    Vec3 travel;
    bool sideways = false;
    float swing = 25.0f; // degrees of the thighs' swing
    float bend = 30.0f;  // degrees of the knee on the forward swing
    float armSwing = 15.0f;
    float bob = 0.8f;
    // 1 bends the knees the way a knee bends (the foot goes back); the default figure's walk was
    // first written with -1 and its pictures are kept.
    float knee = 1.0f;
};

AnimDesc GaitCycle(const Gait& gait) {
    AnimDesc a;
    a.skeleton = FigureSkeleton();
    a.trackTags = {0, 1};
    constexpr int kKeys = 9;
    const float ax = gait.sideways ? 0.0f : 1.0f, az = gait.sideways ? 1.0f : 0.0f;
    for (int k = 0; k < kKeys; ++k) {
        const float along = static_cast<float>(k) / (kKeys - 1);
        const float phase = along * 2.0f * 3.14159265f;
        const float swing = std::sin(phase);
        KeyDesc key = RestKey(a.skeleton, kFigureBoneCount);
        key.root = {gait.travel.x * along, gait.travel.y * along, gait.travel.z * along};
        key.rotations[kLThigh] = RowRotation(ax, 0, az, gait.swing * kDegrees * swing);
        key.rotations[kRThigh] = RowRotation(ax, 0, az, -gait.swing * kDegrees * swing);
        key.rotations[kLCalf] = RowRotation(1, 0, 0, gait.knee * gait.bend * kDegrees * std::fmax(0.0f, -swing));
        key.rotations[kRCalf] = RowRotation(1, 0, 0, gait.knee * gait.bend * kDegrees * std::fmax(0.0f, swing));
        key.rotations[kLUpperArm] = RowRotation(1, 0, 0, -gait.armSwing * kDegrees * swing);
        key.rotations[kRUpperArm] = RowRotation(1, 0, 0, gait.armSwing * kDegrees * swing);
        key.translations[1].y += gait.bob * std::fabs(std::cos(phase));
        // The left foot comes down as the cycle starts, the right lifts off behind it; half a
        // cycle later the feet change over.
        if (k == 0) key.events = {"LPLANT"};
        if (k == 1) key.events = {"RLIFT"};
        if (k == kKeys / 2) key.events = {"RPLANT"};
        if (k == kKeys / 2 + 1) key.events = {"LLIFT"};
        a.keys.push_back(key);
    }
    return a;
}

AnimDesc Walk() {
    return GaitCycle({{0.0f, 0.0f, 40.0f}, false, 25.0f, 30.0f, 15.0f, 0.8f, -1.0f});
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

// A clip of keys + 1 keys from the rest pose, each shaped by pose at its time t in [0, 1].
template <typename Pose> AnimDesc Clip(int keys, const char* eventAtMiddle, Pose pose) {
    AnimDesc a;
    a.skeleton = FigureSkeleton();
    a.trackTags = {0, 1};
    for (int k = 0; k <= keys; ++k) {
        KeyDesc key = RestKey(a.skeleton, kFigureBoneCount);
        pose(key, static_cast<float>(k) / static_cast<float>(keys));
        if (eventAtMiddle != nullptr && k == keys / 2) key.events = {eventAtMiddle};
        a.keys.push_back(key);
    }
    return a;
}

// Knees bent forward so that the pelvis sinks by drop while the feet stay flat under it.
void Crouch(KeyDesc& key, float drop) {
    constexpr float kLeg = 17.0f;
    const float angle = std::acos(1.0f - drop / (2.0f * kLeg));
    for (const auto& [thigh, calf, foot] : {std::array<int, 3>{kLThigh, kLCalf, kLFoot}, {kRThigh, kRCalf, kRFoot}}) {
        key.rotations[thigh] = RowRotation(1, 0, 0, -angle);
        key.rotations[calf] = RowRotation(1, 0, 0, 2.0f * angle);
        key.rotations[foot] = RowRotation(1, 0, 0, -angle);
    }
    key.translations[1].y -= drop;
}

// The right arm raised to the front by raise (0 at the side, 1 held level).
void RaiseRightArm(KeyDesc& key, float raise) {
    key.rotations[kRUpperArm] = RowRotation(1, 0, 0, 80.0f * kDegrees * raise);
    key.rotations[kRForearm] = RowRotation(1, 0, 0, 10.0f * kDegrees * raise);
}

// The side a body goes down to: the axis it turns about and the turn's sign.
struct Side {
    float x, z, sign;
};
constexpr Side kForward{1, 0, 1}, kBackward{1, 0, -1}, kLeftward{0, 1, 1}, kRightward{0, 1, -1};

// Going down to the floor by t (0 standing, 1 lying): the knees give for the first third, then
// the pelvis turns the whole body over to the side and sinks to the trunk's half depth above the
// floor (on a side, to the reach of the widest body's shoulder and arm).
void LieDown(KeyDesc& key, const Side& side, float t) {
    constexpr float kLyingFlat = 4.5f, kLyingSide = 10.5f;
    const float buckle = std::fmin(t * 3.0f, 1.0f);
    const float over = std::fmax(0.0f, (t - 1.0f / 3.0f) * 1.5f);
    const float standing = key.translations[1].y;
    // The legs straighten again as the body goes over.
    Crouch(key, 10.0f * buckle * (1.0f - over));
    const float lying = side.x != 0 ? kLyingFlat : kLyingSide;
    key.translations[1].y = (standing - 10.0f * buckle) * (1.0f - over) + lying * over;
    key.rotations[kPelvis] = RowRotation(side.x, 0, side.z, side.sign * 90.0f * kDegrees * over);
    // Face down the feet stretch, so that the toes lie along the floor rather than in it.
    if (side.x != 0 && side.sign > 0)
        for (const int foot : {kLFoot, kRFoot})
            key.rotations[foot] = RowRotation(1, 0, 0, 80.0f * kDegrees * over);
}

AnimDesc Stand() {
    AnimDesc a = Idle();
    a.version = 0x402;
    return a;
}

std::vector<NamedAnimation> SharedClassAnimations() {
    const float pi = 3.14159265f;
    std::vector<NamedAnimation> list;
    list.push_back({"stand", Stand()});
    list.push_back({"crouch", Clip(4, nullptr, [](KeyDesc& key, float) { Crouch(key, 12.0f); })});
    list.push_back({"takeout", Clip(6, nullptr, [](KeyDesc& key, float t) { RaiseRightArm(key, t); })});
    list.push_back({"putaway", Clip(6, nullptr, [](KeyDesc& key, float t) { RaiseRightArm(key, 1.0f - t); })});
    // The use reports its sound half way, as the hand's item clicks.
    list.push_back({"use", Clip(6, "sound=click", [pi](KeyDesc& key, float t) {
                        RaiseRightArm(key, 1.0f);
                        key.rotations[kRForearm] = RowRotation(1, 0, 0, (10.0f + 20.0f * std::sin(t * pi)) * kDegrees);
                    })});
    // The left hand comes over to the right one and back.
    list.push_back({"reload", Clip(10, nullptr, [pi](KeyDesc& key, float t) {
                        RaiseRightArm(key, 0.8f);
                        const float reach = std::sin(t * pi);
                        key.rotations[kLUpperArm] = RowRotation(1, 0, 0, 60.0f * kDegrees * reach);
                        key.rotations[kLForearm] = RowRotation(0, 1, 0, -40.0f * kDegrees * reach);
                    })});
    // The guns' rows move as the shared take-out and reload do; the gun is raised
    // as it is taken out and lowered as it is put away. An item in hand opens a
    // door or takes evidence as the bare hand's use moves.
    const std::pair<const char*, const char*> gunRows[] = {{"takeout", "gun_takeout"},
                                                           {"reload", "gun_reload"},
                                                           {"takeout", "gun_raise"},
                                                           {"putaway", "gun_lower"},
                                                           {"use", "genuse"}};
    for (const auto& [shared, own] : gunRows)
        for (const NamedAnimation& a : std::vector<NamedAnimation>(list))
            if (a.name == shared) list.push_back({own, a.animation});
    // Hands up, then hands behind the back.
    list.push_back({"comply", Clip(6, nullptr, [](KeyDesc& key, float t) {
                        key.rotations[kLUpperArm] = RowRotation(0, 0, 1, 150.0f * kDegrees * t);
                        key.rotations[kRUpperArm] = RowRotation(0, 0, 1, -150.0f * kDegrees * t);
                    })});
    list.push_back({"secure", Clip(6, nullptr, [](KeyDesc& key, float t) {
                        key.rotations[kLUpperArm] = RowRotation(1, 0, 0, -30.0f * kDegrees * t);
                        key.rotations[kRUpperArm] = RowRotation(1, 0, 0, -30.0f * kDegrees * t);
                        key.rotations[kLForearm] = RowRotation(0, 1, 0, 60.0f * kDegrees * t);
                        key.rotations[kRForearm] = RowRotation(0, 1, 0, -60.0f * kDegrees * t);
                    })});
    list.push_back({"die", Clip(8, nullptr, [](KeyDesc& key, float t) { LieDown(key, kForward, t); })});
    // The idle stance and two fidgets: a look to the side and a shrug.
    list.push_back({"stand_0", Stand()});
    list.push_back({"stand_1", Clip(8, nullptr, [pi](KeyDesc& key, float t) {
                        key.rotations[kSpine] = RowRotation(0, 1, 0, 25.0f * kDegrees * std::sin(t * pi));
                    })});
    list.push_back({"stand_2", Clip(8, nullptr, [pi](KeyDesc& key, float t) {
                        const float up = 20.0f * kDegrees * std::sin(t * pi);
                        key.rotations[kLUpperArm] = RowRotation(0, 0, 1, up);
                        key.rotations[kRUpperArm] = RowRotation(0, 0, 1, -up);
                    })});
    list.push_back({"stand_to_crouch", Clip(4, nullptr, [](KeyDesc& key, float t) { Crouch(key, 12.0f * t); })});
    list.push_back(
        {"crouch_to_stand", Clip(4, nullptr, [](KeyDesc& key, float t) { Crouch(key, 12.0f * (1.0f - t)); })});
    // Lying hurt where the fall to each side left the body, the trunk stirring a little.
    const std::pair<const char*, Side> downed[] = {
        {"downed_F", kForward}, {"downed_B", kBackward}, {"downed_L", kLeftward}, {"downed_R", kRightward}};
    for (const auto& [name, downedSide] : downed)
        list.push_back({name, Clip(6, nullptr, [side = downedSide, pi](KeyDesc& key, float t) {
                            LieDown(key, side, 1.0f);
                            key.rotations[kSpine] =
                                RowRotation(side.x, 0, side.z, -side.sign * 5.0f * kDegrees * std::sin(t * pi));
                        })});
    // The tactical items' uses: the hand works at a height, throws, or reaches out.
    const struct {
        const char* name;
        float raise;
    } works[] = {{"picklock", 0.8f}, {"picklow", 0.4f}, {"pickhigh", 1.2f}, {"c2place", 0.8f},
                 {"c2low", 0.4f},    {"c2high", 1.2f},  {"wand", 0.6f},     {"cuff", 0.5f}};
    for (const auto& work : works) {
        const float raise = work.raise;
        list.push_back({work.name, Clip(8, nullptr, [raise, pi](KeyDesc& key, float t) {
                            RaiseRightArm(key, raise);
                            key.rotations[kRForearm] = RowRotation(0, 1, 0, 15.0f * kDegrees * std::sin(t * 4 * pi));
                        })});
    }
    list.push_back({"throw", Clip(8, nullptr, [](KeyDesc& key, float t) { RaiseRightArm(key, 1.6f - 1.2f * t); })});
    // Falls and deaths: the knees give, then the whole body goes over to the side it lands on
    // and ends lying on the floor, as the downed rows go on.
    const std::pair<const char*, Side> falls[] = {{"fall", kForward},    {"fall_F", kForward},   {"fall_B", kBackward},
                                                  {"fall_L", kLeftward}, {"fall_R", kRightward}, {"die_F", kForward},
                                                  {"die_B", kBackward},  {"die_L", kLeftward},   {"die_R", kRightward}};
    for (const auto& [name, fallSide] : falls)
        list.push_back({name, Clip(8, nullptr, [side = fallSide](KeyDesc& key, float t) { LieDown(key, side, t); })});
    // Stunned: a flashbang's victim doubles over with an arm across the eyes; gas bends the
    // body over, coughing, both hands at the face.
    list.push_back({"flashbanged", Clip(10, nullptr, [pi](KeyDesc& key, float t) {
                        const float hold = std::sin(t * pi);
                        Crouch(key, 6.0f * hold);
                        key.rotations[kSpine1] = RowRotation(1, 0, 0, -35.0f * kDegrees * hold);
                        key.rotations[kRUpperArm] = RowRotation(1, 0, 0, 120.0f * kDegrees * hold);
                        key.rotations[kRForearm] = RowRotation(0, 1, 0, -70.0f * kDegrees * hold);
                        key.rotations[kLUpperArm] = RowRotation(0, 0, 1, 40.0f * kDegrees * hold);
                    })});
    list.push_back({"gassed", Clip(12, nullptr, [pi](KeyDesc& key, float t) {
                        const float hold = std::sin(t * pi);
                        const float cough = 8.0f * std::fabs(std::sin(t * 6.0f * pi));
                        key.rotations[kSpine] = RowRotation(1, 0, 0, -(30.0f + cough) * kDegrees * hold);
                        for (const int arm : {kLUpperArm, kRUpperArm})
                            key.rotations[arm] = RowRotation(1, 0, 0, 110.0f * kDegrees * hold);
                        for (const int fore : {kLForearm, kRForearm})
                            key.rotations[fore] = RowRotation(1, 0, 0, 40.0f * kDegrees * hold);
                    })});
    return list;
}

} // namespace

std::vector<NamedAnimation> ClassAnimations(const std::vector<FigureBody>& bodies) {
    std::vector<NamedAnimation> list = SharedClassAnimations();
    // One walk and one run for each direction; the moves of every class are the same clips
    // under the names the classes' move rows build.
    struct Move {
        const char* suffix;
        Gait gait;
    };
    const Move moves[] = {
        {"", {{0, 0, 40}}},
        {"_F_Slow", {{0, 0, 40}}},
        {"_B_Slow", {{0, 0, -32}, false, -20.0f}},
        {"_L_Slow", {{-30, 0, 0}, true, 12.0f, 10.0f, 4.0f}},
        {"_R_Slow", {{30, 0, 0}, true, -12.0f, 10.0f, 4.0f}},
        {"_F_Fast", {{0, 0, 90}, false, 40.0f, 60.0f, 35.0f, 1.6f}},
        {"_B_Fast", {{0, 0, -60}, false, -30.0f, 40.0f, 25.0f, 1.2f}},
        {"_L_Fast", {{-60, 0, 0}, true, 20.0f, 20.0f, 8.0f, 1.2f}},
        {"_R_Fast", {{60, 0, 0}, true, -20.0f, 20.0f, 8.0f, 1.2f}},
    };
    // Into the closet (a crouch while backing in), out again, and dying inside it.
    const AnimDesc hide = Clip(8, nullptr, [](KeyDesc& key, float t) {
        Crouch(key, 8.0f * t);
        key.root = {0, 0, -20.0f * t};
    });
    const AnimDesc unhide = Clip(8, nullptr, [](KeyDesc& key, float t) {
        Crouch(key, 8.0f * (1.0f - t));
        key.root = {0, 0, 20.0f * t};
    });
    AnimDesc hideDie;
    for (const NamedAnimation& named : list)
        if (named.name == "die") hideDie = named.animation;
    for (const FigureBody& body : bodies) {
        for (const Move& move : moves) {
            list.push_back({body.className + "_Move" + move.suffix, GaitCycle(move.gait)});
            // The wounded form limps along at a little over half the pace.
            if (move.suffix[0]) {
                Gait hurt = move.gait;
                hurt.travel = {hurt.travel.x * 0.6f, hurt.travel.y * 0.6f, hurt.travel.z * 0.6f};
                hurt.swing *= 0.6f;
                list.push_back({body.className + "_Move" + move.suffix + "_W", GaitCycle(hurt)});
            }
        }
        list.push_back({body.className + "_hide_closet", hide});
        list.push_back({body.className + "_unhide_closet", unhide});
        list.push_back({body.className + "_hide_closet_die", hideDie});
    }
    return list;
}

std::vector<NamedAnimation> FigureAnimations() {
    return {{"figure_idle", Idle()}, {"figure_walk", Walk()}, {"figure_wave", Wave()}};
}

std::vector<uint8_t> FigureTextureBmp(const FigureBody& body) {
    constexpr int kSize = 64;
    // The material swatches in the order of the mesh's texture coordinates (2 x 2, top left first).
    const auto& swatch = body.swatches;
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
