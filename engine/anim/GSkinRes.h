#pragma once
// The shared, read-only data of a skinned model, loaded from a .gsm file: its skeleton, rigid
// and blended vertices, corners, triangles, material groups, normal lists, materials and grips.
// Positions are numbered 0..V+W-1: the V rigid ones, then the W blended ones.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/GResource.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkinRecords.h"
#include "engine/math/GVector.h"

class GStream;

// How texture names of a mesh become textures. The texture layer installs its find-or-create;
// without one a name finds the texture table's entry of that name, or no texture.
using SkinTextureLookup = GResource* (*)(const char* name);
void SetSkinTextureLookup(SkinTextureLookup lookup);

class GSkinRes : public GResource {
public:
    static constexpr uint16_t kOldestVersion = 0x403;
    static constexpr uint16_t kNewestVersion = 0x405;
    // The drawing's work tables hold this many positions, faces, corners and normals.
    static constexpr uint32_t kMaxEntries = 2500;

    explicit GSkinRes(const char* name);
    ~GSkinRes() override;

    void Load() override;
    void Unload() override;
    const char* TypeName() const override { return "skinres"; }
    uint32_t MemoryUsage(uint32_t& secondBytes) override;

    // The whole file; false when it is not a readable mesh.
    bool ReadGsm(GStream& stream);

    GSkinGrip* FindGrip(const char* gripName) const;
    GSkinGrip* FindGripper(const char* gripName) const;
    int32_t FindGripIndex(const char* gripName) const;
    // First face of the first group (sorted order) whose material has the name; -1 when none.
    int32_t FindFaceByMaterial(const char* materialName) const;

    uint32_t RigidCount() const { return static_cast<uint32_t>(positions.size()); }
    uint32_t PositionCount() const { return RigidCount() + blendedCount; }
    uint32_t NormalCount() const { return static_cast<uint32_t>(normalStart.size()); }
    // The faces of vertex normal k.
    const uint16_t* NormalFaces(uint32_t k, uint32_t& count) const {
        const uint32_t at = normalStart[k];
        count = normalData[at];
        return &normalData[at + 1];
    }

    std::vector<GSkinCorner> corners;
    std::vector<GVector> positions; // rigid, each in its bone's space
    uint32_t blendedCount = 0;
    std::vector<uint8_t> blendData;
    std::vector<GSkinTexCoord> texCoords;
    std::vector<GSkinFace> faces;
    std::vector<GSkinGroup> groups; // sorted by texture at load
    std::unique_ptr<GSkeleton> skeleton;
    std::vector<GSkinBoneRange> boneRanges;
    std::vector<uint16_t> normalData; // n, then n lists of (count, faces)
    std::vector<GResource*> textures;
    std::vector<std::unique_ptr<GSkinMaterial>> materials;
    std::vector<std::unique_ptr<GSkinGrip>> grips;
    std::vector<std::unique_ptr<GSkinGrip>> grippers;

    // Decoded at load: the blended vertices' influences, and where each normal list starts.
    std::vector<uint16_t> blendCounts;
    std::vector<GSkinInfluence> influences;
    std::vector<uint32_t> normalStart;

private:
    void FreeData();
    bool ReadMesh(GStream& stream);
    bool DecodeBlends();
    bool DecodeNormalLists();
    bool CheckIndices() const;
    void SortGroups();
};
