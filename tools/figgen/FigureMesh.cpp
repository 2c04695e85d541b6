// The figure's mesh: one box per body segment, rigid on its bone, with the corners at the joint
// end blended half and half with the parent bone so that the joints bend without tearing.

#include "tools/figgen/Figure.h"

namespace figgen {
namespace {

// The holster is its own material, so that the game can hide the holstered handgun; the name
// plate too, so that the game can write the officer's name on a copy of its texture.
enum Material : int { kSkinMaterial, kUniform, kTrousers, kBoots, kHandgun, kNamePlate, kMaterialCount };

// The plate's own texture, four times as wide as it is tall; the game writes the name along its top.
constexpr const char* kNamePlateTexture = "vsk_nameplate";
constexpr float kPlateBandTop = 0.0f, kPlateBandBottom = 0.5f;

bool WearsNamePlate(const FigureBody& body) {
    return body.className == "VSK" || body.className == "TAC";
}

struct Box {
    uint16_t bone;
    Vec3 min, max; // in the bone's space
    int material;
    // The face at y = jointY meets the parent: its corners are blended and take jointCode.
    bool blended;
    bool jointAtMax;
    uint32_t code, jointCode;
};

// Body location codes the game reads from hit colours.
constexpr uint32_t kHeadCode = 0x000040, kNeckCode = 0x000080, kChest = 0x0000C0, kAbdomen = 0x0000F8,
                   kPelvisCode = 0xF80000;
constexpr uint32_t kRShoulder = 0x004040, kRElbow = 0x008080, kRForearmCode = 0x00C0C0, kRHandCode = 0x00F8F8;
constexpr uint32_t kLShoulder = 0x404000, kLElbow = 0x808000, kLForearmCode = 0xC0C000, kLHandCode = 0xF8F800;
constexpr uint32_t kRThighCode = 0x400040, kRKnee = 0x800080, kRShin = 0xC000C0, kRFootCode = 0xF800F8;
constexpr uint32_t kLThighCode = 0x004000, kLKnee = 0x008000, kLShin = 0x00C000, kLFootCode = 0x00F800;

std::vector<Box> FigureBoxes(const FigureBody& body) {
    const auto arm = [](uint16_t upper, uint16_t fore, uint16_t hand, uint32_t shoulder, uint32_t elbow,
                        uint32_t forearm, uint32_t handCode) {
        return std::vector<Box>{
            {upper, {-2.0f, -12.0f, -2.0f}, {2.0f, 0.0f, 2.0f}, kUniform, true, true, elbow, shoulder},
            {fore, {-1.7f, -11.0f, -1.7f}, {1.7f, 0.0f, 1.7f}, kUniform, true, true, forearm, elbow},
            {hand, {-1.2f, -6.0f, -2.0f}, {1.2f, 0.0f, 2.0f}, kSkinMaterial, true, true, handCode, handCode},
        };
    };
    const auto leg = [](uint16_t thigh, uint16_t calf, uint16_t foot, uint32_t thighCode, uint32_t knee, uint32_t shin,
                        uint32_t footCode) {
        return std::vector<Box>{
            {thigh, {-3.0f, -17.0f, -3.0f}, {3.0f, 0.0f, 3.0f}, kTrousers, true, true, knee, thighCode},
            {calf, {-2.5f, -17.0f, -2.5f}, {2.5f, 0.0f, 2.5f}, kTrousers, true, true, shin, knee},
            {foot, {-2.0f, -2.0f, -2.0f}, {2.0f, 1.0f, 7.0f}, kBoots, true, true, footCode, footCode},
        };
    };
    std::vector<Box> boxes = {
        {kPelvis, {-6.0f, -3.0f, -4.0f}, {6.0f, 4.0f, 4.0f}, kUniform, false, false, kPelvisCode, kPelvisCode},
        {kSpine, {-6.5f, 0.0f, -4.0f}, {6.5f, 6.0f, 4.0f}, kUniform, true, false, kAbdomen, kAbdomen},
        {kSpine1, {-6.8f, 0.0f, -4.2f}, {6.8f, 6.0f, 4.2f}, kUniform, true, false, kChest, kChest},
        {kSpine2, {-7.0f, 0.0f, -4.5f}, {7.0f, 8.0f, 4.5f}, kUniform, true, false, kChest, kChest},
        {kNeck, {-2.0f, 0.0f, -2.0f}, {2.0f, 3.0f, 2.0f}, kSkinMaterial, true, false, kNeckCode, kNeckCode},
        {kHead, {-3.5f, 0.0f, -4.0f}, {3.5f, 8.0f, 4.0f}, kSkinMaterial, true, false, kHeadCode, kNeckCode},
    };
    for (const auto& part : {arm(kLUpperArm, kLForearm, kLHand, kLShoulder, kLElbow, kLForearmCode, kLHandCode),
                             arm(kRUpperArm, kRForearm, kRHand, kRShoulder, kRElbow, kRForearmCode, kRHandCode),
                             leg(kLThigh, kLCalf, kLFoot, kLThighCode, kLKnee, kLShin, kLFootCode),
                             leg(kRThigh, kRCalf, kRFoot, kRThighCode, kRKnee, kRShin, kRFootCode)})
        boxes.insert(boxes.end(), part.begin(), part.end());
    // The holstered handgun on the right hip, outside the thigh (right is -x before the mirror).
    if (!body.className.empty())
        boxes.push_back(
            {kRThigh, {-4.6f, -9.0f, -1.5f}, {-3.0f, -2.0f, 2.5f}, kHandgun, false, false, kRThighCode, kRThighCode});
    // Officers wear a name plate on the chest, just proud of the vest.
    if (WearsNamePlate(body))
        boxes.push_back({kSpine2, {-4.0f, 3.0f, 4.55f}, {4.0f, 4.4f, 4.7f}, kNamePlate, false, false, kChest, kChest});
    // The body's proportions: girth widens the trunk and limbs, torso lengthens the spine, neck
    // and arms (as the skeleton does), head sizes the head. Hands and feet stay as they are.
    // The class bodies' feet are rigid, so that a deep knee bend does not pull the toes into the
    // floor; the calf's end covers the ankle.
    for (Box& box : boxes) {
        if (!body.className.empty() && (box.bone == kLFoot || box.bone == kRFoot)) box.blended = false;
        float across = body.girth, along = 1.0f;
        if (box.bone == kHead) across = along = body.head;
        if (box.bone == kNeck) across = body.head;
        if (box.bone >= kPelvis && box.bone <= kNeck) along = body.torso;
        if (box.bone >= kLClavicle && box.bone <= kRHand) along = body.torso;
        if (box.bone == kLHand || box.bone == kRHand || box.bone == kLFoot || box.bone == kRFoot) across = 1.0f;
        box.min = {box.min.x * across, box.bone == kPelvis ? box.min.y : box.min.y * along, box.min.z * across};
        box.max = {box.max.x * across, box.max.y * along, box.max.z * across};
    }
    return boxes;
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Add(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// A position before numbering: rigid on a bone (its index among that bone's), or blended.
struct PositionRef {
    bool blended;
    uint16_t bone;
    uint16_t index;
};

class MeshBuilder {
public:
    explicit MeshBuilder(const SkeletonDesc& skeleton) : skeleton_(skeleton), rigid_(skeleton.bones.size()) {
        origins_.resize(skeleton.bones.size());
        for (size_t b = 0; b < skeleton.bones.size(); ++b) {
            const BoneDesc& bone = skeleton.bones[b];
            origins_[b] = bone.parent == 0xFFFF ? Vec3{} : Add(origins_[bone.parent], bone.offset);
        }
    }

    PositionRef Rigid(uint16_t bone, const Vec3& local) {
        rigid_[bone].push_back(local);
        return {false, bone, static_cast<uint16_t>(rigid_[bone].size() - 1)};
    }
    // Half on the bone, half on its parent, both copies at the same bind-pose point.
    PositionRef Blended(uint16_t bone, const Vec3& local) {
        const uint16_t parent = skeleton_.bones[bone].parent;
        const Vec3 model = Add(origins_[bone], local);
        const PositionRef own = Rigid(bone, local);
        const PositionRef other = Rigid(parent, Sub(model, origins_[parent]));
        blends_.push_back({own, other});
        return {true, 0, static_cast<uint16_t>(blends_.size() - 1)};
    }

    void AddBox(const Box& box, std::vector<std::array<PositionRef, 4>>& quads, std::vector<uint32_t>& quadCodes) {
        PositionRef corner[8];
        uint32_t code[8];
        for (int i = 0; i < 8; ++i) {
            const Vec3 p = {(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                            (i & 4) ? box.max.z : box.min.z};
            const bool atJoint = ((i & 2) != 0) == box.jointAtMax;
            corner[i] = box.blended && atJoint ? Blended(box.bone, p) : Rigid(box.bone, p);
            code[i] = atJoint ? box.jointCode : box.code;
        }
        // The six sides, each as four corners going round.
        static const int kSides[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        const Vec3 centre = {(box.min.x + box.max.x) * 0.5f, (box.min.y + box.max.y) * 0.5f,
                             (box.min.z + box.max.z) * 0.5f};
        for (const auto& side : kSides) {
            int order[4] = {side[0], side[1], side[2], side[3]};
            const auto at = [&](int i) {
                return Vec3{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                            (i & 4) ? box.max.z : box.min.z};
            };
            // The engine mirrors x, which turns every winding over: a face must point inward
            // here to point outward once posed.
            const Vec3 n = Cross(Sub(at(order[1]), at(order[0])), Sub(at(order[2]), at(order[0])));
            if (Dot(n, Sub(at(order[0]), centre)) > 0.0f) std::swap(order[1], order[3]);
            quads.push_back({corner[order[0]], corner[order[1]], corner[order[2]], corner[order[3]]});
            for (int i = 0; i < 4; ++i)
                quadCodes.push_back(code[order[i]]);
        }
    }

    // Numbers the positions (rigid by bone, then blended) and fills the mesh's position sections.
    void Finish(MeshDesc& mesh) {
        firstOfBone_.assign(rigid_.size(), 0);
        for (size_t b = 0; b < rigid_.size(); ++b) {
            firstOfBone_[b] = static_cast<uint16_t>(mesh.positions.size());
            if (!rigid_[b].empty())
                mesh.boneRanges.push_back(
                    {static_cast<uint16_t>(b), firstOfBone_[b], static_cast<uint16_t>(rigid_[b].size()), 0});
            mesh.positions.insert(mesh.positions.end(), rigid_[b].begin(), rigid_[b].end());
        }
        rigidCount_ = static_cast<uint16_t>(mesh.positions.size());
        for (const auto& blend : blends_)
            mesh.blends.push_back({{Index(blend[0]), 0.5f}, {Index(blend[1]), 0.5f}});
    }
    uint16_t Index(const PositionRef& ref) const {
        return ref.blended ? static_cast<uint16_t>(rigidCount_ + ref.index)
                           : static_cast<uint16_t>(firstOfBone_[ref.bone] + ref.index);
    }

private:
    const SkeletonDesc& skeleton_;
    std::vector<Vec3> origins_;
    std::vector<std::vector<Vec3>> rigid_;
    std::vector<std::array<PositionRef, 2>> blends_;
    std::vector<uint16_t> firstOfBone_;
    uint16_t rigidCount_ = 0;
};

// The default figure's material colours, kept as first written.
constexpr float kDefaultColours[4][3] = {
    {0.86f, 0.67f, 0.51f}, {0.14f, 0.18f, 0.31f}, {0.18f, 0.18f, 0.22f}, {0.08f, 0.08f, 0.08f}};

} // namespace

MeshDesc FigureMesh(const FigureBody& body) {
    MeshDesc mesh;
    mesh.skeleton = FigureSkeleton(body);
    MeshBuilder builder(mesh.skeleton);
    std::vector<std::array<PositionRef, 4>> quads[kMaterialCount];
    std::vector<uint32_t> codes[kMaterialCount];
    for (const Box& box : FigureBoxes(body))
        builder.AddBox(box, quads[box.material], codes[box.material]);
    builder.Finish(mesh);

    // Each material's swatch of the texture, a 2 x 2 grid; a side takes the swatch's inner square.
    // The holster takes the shoes' swatch.
    for (int m = 0; m < kNamePlate; ++m) {
        const int swatch = m == kHandgun ? kBoots : m;
        const float u0 = (swatch % 2) * 0.5f + 0.125f, v0 = (swatch / 2) * 0.5f + 0.125f;
        mesh.texCoords.push_back({u0, v0});
        mesh.texCoords.push_back({u0 + 0.25f, v0});
        mesh.texCoords.push_back({u0 + 0.25f, v0 + 0.25f});
        mesh.texCoords.push_back({u0, v0 + 0.25f});
    }
    const bool plate = !quads[kNamePlate].empty();
    if (plate) {
        // The front's corners go up the plate first, then across it.
        mesh.texCoords.push_back({0.0f, kPlateBandBottom});
        mesh.texCoords.push_back({0.0f, kPlateBandTop});
        mesh.texCoords.push_back({1.0f, kPlateBandTop});
        mesh.texCoords.push_back({1.0f, kPlateBandBottom});
    }
    // One vertex normal per corner, the average of its side's two triangles.
    // Only the class bodies wear the holster, and only the officers the plate.
    const int materialCount = plate ? kMaterialCount : quads[kHandgun].empty() ? kHandgun : kNamePlate;
    for (int m = 0; m < materialCount; ++m) {
        const uint16_t firstFace = static_cast<uint16_t>(mesh.faces.size());
        for (size_t q = 0; q < quads[m].size(); ++q) {
            const uint16_t c = static_cast<uint16_t>(mesh.corners.size());
            const uint16_t f = static_cast<uint16_t>(mesh.faces.size());
            for (int i = 0; i < 4; ++i) {
                mesh.corners.push_back({static_cast<uint16_t>(m * 4 + i), builder.Index(quads[m][q][i]),
                                        static_cast<uint16_t>(c + i), HitColour(codes[m][q * 4 + i])});
                mesh.normalLists.push_back({f, static_cast<uint16_t>(f + 1)});
            }
            mesh.faces.push_back({c, static_cast<uint16_t>(c + 1), static_cast<uint16_t>(c + 2)});
            mesh.faces.push_back({c, static_cast<uint16_t>(c + 2), static_cast<uint16_t>(c + 3)});
        }
        mesh.groups.push_back(
            {static_cast<uint16_t>(m), firstFace, static_cast<uint16_t>(mesh.faces.size() - firstFace), 0});
    }

    mesh.textures = {kFigureTextureFolder + body.meshName};
    if (plate) mesh.textures.push_back(std::string(kFigureTextureFolder) + kNamePlateTexture);
    const char* names[kMaterialCount] = {"skin", "uniform", "trousers", "boots", "handgun", "NAME"};
    for (int m = 0; m < materialCount; ++m) {
        MaterialDesc material;
        material.name = names[m];
        material.textures = {{1, static_cast<uint16_t>(m == kNamePlate ? 1 : 0)}};
        const int swatch = m == kHandgun || m == kNamePlate ? kBoots : m;
        for (int i = 0; i < 3; ++i)
            material.colour[i] = m == kNamePlate ? 1.0f :
                body.className.empty() ? kDefaultColours[swatch][i] : body.swatches[swatch][i] / 255.0f;
        mesh.materials.push_back(material);
    }

    // Attachment points for held items: grip1 in the right hand, grip2 in the left, grip3 on the back.
    GripDesc right{"grip1", {1, 0, 0, 0, 0, 1, 0, -1, 0, 0, -4, 0}, kRHand};
    GripDesc left{"grip2", {1, 0, 0, 0, 0, 1, 0, -1, 0, 0, -4, 0}, kLHand};
    GripDesc back{"grip3", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 4, -5}, kSpine2};
    mesh.grips = {right, left, back};
    return mesh;
}

} // namespace figgen
