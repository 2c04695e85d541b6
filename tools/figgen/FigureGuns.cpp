// The box meshes of the guns and of the casings and magazines they throw.
#include "tools/figgen/FigureGuns.h"

#include <array>
#include <utility>

#include "tools/figgen/Figure.h"

namespace figgen {
namespace {

// The values index the names and colours in GunMesh and number the mesh's materials, so their
// order must match.
enum GunMaterial : uint16_t { kMetal, kMagazine, kGunMaterialCount };

struct GunBox {
    Vec3 min, max;
    uint16_t material;
};

// The boxes' corners, rigid on the root bone, and their faces grouped by material.
void AddBoxes(MeshDesc& mesh, const std::vector<GunBox>& boxes, uint16_t materialCount) {
    // The bits of i choose the corner: 1 for max x, 2 for max y, 4 for max z, so corner 5 is max
    // x, min y, max z. Box b owns positions 8b to 8b + 7, which the face loop counts on, so the
    // mesh must come in empty.
    for (const GunBox& box : boxes) {
        for (int i = 0; i < 8; ++i)
            mesh.positions.push_back(
                {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y, (i & 4) ? box.max.z : box.min.z});
    }
    mesh.boneRanges.push_back({0, 0, static_cast<uint16_t>(mesh.positions.size()), 0});
    // The four coordinates serve every side alike and stay inside one quarter of the texture: on a
    // 64-pixel sheet, 8 to 24 and 40 to 56, clear of the darkened swatch borders.
    mesh.texCoords = {{0.125f, 0.625f}, {0.375f, 0.625f}, {0.375f, 0.875f}, {0.125f, 0.875f}};

    // Each row walks round the side's rim, so that corners 0-1-2 and 0-2-3 split it into two
    // triangles. The winding is settled below.
    static const int kSides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                     {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    // Going material by material keeps each one's faces in an unbroken run, as a group is just a
    // first face and a count.
    for (uint16_t m = 0; m < materialCount; ++m) {
        const uint16_t firstFace = static_cast<uint16_t>(mesh.faces.size());
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (boxes[b].material != m) continue;
            const uint16_t base = static_cast<uint16_t>(b * 8);
            const GunBox& box = boxes[b];
            const Vec3 centre{(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                              (box.min.z + box.max.z) * 0.5f};
            for (const auto& corners : kSides) {
                // The engine mirrors x, which turns every winding over: a face points inward here.
                int side[4] = {corners[0], corners[1], corners[2], corners[3]};
                const Vec3 a = mesh.positions[base + side[0]], p1 = mesh.positions[base + side[1]],
                           p2 = mesh.positions[base + side[2]];
                const Vec3 u{p1.x - a.x, p1.y - a.y, p1.z - a.z}, v{p2.x - a.x, p2.y - a.y, p2.z - a.z};
                const Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
                // A positive product means the normal n points away from the centre; swapping the
                // second and fourth corners reverses the winding and keeps the rim order. For a
                // box from -1 to 1 the side 0, 4, 6, 2 has n = (-4, 0, 0) and a product of 4, so
                // it becomes 0, 2, 6, 4.
                if (n.x * (a.x - centre.x) + n.y * (a.y - centre.y) + n.z * (a.z - centre.z) > 0.0f)
                    std::swap(side[1], side[3]);
                // Taken before anything is pushed: f and f + 1 are the triangles added after the
                // loop, and c + i numbers both a corner and its normal list, so the two lists must
                // grow together. Sides share no corners, which keeps their normals flat.
                const uint16_t c = static_cast<uint16_t>(mesh.corners.size());
                const uint16_t f = static_cast<uint16_t>(mesh.faces.size());
                for (int i = 0; i < 4; ++i) {
                    mesh.corners.push_back({static_cast<uint16_t>(i), static_cast<uint16_t>(base + side[i]),
                                            static_cast<uint16_t>(c + i), 0});
                    mesh.normalLists.push_back({f, static_cast<uint16_t>(f + 1)});
                }
                mesh.faces.push_back({c, static_cast<uint16_t>(c + 1), static_cast<uint16_t>(c + 2)});
                mesh.faces.push_back({c, static_cast<uint16_t>(c + 2), static_cast<uint16_t>(c + 3)});
            }
        }
        // A material without boxes gets no group, as with a gun whose magazine is 0; its entry in
        // the material list remains.
        if (mesh.faces.size() > firstFace)
            mesh.groups.push_back({m, firstFace, static_cast<uint16_t>(mesh.faces.size() - firstFace), 0});
    }
}

} // namespace

const std::vector<GunModel>& GunModels() {
    static const std::vector<GunModel> models = {
        {"m4", 30.0f, 3.0f, 7.0f},   {"mp5", 22.0f, 3.0f, 8.0f}, {"benelli", 36.0f, 2.5f, 0.0f},
        {"MP5S", 27.0f, 3.0f, 8.0f}, {"1911", 8.5f, 1.6f, 4.0f},
    };
    return models;
}

const std::vector<GunModel>& ThrownModels() {
    static const std::vector<GunModel> models = {{"grenade", 3.0f, 3.0f, 0.0f}, {"chemstick", 5.0f, 1.0f, 0.0f}};
    return models;
}

MeshDesc GunMesh(const GunModel& gun) {
    MeshDesc mesh;
    mesh.skeleton.tracks = {{gun.name, 0}};
    // The barrel bone only marks the far end; AddBoxes ties all the geometry to bone 0.
    mesh.skeleton.bones = {{"Gun", 0xFFFF, {0, 0, 0}, {}}, {"Gun Barrel", 0, {0, 0, gun.length}, {}}};
    // w is half the width, so the receiver is as wide as it is high: height 3 gives x from -1.5 to
    // 1.5 and a grip reaching down to y = -4.5.
    const float h = gun.height, w = gun.height * 0.5f;
    std::vector<GunBox> boxes = {
        // Receiver and barrel along +z from the grip, the grip itself below.
        {{-w, 0.0f, -2.0f}, {w, h, gun.length}, kMetal},
        {{-w * 0.8f, -h * 1.5f, -2.0f}, {w * 0.8f, 0.0f, 1.0f}, kMetal},
    };
    if (gun.magazine > 0.0f) boxes.push_back({{-w * 0.7f, -gun.magazine, 2.0f}, {w * 0.7f, 0.0f, 4.5f}, kMagazine});

    AddBoxes(mesh, boxes, kGunMaterialCount);
    mesh.textures = {std::string(kFigureTextureFolder) + "figure"};
    const char* names[kGunMaterialCount] = {"metal", "MAG"};
    const float colours[kGunMaterialCount][3] = {{0.12f, 0.12f, 0.13f}, {0.2f, 0.2f, 0.2f}};
    for (int m = 0; m < kGunMaterialCount; ++m) {
        MaterialDesc material;
        material.name = names[m];
        material.textures = {{1, 0}};
        for (int i = 0; i < 3; ++i)
            material.colour[i] = colours[m][i];
        mesh.materials.push_back(material);
    }
    // The muzzle points along the barrel; the flashlight sits under it.
    mesh.grips = {GripDesc{"muzzle", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, h * 0.5f, gun.length}, 0},
                  GripDesc{"flashlight", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, -0.5f, gun.length * 0.8f}, 0}};
    // The first nine placement values are the identity rotation, the last three the position, here
    // the mesh's origin.
    mesh.grippers = {GripDesc{"grip1", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 0}};
    return mesh;
}

