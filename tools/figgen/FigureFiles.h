#pragma once
// The skinned mesh (.gsm) and skeletal animation (.gsa) files as plain descriptions, and the
// writers that lay them out field by field, little-endian, exactly as the engine reads them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace figgen {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

struct TrackDesc {
    std::string name;
    uint16_t bone = 0;
};
struct BoneDesc {
    std::string name;
    uint16_t parent = 0xFFFF;
    Vec3 offset;
    Quat rotation;
};
struct SkeletonDesc {
    std::vector<TrackDesc> tracks;
    std::vector<BoneDesc> bones;
};

struct Influence {
    uint16_t position = 0;
    float weight = 0.0f;
};
struct TextureRef {
    uint16_t mapping = 1;
    uint16_t texture = 0;
};
struct MaterialDesc {
    std::string name;
    std::vector<TextureRef> textures;
    uint16_t style = 1;
    float colour[3] = {1.0f, 1.0f, 1.0f};
    float transparency = 0.0f;
};
struct GripDesc {
    std::string name;
    float placement[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    uint16_t bone = 0;
};

// Signature B unless oldSignature; the version follows only signature B.
struct MeshDesc {
    bool oldSignature = false;
    uint16_t version = 0x405;
    SkeletonDesc skeleton;
    std::vector<std::array<uint16_t, 4>> boneRanges; // bone, first position, count, unused
    std::vector<Vec3> positions;
    std::vector<std::vector<Influence>> blends;
    std::vector<std::array<float, 2>> texCoords;
    std::vector<std::array<uint16_t, 4>> corners; // texture coordinate, position, normal, hit colour
    std::vector<std::array<uint16_t, 3>> faces;
    std::vector<std::array<uint16_t, 4>> groups; // material, first face, face count, unused
    std::vector<std::vector<uint16_t>> normalLists;
    std::vector<std::string> textures;
    std::vector<MaterialDesc> materials;
    std::vector<GripDesc> grips;
    std::vector<GripDesc> grippers;
};

struct KeyDesc {
    Vec3 root;
    Quat rootRotation;
    std::vector<Vec3> translations; // one per translation track
    std::vector<Quat> rotations;    // one per bone, or per bone-map entry
    std::vector<std::string> events;
};

struct AnimDesc {
    uint16_t version = 0x402;
    SkeletonDesc skeleton;
    std::vector<uint16_t> trackTags; // one per translation track
    std::vector<uint16_t> boneMap;
    std::vector<KeyDesc> keys;
    // The file ends after the bone map.
    bool omitKeys = false;
};

// The 16-bit hit colour of a 24-bit location code (red in the low byte).
uint16_t HitColour(uint32_t code);

std::vector<uint8_t> WriteGsm(const MeshDesc& mesh);
std::vector<uint8_t> WriteGsa(const AnimDesc& animation);
// Signature and version bytes of the files, for hand-broken copies.
inline constexpr size_t kGsaVersionOffset = 16;
inline constexpr size_t kGsmVersionOffset = 16;

} // namespace figgen
