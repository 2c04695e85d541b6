// Reading a solid's record, and the checks that make the queries safe on it.
#include <cstring>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GStream.h"
#include "engine/world/RecordCursor.h"
#include "engine/world/GSolid.h"
#include "engine/world/GWorldScene.h"

namespace {

// Sizes in the stream, not of the structs in memory: a node is eight 16-bit words, a mapping three
// vectors of 12 bytes.
constexpr uint32_t kNodeSize = 16, kPlaneSize = 16, kVertexSize = 12, kTexCoordSize = 8, kMappingSize = 36;
constexpr uint32_t kMaxLightmapTexels = 128;

// Without a game object the answer is false, so mirrors keep their alpha.
bool MirrorsOff() {
    const GEngine* game = gEngineGlobals->game;
    return game && !game->mirrorsOn;
}

// Reads count records of size bytes, handing each to decode; in pieces, so a large block needs no large buffer.
template <typename Decode> bool ReadRecords(GStream& stream, uint32_t count, uint32_t size, Decode decode) {
    uint8_t buffer[4096];
    // Whole records only, so none straddles two pieces: 36-byte mappings go 113 at a time, using
    // 4068 of the 4096 bytes.
    const uint32_t perPiece = sizeof buffer / size;
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < perPiece ? count - done : perPiece;
        if (!ReadExactly(stream, buffer, n * size)) return false;
        // done advances with i, so decode receives the record's index in the whole block and not
        // in the piece.
        for (uint32_t i = 0; i < n; ++i, ++done) {
            RecordCursor cursor(buffer + i * size, size);
            decode(done, cursor);
        }
    }
    return true;
}

} // namespace

// Reads in stream order: header, faces, then the blocks. Returns 1 only when the tree and faces
// have passed their checks; after a 0 the arrays may be partly filled and must not be queried.
int GSolid::LoadFromStream(GStream& stream, uint32_t* header) {
    uint8_t raw[kHeaderSize];
    if (!ReadExactly(stream, raw, kHeaderSize)) return Problem("the solid header is cut short");
    RecordCursor cursor(raw, kHeaderSize);
    uint32_t words[kHeaderWords];
    for (uint32_t& w : words)
        w = cursor.U32();
    // Copied before the counts are tested, so the caller has the words even when loading fails
    // later. The base uses only the first seven; GWSolid takes its cell and name counts from words
    // 7 and 8.
    if (header) std::memcpy(header, words, sizeof words);

    root = words[0];
    vertexCount = words[1];
    texCoordCount = words[2];
    cornerCount = words[3];
    planeCount = words[4];
    nodeCount = words[5];
    faceCount = words[6];

    // Every record the counts claim must be in the file before anything is allocated for them.
    const uint64_t needed = uint64_t{faceCount} * (kFaceRecordSize + kMappingSize) + uint64_t{nodeCount} * kNodeSize +
                            uint64_t{planeCount} * kPlaneSize + uint64_t{vertexCount} * kVertexSize +
                            uint64_t{texCoordCount} * kTexCoordSize + uint64_t{cornerCount} * 8;
    // The sum is 64-bit so that huge counts cannot wrap to a small one. Optional vertex colours
    // are not in it, because their size is known only face by face; ReadFaces checks them as it
    // goes.
    if (needed > StreamRemaining(stream)) return Problem("the solid's counts claim more data than the file holds");

    faces.Allocate(faceCount);
    polygons.Allocate(faceCount);
    mappings.Allocate(faceCount);
    nodes.Allocate(nodeCount);
    planes.Allocate(planeCount);
    vertices.Allocate(vertexCount);
    texCoords.Allocate(texCoordCount);
    cornerVertices.Allocate(cornerCount);
    cornerTexCoords.Allocate(cornerCount);
    vertexStamps.Allocate(vertexCount);
    vertexCache.Allocate(vertexCount);
    vertexStamp = 1;
    vertexColours.Clear(true);
    // One slot per face, since ReadFaces stores colours by face index and only for faces that have
    // them.
    vertexColours.SetSize(static_cast<int32_t>(faceCount));

    if (!ReadFaces(stream)) return 0;
    // Comes after all faces are read, so a load that fails in ReadFaces has locked no texture.
    LockTextures();
    if (!ReadBlocks(stream)) return 0;
    if (!CheckTree()) return 0;
    return CheckFaces();
}

