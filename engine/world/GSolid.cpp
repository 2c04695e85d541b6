/*
 * Looks after what a solid's faces hold. A dying face frees its decals and clears itself from the
 * light links, a dying solid unlocks its textures, and the memory estimate walks the same faces.
 * Corner lookup goes from polygon to index list to vertices. The sphere and box tests here report
 * no contact, for overrides to replace.
 */
#include "engine/world/GSolid.h"

#include <cstdarg>
#include <cstdio>

#include "engine/world/GDecalFragment.h"
#include "engine/world/GLightLink.h"
#include "engine/world/LightmapTexels.h"

GSolidFace::~GSolidFace() {
    FreeDecalFragments(decals);
    // The lights own the links; a link must not name a face that has gone.
    for (int32_t i = 0; i < staticLinks.Count(); ++i)
        if (GLightLink* link = staticLinks.At(i)) link->face = nullptr;
}

GSolid::GSolid(const char* name, GWorldScene* scene) : GRenderable(name), scene_(scene) {
    vertexColours.SetOwnsElements(true);
    LightScalingTable();
}

GSolid::~GSolid() {
    // Runs before the faces array is destroyed with the other members, while the texture pointers
    // can still be read.
    if (texturesLocked_)
        for (uint32_t i = 0; i < faces.Size(); ++i)
            if (faces[i].texture) faces[i].texture->Unlock();
    vertexColours.Clear(true);
}

int GSolid::Problem(const char* format, ...) {
    if (loadProblem_[0]) return 0;
    va_list args;
    va_start(args, format);
    // Text beyond 159 characters is cut, and the buffer stays terminated.
    std::vsnprintf(loadProblem_, sizeof loadProblem_, format, args);
    va_end(args);
    return 0;
}

int GSolid::FaceCorners(uint32_t face, GVector* out) const {
    const GFacePolygon& polygon = polygons[face];
    const int n = polygon.cornerCount;
    // With firstCorner 12 and four corners, entries 12 to 15 are read.
    const uint32_t* indices = cornerVertices.Data() + polygon.firstCorner;
    for (int i = 0; i < n; ++i)
        out[i] = vertices[indices[i]];
    return n;
}

uint32_t GSolid::MemoryUsage(uint32_t& secondBytes) {
    secondBytes = 0;
    uint32_t bytes =
        244 + 44 * faceCount + 8 * (4 * vertexCount + texCoordCount + cornerCount + 2 * planeCount) + 4 * faceCount;
    for (uint32_t i = 0; i < faces.Size(); ++i) {
        const GSolidFace& face = faces[i];
        bytes += 84;
        // A fragment with a count of 4 adds 180 bytes.
        for (const GDecalFragment* f = face.decals; f; f = f->next)
            bytes += 20 + 40 * f->count;
        bytes += 4 * static_cast<uint32_t>(face.staticLinks.Count());
        if (FaceColours(i)) bytes += 4 * polygons[i].cornerCount;
    }
    return bytes;
}

int GSolid::SphereTest(const GVector&, float, float& outDistanceSquared, GVector&) {
    outDistanceSquared = kUnset;
    return 0;
}

int GSolid::BoxTest(const GVector&, float, float, float, float& outDistanceSquared, GVector&) {
    outDistanceSquared = kUnset;
    return 0;
}
