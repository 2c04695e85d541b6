#pragma once
// The project's own low-polygon human figure: a 23-bone biped with the bone names the game
// looks up, a box mesh with hit colours per body location, and a few animations.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/figgen/FigureFiles.h"

namespace figgen {

// Indices of the figure's bones the animations move.
enum FigureBone : uint16_t {
    kRoot = 0,
    kPelvis = 1,
    kSpine = 2,
    kSpine1 = 3,
    kSpine2 = 4,
    kNeck = 5,
    kHead = 6,
    kLClavicle = 7,
    kLUpperArm = 8,
    kLForearm = 9,
    kLHand = 10,
    kRClavicle = 11,
    kRUpperArm = 12,
    kRForearm = 13,
    kRHand = 14,
    kLThigh = 15,
    kLCalf = 16,
    kLFoot = 17,
    kLToe = 18,
    kRThigh = 19,
    kRCalf = 20,
    kRFoot = 21,
    kRToe = 22,
    kFigureBoneCount = 23
};

// The figure's texture as named inside the mesh (with a folder, as exporters write it).
inline constexpr const char* kFigureTextureName = "textures\\figure";

SkeletonDesc FigureSkeleton();
MeshDesc FigureMesh();

struct NamedAnimation {
    std::string name; // the file name without ".gsa"
    AnimDesc animation;
};
std::vector<NamedAnimation> FigureAnimations();

// The texture: a 64 x 64 24-bit BMP of colour swatches, one per material.
std::vector<uint8_t> FigureTextureBmp();

// A row-vector rotation of angle radians about a unit axis, as the engine's matrices apply it.
Quat RowRotation(float ax, float ay, float az, float angle);

} // namespace figgen