// Faces cannot go through ReadRecords because their length varies: the vertex colours of a face,
// when present, follow its record directly and come before the next face.
int GSolid::ReadFaces(GStream& stream) {
    const bool mirrorsOff = MirrorsOff();
    for (uint32_t i = 0; i < faceCount; ++i) {
        uint8_t raw[kFaceRecordSize];
        if (!ReadExactly(stream, raw, kFaceRecordSize)) return Problem("face %u is cut short", i);
        RecordCursor cursor(raw, kFaceRecordSize);
        char textureName[32];
        CopyNameField(textureName, raw, sizeof textureName);
        // The name was copied straight from raw, so the cursor still has to be moved past its 32
        // bytes.
        cursor.Skip(32);

        GSolidFace& face = faces[i];
        face.texture = scene_ ? scene_->FindOrCreateTexture(textureName) : nullptr;
        face.lightmapOriginU = cursor.F32();
        face.lightmapOriginV = cursor.F32();
        // Every face starts dirty, whatever the record says, so its lightmap texels are due for a
        // first build.
        face.flags = static_cast<uint16_t>(cursor.U16() | kFaceLightmapDirty);
        const uint16_t alpha = cursor.U16();
        // The record holds 16 bits but alpha runs from 0 to 255, so 300 becomes 255.
        face.alpha = alpha > 255 ? 255 : alpha;
        face.lightmapWidth = cursor.U8();
        cursor.Skip(1);
        face.lightmapHeight = cursor.U8();
        cursor.Skip(1);
        face.lightmapScaleSU = cursor.U16();
        face.lightmapScaleSV = cursor.U16();
        GFacePolygon& polygon = polygons[i];
        polygon.firstCorner = cursor.U32();
        polygon.plane = cursor.U16();
        polygon.cornerCount = cursor.U8();
        polygon.spare = cursor.U8();
        const uint8_t hasColours = cursor.U8();
        cursor.Skip(3);
        face.groupId = cursor.U16();

        // The fields are bytes and could say up to 255, so a width of 129 is refused here.
        if (face.lightmapWidth > kMaxLightmapTexels || face.lightmapHeight > kMaxLightmapTexels)
            return Problem("face %u has a lightmap of %ux%u texels, larger than its page", i, face.lightmapWidth,
                           face.lightmapHeight);
        // Must come before the translucency test below: a mirror made opaque here then counts as
        // translucent only through its texture or a flag already in its record.
        if (mirrorsOff && (face.flags & kFaceMirror)) face.alpha = 255;
        if (hasColours && polygon.cornerCount) {
            const uint32_t n = polygon.cornerCount;
            // Sized for the largest count a byte can hold, because the kMaxFaceCorners limit is
            // not tested until CheckFaces.
            uint8_t bytes[255 * 4];
            if (!ReadExactly(stream, bytes, n * 4)) return Problem("the vertex colours of face %u are cut short", i);
            auto* colours = static_cast<uint32_t*>(TrackedNew(sizeof(uint32_t) * n));
            RecordCursor list(bytes, n * 4);
            for (uint32_t k = 0; k < n; ++k)
                colours[k] = list.U32();
            vertexColours.SetAt(static_cast<int32_t>(i), colours);
        }
        if (face.flags & kFaceHidden) face.flags |= kFaceNoContact;
        const bool textureAlpha = face.texture && scene_ && scene_->TextureHasAlpha(face.texture);
        // The flag is only ever added here; a record that already carries it keeps it even with an
        // opaque texture and full alpha.
        if (textureAlpha || face.alpha < 255) face.flags |= kFaceTranslucent;
    }
    return 1;
}

// A face without a texture is passed over. A texture shared by several faces is locked once for
// each of them.
void GSolid::LockTextures() {
    for (uint32_t i = 0; i < faces.Size(); ++i)
        if (faces[i].texture) faces[i].texture->Lock();
    texturesLocked_ = true;
}

// The blocks have no markers between them, so the order and record sizes here are the format.
// Indices are stored as read; CheckTree and CheckFaces test them afterwards.
int GSolid::ReadBlocks(GStream& stream) {
    bool ok = ReadRecords(stream, nodeCount, kNodeSize, [this](uint32_t i, RecordCursor& c) {
        GBspNode& n = nodes[i];
        n.plane = c.U16();
        n.contents = c.U16();
        n.front = c.U16();
        n.back = c.U16();
        n.spare8 = c.U16();
        n.cell = c.U16();
        n.group = c.U16();
        n.spare14 = c.U16();
    });
    if (!ok) return Problem("the plane tree is cut short");
    ok = ReadRecords(stream, planeCount, kPlaneSize, [this](uint32_t i, RecordCursor& c) { planes[i] = c.Plane(); });
    if (!ok) return Problem("the planes are cut short");
    ok = ReadRecords(stream, vertexCount, kVertexSize,
                     [this](uint32_t i, RecordCursor& c) { vertices[i] = c.Vector(); });
    if (!ok) return Problem("the vertices are cut short");
    ok = ReadRecords(stream, texCoordCount, kTexCoordSize, [this](uint32_t i, RecordCursor& c) {
        texCoords[i].u = c.F32();
        texCoords[i].v = c.F32();
    });
    if (!ok) return Problem("the texture coordinates are cut short");
    ok = ReadRecords(stream, cornerCount, 4, [this](uint32_t i, RecordCursor& c) { cornerVertices[i] = c.U32(); });
    if (!ok) return Problem("the corner vertex indices are cut short");
    ok = ReadRecords(stream, cornerCount, 4, [this](uint32_t i, RecordCursor& c) { cornerTexCoords[i] = c.U32(); });
    if (!ok) return Problem("the corner texture indices are cut short");
    ok = ReadRecords(stream, faceCount, kMappingSize, [this](uint32_t i, RecordCursor& c) {
        mappings[i].uAxis = c.Vector();
        mappings[i].vAxis = c.Vector();
        mappings[i].origin = c.Vector();
    });
    if (!ok) return Problem("the lightmap mappings are cut short");
    return 1;
}

