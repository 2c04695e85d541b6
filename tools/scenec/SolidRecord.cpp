/*
 * Turns the face rectangles of a placed box tree into indexed geometry and writes it as one flat
 * binary record. Build walks the nodes in order and AddFace appends each rectangle, so a node's
 * faces form one run that starts at its firstFace_ entry. Planes, vertices and texture coordinates
 * go into shared pools, and maps from exact values to indices keep duplicates out. Write only
 * serialises, so it needs a Build that returned true. The tree is held by reference and must
 * outlive this object.
 */
#include "tools/scenec/SolidRecord.h"

#include <cmath>
#include <tuple>

namespace scenec {
namespace {

// A count of 65535 has 65534 as its highest index, so 0xFFFF stays free for Write to mark leaves
// and absent cells.
constexpr uint32_t kMaxIndex = 0xFFFF;
constexpr float kTexel = 16.0f;
// Per side, so a lit face may span 2048 units from its aligned origin. It also keeps each size
// within the byte it is stored in.
constexpr int kMaxLightmapTexels = 128;

// u and v directions of a face seen from its front: v runs down walls; floors and ceilings use x and z.
void FaceAxes(int axis, bool positive, float u[3], float v[3]) {
    const float n[3] = {axis == 0 ? (positive ? 1.0f : -1.0f) : 0.0f, axis == 1 ? (positive ? 1.0f : -1.0f) : 0.0f,
                        axis == 2 ? (positive ? 1.0f : -1.0f) : 0.0f};
    for (int i = 0; i < 3; ++i)
        u[i] = v[i] = 0;
    // Both signs share these axes, so a floor and a ceiling over the same x and z get the same
    // coordinates.
    if (axis == 1) {
        u[0] = 1;
        v[2] = 1;
        return;
    }
    // Right is the normal crossed with up.
    u[0] = -n[2];
    u[2] = n[0];
    v[1] = -1;
}

float Dot(const float a[3], const float b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

SolidRecord::SolidRecord(const BoxTree& tree, float texScale, uint16_t solidContents, bool insideIsOpen)
    : tree_(tree), texScale_(texScale), solidContents_(solidContents), insideIsOpen_(insideIsOpen) {}

// Stores the normal and an offset d with n.p + d = 0: axis 0, sign -1 at 64 gives (-1, 0, 0, 64).
// The sign is part of the key, so the two sides of one coordinate are separate planes.
uint32_t SolidRecord::PlaneIndex(int axis, float sign, float at) {
    const auto key = std::make_tuple(axis, sign, at);
    if (auto found = planeIndex_.find(key); found != planeIndex_.end()) return found->second;
    const float n[3] = {axis == 0 ? sign : 0.0f, axis == 1 ? sign : 0.0f, axis == 2 ? sign : 0.0f};
    planes_.insert(planes_.end(), {n[0], n[1], n[2], -sign * at});
    const auto index = static_cast<uint32_t>(planes_.size() / 4 - 1);
    planeIndex_.emplace(key, index);
    return index;
}

// Matches exact floats with no tolerance: corners that differ in the last bit stay separate
// vertices.
uint32_t SolidRecord::VertexIndex(const float p[3]) {
    const auto key = std::make_tuple(p[0], p[1], p[2]);
    if (auto found = vertexIndex_.find(key); found != vertexIndex_.end()) return found->second;
    vertices_.insert(vertices_.end(), {p[0], p[1], p[2]});
    const auto index = static_cast<uint32_t>(vertices_.size() / 3 - 1);
    vertexIndex_.emplace(key, index);
    return index;
}

uint32_t SolidRecord::TexCoordIndex(float u, float v) {
    const auto key = std::make_pair(u, v);
    if (auto found = texCoordIndex_.find(key); found != texCoordIndex_.end()) return found->second;
    texCoords_.insert(texCoords_.end(), {u, v});
    const auto index = static_cast<uint32_t>(texCoords_.size() / 2 - 1);
    texCoordIndex_.emplace(key, index);
    return index;
}

void SolidRecord::AddFace(const FaceRect& rect) {
    int a0, a1;
    OtherAxes(rect.axis, a0, a1);
    // Corners ordered so that (c1 - c0) x (c2 - c0) points along the normal.
    float corners[4][3];
    const float uv[4][2] = {
        {rect.lo[0], rect.lo[1]}, {rect.hi[0], rect.lo[1]}, {rect.hi[0], rect.hi[1]}, {rect.lo[0], rect.hi[1]}};
    for (int k = 0; k < 4; ++k) {
        corners[k][rect.axis] = rect.at;
        corners[k][a0] = uv[k][0];
        corners[k][a1] = uv[k][1];
    }
    // First-then-second axis order crosses to +x, -y and +z.
    const bool ascendingFacesPositive = rect.axis != 1;
    // A floor facing up has axis 1 and positive true, so the flags differ and the corners are
    // taken as 3, 2, 1, 0. Without the reversal its winding would point along -y.
    const bool reverse = ascendingFacesPositive != rect.positive;

    float u[3], v[3];
    FaceAxes(rect.axis, rect.positive, u, v);
    Face face{};
    face.texture = rect.surface->texture[rect.side];
    // Narrowed before the plane count is checked; Build refuses more than 65535 planes at its end,
    // so no cut index survives a successful Build.
    face.plane = static_cast<uint16_t>(PlaneIndex(rect.axis, rect.positive ? 1.0f : -1.0f, rect.at));
    // Taken before the corners are pushed. Both corner lists grow in step, so this one offset
    // serves vertices and texture coordinates alike.
    face.firstCorner = static_cast<uint32_t>(cornerVertices_.size());
    face.colour = rect.surface->colour;
    face.flags = faceFlags_;
    FaceBounds box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
    float lmMin[2] = {1e30f, 1e30f}, lmMax[2] = {-1e30f, -1e30f};
    for (int k = 0; k < 4; ++k) {
        const float* p = corners[reverse ? 3 - k : k];
        cornerVertices_.push_back(VertexIndex(p));
        const float pu = Dot(p, u), pv = Dot(p, v);
        // Texture coordinates are world distances divided by the scale, so textures line up across
        // neighbouring coplanar faces. The scale must not be zero.
        cornerTexCoords_.push_back(TexCoordIndex(pu / texScale_, pv / texScale_));
        lmMin[0] = std::fmin(lmMin[0], pu);
        lmMin[1] = std::fmin(lmMin[1], pv);
        lmMax[0] = std::fmax(lmMax[0], pu);
        lmMax[1] = std::fmax(lmMax[1], pv);
        for (int i = 0; i < 3; ++i) {
            box.min[i] = std::fmin(box.min[i], p[i]);
            box.max[i] = std::fmax(box.max[i], p[i]);
        }
    }
    // Lightmap texels cover 16 x 16 units from a corner on the 16-unit grid.
    int size[2];
    for (int k = 0; k < 2; ++k) {
        // An extent from 20 to 100 gets origin 16 and ceil(84 / 16) = 6 texels. Floor rather than
        // truncation keeps negatives covered: -20 gives -32.
        face.lightmapOrigin[k] = std::floor(lmMin[k] / kTexel) * kTexel;
        size[k] = static_cast<int>(std::ceil((lmMax[k] - face.lightmapOrigin[k]) / kTexel));
        // A face with no extent on this axis still gets one texel.
        if (size[k] < 1) size[k] = 1;
    }
    if (size[0] > kMaxLightmapTexels || size[1] > kMaxLightmapTexels) {
        face.flags = 0x0008; // too large for a page: no lightmap
        size[0] = size[1] = 0;
    }
    face.lightmapSize[0] = static_cast<uint8_t>(size[0]);
    face.lightmapSize[1] = static_cast<uint8_t>(size[1]);
    faces_.push_back(face);
    // faces_, bounds_ and mappings_ get one entry per call, so a face index is valid in all three.
    bounds_.push_back(box);

    Mapping m{};
    for (int i = 0; i < 3; ++i) {
        m.u[i] = u[i];
        m.v[i] = v[i];
        // The plane's point nearest the world origin, where u and v are 0.
        m.origin[i] = i == rect.axis ? rect.at : 0.0f;
    }
    mappings_.push_back(m);
}

// Call once per object, after SetFaceFlags: the pools and faces_ are appended to, not cleared.
// After a false return the contents are incomplete and error holds the reason.
bool SolidRecord::Build(std::string& error) {
    const auto& nodes = tree_.Nodes();
    if (nodes.size() > kMaxIndex) {
        error = "the plane tree needs " + std::to_string(nodes.size()) + " nodes, more than 65535";
        return false;
    }
    firstFace_.assign(nodes.size(), 0);
    for (size_t n = 0; n < nodes.size(); ++n) {
        // A node without faces gets the index where the next face will go, which is harmless with
        // its count of 0.
        firstFace_[n] = static_cast<uint32_t>(faces_.size());
        for (const FaceRect& rect : nodes[n].faces)
            AddFace(rect);
        if (faces_.size() > kMaxIndex) {
            error = "the solid needs more than 65535 faces";
            return false;
        }
    }
    // Splitting planes use sign +1, so a node shares the entry of a positive face at the same
    // coordinate. Leaves keep 0, which Write does not read.
    nodePlanes_.assign(nodes.size(), 0);
    for (size_t n = 0; n < nodes.size(); ++n)
        if (!nodes[n].leaf) nodePlanes_[n] = PlaneIndex(nodes[n].axis, 1.0f, nodes[n].at);
    if (planes_.size() / 4 > kMaxIndex) {
        error = "the solid needs more than 65535 planes";
        return false;
    }
    return true;
}

// The section counts in the header come from the pool sizes, and the sections then follow in a
// fixed order: faces, nodes, planes, vertices, texture coordinates, the corner lists and the
// mappings.
void SolidRecord::Write(ByteWriter& out, uint32_t word7, uint32_t word8) const {
    const auto& nodes = tree_.Nodes();
    const uint32_t words[10] = {0,
                                static_cast<uint32_t>(vertices_.size() / 3),
                                static_cast<uint32_t>(texCoords_.size() / 2),
                                static_cast<uint32_t>(cornerVertices_.size()),
                                static_cast<uint32_t>(planes_.size() / 4),
                                static_cast<uint32_t>(nodes.size()),
                                FaceCount(),
                                word7,
                                word8,
                                0};
    for (uint32_t w : words)
        out.U32(w);

    for (const Face& f : faces_) {
        out.Name(f.texture, 32);
        out.F32(f.lightmapOrigin[0]);
        out.F32(f.lightmapOrigin[1]);
        out.U16(f.flags);
        out.U16(255);
        out.U8(f.lightmapSize[0]);
        out.U8(0);
        out.U8(f.lightmapSize[1]);
        out.U8(0);
        out.U16(static_cast<uint16_t>(texScale_));
        out.U16(static_cast<uint16_t>(texScale_));
        out.U32(f.firstCorner);
        out.U16(f.plane);
        out.U8(4);
        out.U8(0);
        out.U8(1); // vertex colours follow
        out.Zeros(3);
        out.U16(0); // group id
        out.Zeros(6);
        // The face has one colour, repeated for each of its four corners.
        for (int k = 0; k < 4; ++k)
            out.U32(f.colour);
    }

    for (size_t n = 0; n < nodes.size(); ++n) {
        const TreeNode& node = nodes[n];
        if (node.leaf) {
            // With insideIsOpen_ true, a leaf inside a box is open; with it false, the leaves
            // outside the boxes are.
            const bool open = node.inside == insideIsOpen_;
            // Stands where an inner node has its plane index, so it tells the two node kinds
            // apart.
            out.U16(0xFFFF);
            out.U16(open ? 0 : solidContents_);
            out.U16(static_cast<uint16_t>(node.faces.size()));
            out.U16(static_cast<uint16_t>(firstFace_[n]));
            out.U16(0);
            // Only an open leaf with a cell names it; solid leaves and open ones outside the cells
            // write 0xFFFF.
            out.U16(open && node.cell >= 0 ? static_cast<uint16_t>(node.cell) : 0xFFFF);
            out.U16(0);
            out.U16(0);
        } else {
            out.U16(static_cast<uint16_t>(nodePlanes_[n]));
            out.U16(0);
            out.U16(static_cast<uint16_t>(node.front));
            out.U16(static_cast<uint16_t>(node.back));
            // Zero fill where a leaf has its last four fields, so both node kinds take the same
            // space.
            out.Zeros(8);
        }
    }
    for (float p : planes_)
        out.F32(p);
    for (float v : vertices_)
        out.F32(v);
    for (float t : texCoords_)
        out.F32(t);
    for (uint32_t c : cornerVertices_)
        out.U32(c);
    for (uint32_t c : cornerTexCoords_)
        out.U32(c);
    // No count or index is written for the mappings: they follow face order, one per face.
    for (const Mapping& m : mappings_) {
        for (float f : m.u)
            out.F32(f);
        for (float f : m.v)
            out.F32(f);
        for (float f : m.origin)
            out.F32(f);
    }
}

} // namespace scenec
