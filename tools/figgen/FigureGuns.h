#pragma once
// The guns' models: a few boxes on a two-bone skeleton (root at the grip,
// the second bone along the barrel), with the grips "muzzle" and "flashlight",
// the magazine as its own part "MAG", and a gripper that hangs the gun in a
// figure's right hand.
#include <string>
#include <vector>

#include "tools/figgen/FigureFiles.h"

namespace figgen {

struct GunModel {
    std::string name; // also the mesh's file name
    float length = 24.0f;
    float height = 3.0f;
    float magazine = 6.0f; // how far the magazine reaches below the receiver
};

const std::vector<GunModel>& GunModels();
MeshDesc GunMesh(const GunModel& gun);

// Shell casings and dropped magazines: one box on one bone, in one colour.
struct DebrisModel {
    std::string name; // also the mesh's file name
    Vec3 size;        // half extents
    float colour[3];
};

const std::vector<DebrisModel>& DebrisModels();
MeshDesc DebrisMesh(const DebrisModel& model);
// The thrown things, made the same way: the grenades' canister and the light stick.
const std::vector<GunModel>& ThrownModels();

// The level's missile launcher: a tube on a stand whose mouth carries the grip
// "TUBE_START" (along the tube) and a marker part "tube_start"; and the missile
// it fires, a slim body along +z.
MeshDesc LauncherMesh();
MeshDesc MissileMesh();

} // namespace figgen