const std::vector<DebrisModel>& DebrisModels() {
    static const std::vector<DebrisModel> models = {
        {"shell_rifle", {0.25f, 0.25f, 1.8f}, {0.78f, 0.62f, 0.25f}},
        {"shell_pistol", {0.25f, 0.25f, 0.8f}, {0.78f, 0.62f, 0.25f}},
        {"shell_shotgun", {0.45f, 0.45f, 2.4f}, {0.70f, 0.12f, 0.10f}},
        {"mag_rifle", {0.6f, 3.5f, 1.2f}, {0.18f, 0.18f, 0.19f}},
        {"mag_smg", {0.5f, 4.0f, 0.9f}, {0.18f, 0.18f, 0.19f}},
        {"mag_shotgun", {0.7f, 0.7f, 2.6f}, {0.70f, 0.12f, 0.10f}},
        {"mag_pistol", {0.4f, 2.2f, 0.7f}, {0.20f, 0.20f, 0.21f}},
    };
    return models;
}

MeshDesc DebrisMesh(const DebrisModel& model) {
    MeshDesc mesh;
    mesh.skeleton.tracks = {{model.name, 0}};
    mesh.skeleton.bones = {{"Root", 0xFFFF, {0, 0, 0}, {}}};
    // The size is used as half extents around the origin, so a z of 1.8 makes a box 3.6 long.
    const Vec3 h{model.size.x, model.size.y, model.size.z};
    AddBoxes(mesh, {{{-h.x, -h.y, -h.z}, {h.x, h.y, h.z}, 0}}, 1);
    mesh.textures = {std::string(kFigureTextureFolder) + "figure"};
    MaterialDesc material;
    material.name = "metal";
    material.textures = {{1, 0}};
    for (int i = 0; i < 3; ++i)
        material.colour[i] = model.colour[i];
    mesh.materials.push_back(material);
    return mesh;
}

MeshDesc LauncherMesh() {
    enum : uint16_t { kBody, kMarker, kCount };
    MeshDesc mesh;
    mesh.skeleton.tracks = {{"launcher", 0}};
    mesh.skeleton.bones = {{"Launcher", 0xFFFF, {0, 0, 0}, {}}};
    // The parts stack up from y = 0: foot to 4, post to 26, tube to 34. The marker caps the tube
    // from z = 24 to 26; its own material puts its 12 faces in a separate group after the body's
    // 36.
    AddBoxes(mesh,
             {
                 {{-6.0f, 0.0f, -6.0f}, {6.0f, 4.0f, 6.0f}, kBody},     // the foot
                 {{-1.5f, 4.0f, -1.5f}, {1.5f, 26.0f, 1.5f}, kBody},    // the post
                 {{-4.0f, 26.0f, -16.0f}, {4.0f, 34.0f, 24.0f}, kBody}, // the tube
                 {{-3.0f, 27.0f, 24.0f}, {3.0f, 33.0f, 26.0f}, kMarker},
             },
             kCount);
    mesh.textures = {std::string(kFigureTextureFolder) + "figure"};
    const char* names[kCount] = {"metal", "tube_start"};
    const float colours[kCount][3] = {{0.22f, 0.26f, 0.2f}, {0.9f, 0.1f, 0.1f}};
    for (int m = 0; m < kCount; ++m) {
        MaterialDesc material;
        material.name = names[m];
        material.textures = {{1, 0}};
        for (int i = 0; i < 3; ++i)
            material.colour[i] = colours[m][i];
        mesh.materials.push_back(material);
    }
    // At the tube's mouth, pointing out along it.
    mesh.grips = {GripDesc{"TUBE_START", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 30.0f, 26.0f}, 0}};
    return mesh;
}

MeshDesc MissileMesh() {
    // With half extents of 1, 1 and 6 the body measures 2 x 2 x 12, centred on its only bone.
    return DebrisMesh({"missile", {1.0f, 1.0f, 6.0f}, {0.75f, 0.75f, 0.72f}});
}

} // namespace figgen
