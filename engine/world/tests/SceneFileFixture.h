#pragma once
// Scene files compiled from small buildings, where each part of the world
// solid's record lies, and a lightmap section written field by field.
#include <cstdint>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "tools/scenec/ByteWriter.h"

// The two rooms with one light entity (light 0).
inline const std::string kLitRooms = std::string(kTwoRooms) + R"(
entity
    key classname light
    key origin "128 100 128"
end
)";

// The offsets of the world solid's parts in a file scenec wrote (every face has four colours).
struct WorldLayout {
    explicit WorldLayout(const std::vector<uint8_t>& bytes) {
        const auto word = [&](uint32_t i) {
            const uint8_t* p = bytes.data() + 152 + 4 * i;
            return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        };
        vertices = word(1);
        texCoords = word(2);
        corners = word(3);
        planes = word(4);
        nodes = word(5);
        faces = word(6);
        cells = word(7);
        faceAt = 152 + 40;
        nodeAt = faceAt + 88 * faces;
        planeAt = nodeAt + 16 * nodes;
        vertexAt = planeAt + 16 * planes;
        texCoordAt = vertexAt + 12 * vertices;
        cornerVertexAt = texCoordAt + 8 * texCoords;
        cornerTexCoordAt = cornerVertexAt + 4 * corners;
        cellAt = cornerTexCoordAt + 4 * corners + 36 * faces;
    }
    uint32_t Face(uint32_t i) const { return faceAt + 88 * i; }
    uint32_t Node(uint32_t i) const { return nodeAt + 16 * i; }

    uint32_t vertices, texCoords, corners, planes, nodes, faces, cells;
    uint32_t faceAt, nodeAt, planeAt, vertexAt, texCoordAt, cornerVertexAt, cornerTexCoordAt, cellAt;
};

inline uint32_t GetU32(const std::vector<uint8_t>& b, uint32_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
inline uint16_t GetU16(const std::vector<uint8_t>& b, uint32_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
inline void PutU32(std::vector<uint8_t>& b, uint32_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
inline void PutU16(std::vector<uint8_t>& b, uint32_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A lightmap section: links, each solid's face placements, the world's cell blocks.
struct LightmapSection {
    struct Link {
        uint32_t solid, face, light, width, height, mapOffset;
    };
    struct Placement {
        uint16_t texelOffset = 0;
        uint32_t dataOffset = 0;
        uint16_t cell = 0;
        int16_t page = -1;
    };
    struct CellBlock {
        uint32_t pages = 0;
        std::vector<uint8_t> data;
        uint32_t claimExtra = 0; // claims this many more bytes than it holds
    };

    std::vector<Link> links;
    std::vector<std::vector<Placement>> solids; // one list per solid, every face
    std::vector<CellBlock> cells;

    // Appends the section and points the header at it.
    void AppendTo(std::vector<uint8_t>& file) const {
        scenec::ByteWriter out;
        for (const Link& l : links)
            for (uint32_t v : {l.solid, l.face, l.light, l.width, l.height, l.mapOffset})
                out.U32(v);
        for (size_t s = 0; s < solids.size(); ++s) {
            for (const Placement& p : solids[s]) {
                out.U16(p.texelOffset);
                out.U16(0);
                out.U32(p.dataOffset);
                out.U16(p.cell);
                out.U16(static_cast<uint16_t>(p.page));
                for (float f : {1.0f, 1.0f, 0.0f, 0.0f})
                    out.F32(f);
            }
            if (s == 0)
                for (const CellBlock& c : cells) {
                    out.U32(static_cast<uint32_t>(c.data.size()) + c.claimExtra);
                    out.U32(c.pages);
                    out.Bytes(c.data.data(), c.data.size());
                }
        }
        PutU32(file, 60, static_cast<uint32_t>(links.size()));
        PutU32(file, 64, static_cast<uint32_t>(file.size()));
        file.insert(file.end(), out.Data().begin(), out.Data().end());
    }
};

// The section of a loaded scene with no lightmaps anywhere.
inline LightmapSection EmptySection(const SceneFileContents& scene) {
    LightmapSection section;
    for (int32_t s = 0; s < scene.SolidCount(); ++s)
        section.solids.emplace_back(scene.SolidAt(s)->faceCount);
    section.cells.resize(const_cast<SceneFileContents&>(scene).World()->CellCount());
    return section;
}

// Gives the first face of cell 0 of the loaded probe a lightmap in page 0, its static texels
// all 80, appends that section to the probe's file and returns the face.
inline uint32_t AddOneLightmap(std::vector<uint8_t>& file, SceneFileContents& probe) {
    LightmapSection section = EmptySection(probe);
    const GWSolid& world = *probe.World();
    const uint32_t lit = world.Cell(0)->faces[0];
    const GSolidFace& f = world.faces[lit];
    section.cells[0].pages = 1;
    section.cells[0].data.assign(3 * f.lightmapWidth * f.lightmapHeight, 80);
    section.solids[0][lit] = {0, 0, 0, 0};
    section.AppendTo(file);
    return lit;
}
