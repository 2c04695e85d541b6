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
inline constexpr const char* kFigureTextureFolder = "textures\\";

// A body type's proportions and colours. The legs keep one length for every body, so that the
// shared animations, which carry the pelvis height, set every figure's feet on the ground.
struct FigureBody {
    std::string className;       // the character class whose data file names this body
    std::string meshName;        // also the name of its texture
    float girth = 1.0f;          // widths and depths of the boxes
    float torso = 1.0f;          // lengths of the spine, neck and arms
    float head = 1.0f;           // size of the head
    uint8_t swatches[4][3] = {}; // skin, upper clothes, lower clothes, shoes
};

// The default figure (the engine demo's walker) and one body per character class.
FigureBody DefaultFigureBody();
const std::vector<FigureBody>& FigureBodies();

SkeletonDesc FigureSkeleton(const FigureBody& body = DefaultFigureBody());
MeshDesc FigureMesh(const FigureBody& body = DefaultFigureBody());

struct NamedAnimation {
    std::string name; // the file name without ".gsa"
    AnimDesc animation;
};
// The default figure's idle, walk and wave.
std::vector<NamedAnimation> FigureAnimations();
// The animation set shared by the character classes: files named as the classes' data files
// name their rows (move and hide rows carry the class name).
std::vector<NamedAnimation> ClassAnimations(const std::vector<FigureBody>& bodies);

// The texture: a 64 x 64 24-bit BMP of colour swatches, one per material.
std::vector<uint8_t> FigureTextureBmp(const FigureBody& body = DefaultFigureBody());

// A row-vector rotation of angle radians about a unit axis, as the engine's matrices apply it.
Quat RowRotation(float ax, float ay, float az, float angle);

} // namespace figgen