// Walks down from the root with its own stack and proves what the queries rely on: child and plane
// indices are in range, no path loops, and none is too deep. Nodes the root does not reach are not
// tested.
int GSolid::CheckTree() {
    if (nodeCount == 0 || root >= nodeCount)
        return Problem("the root node %u is not among its %u nodes", root, nodeCount);
    struct Step {
        uint32_t node;
        int depth;
    };
    std::vector<uint8_t> seen(nodeCount, 0);
    std::vector<Step> pending{{root, 1}};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        // A node with two parents is refused here as well, even when no path loops back.
        if (seen[step.node]) return Problem("node %u is reached twice: the tree has a cycle", step.node);
        seen[step.node] = 1;
        // The root counts as level 1, so a full path has at most kMaxTreeDepth - 1 splits above
        // its leaf. IsSegmentShadowed keeps one pending part per split in an array of
        // kMaxTreeDepth, which is therefore large enough for a checked tree.
        if (step.depth > kMaxTreeDepth) return Problem("the plane tree is deeper than %d levels", kMaxTreeDepth);
        const GBspNode& node = nodes[step.node];
        if (node.IsLeaf()) {
            // The end is exclusive: a leaf starting at face 10 with 5 faces needs a faceCount of
            // at least 15.
            if (uint32_t{node.FirstFace()} + node.FaceCount() > faceCount)
                return Problem("leaf %u names faces %u to %u of %u", step.node, node.FirstFace(),
                               node.FirstFace() + node.FaceCount(), faceCount);
            continue;
        }
        if (node.plane >= planeCount) return Problem("node %u names plane %u of %u", step.node, node.plane, planeCount);
        if (node.front >= nodeCount || node.back >= nodeCount)
            return Problem("node %u names children %u and %u of %u nodes", step.node, node.front, node.back, nodeCount);
        pending.push_back({node.front, step.depth + 1});
        pending.push_back({node.back, step.depth + 1});
    }
    return 1;
}

// Needs the planes and corner arrays, so it can run only after ReadBlocks. Corners that no face
// uses are not tested.
int GSolid::CheckFaces() {
    for (uint32_t i = 0; i < faceCount; ++i) {
        const GFacePolygon& polygon = polygons[i];
        if (polygon.plane >= planeCount) return Problem("face %u names plane %u of %u", i, polygon.plane, planeCount);
        // Callers of FaceCorners, such as FindFaceCell, hand it a fixed array of kMaxFaceCorners
        // points.
        if (polygon.cornerCount > kMaxFaceCorners)
            return Problem("face %u has %u corners, more than the %d a face may have", i, polygon.cornerCount,
                           kMaxFaceCorners);
        // firstCorner can be any 32-bit value: 0xFFFFFFFF plus 3 corners would wrap to 2 in 32
        // bits and pass.
        if (uint64_t{polygon.firstCorner} + polygon.cornerCount > cornerCount)
            return Problem("face %u names corners %u to %llu of %u", i, polygon.firstCorner,
                           static_cast<unsigned long long>(uint64_t{polygon.firstCorner} + polygon.cornerCount),
                           cornerCount);
        for (uint32_t k = 0; k < polygon.cornerCount; ++k) {
            const uint32_t corner = polygon.firstCorner + k;
            if (cornerVertices[corner] >= vertexCount)
                return Problem("corner %u names vertex %u of %u", corner, cornerVertices[corner], vertexCount);
            if (cornerTexCoords[corner] >= texCoordCount)
                return Problem("corner %u names texture coordinate %u of %u", corner, cornerTexCoords[corner],
                               texCoordCount);
        }
    }
    return 1;
}
