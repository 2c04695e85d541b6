#pragma once
// The record of one solid as the loader reads it: header, faces with their
// vertex colours, plane tree, planes, vertices, texture coordinates, the two
// corner lists and the lightmap mappings, built from a placed box tree.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tools/scenec/BoxTree.h"
#include "tools/scenec/ByteWriter.h"

namespace scenec {

struct FaceBounds {
    float min[3], max[3];
};

class SolidRecord {
public:
    // insideIsOpen: the tree's boxes are open space (world) rather than solid (door).
    SolidRecord(const BoxTree& tree, float texScale, uint16_t solidContents, bool insideIsOpen);

    // Flags every face gets (before Build).
    void SetFaceFlags(uint16_t flags) { faceFlags_ = flags; }
    // False (with the reason) when the solid outgrows the record's 16-bit indices.
    bool Build(std::string& error);
    // The record, with the derived class's header words 7 and 8.
    void Write(ByteWriter& out, uint32_t word7, uint32_t word8) const;

    uint32_t FaceCount() const { return static_cast<uint32_t>(faces_.size()); }
    // The faces of a leaf node: the first and how many.
    uint32_t FirstFace(int node) const { return firstFace_[node]; }
    uint32_t LeafFaceCount(int node) const { return static_cast<uint32_t>(tree_.Nodes()[node].faces.size()); }
    const FaceBounds& BoundsOf(uint32_t face) const { return bounds_[face]; }

private:
    struct Face {
        std::string texture;
        float lightmapOrigin[2];
        uint16_t flags;
        uint8_t lightmapSize[2];
        uint16_t plane;
        uint32_t firstCorner;
        uint32_t colour;
    };
    struct Mapping {
        float u[3], v[3], origin[3];
    };

    uint32_t PlaneIndex(int axis, float sign, float at);
    uint32_t VertexIndex(const float p[3]);
    uint32_t TexCoordIndex(float u, float v);
    void AddFace(const FaceRect& rect);

    const BoxTree& tree_;
    float texScale_;
    uint16_t solidContents_;
    bool insideIsOpen_;
    uint16_t faceFlags_ = 0;
    std::vector<uint32_t> firstFace_;
    std::vector<Face> faces_;
    std::vector<Mapping> mappings_;
    std::vector<FaceBounds> bounds_;
    std::vector<float> planes_;    // four per plane
    std::vector<float> vertices_;  // three per vertex
    std::vector<float> texCoords_; // two per pair
    std::vector<uint32_t> cornerVertices_, cornerTexCoords_;
    std::vector<uint32_t> nodePlanes_;
    std::map<std::tuple<int, float, float>, uint32_t> planeIndex_;
    std::map<std::tuple<float, float, float>, uint32_t> vertexIndex_;
    std::map<std::pair<float, float>, uint32_t> texCoordIndex_;
};

} // namespace scenec
