// Lightmap texels of faces: static data, light links, ambient level and dynamic lights.
#include <cmath>
#include <cstring>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/math/GBounds.h"
#include "engine/world/GCollisionNode.h"
#include "engine/world/GDynamicLightPool.h"
#include "engine/world/GLightLink.h"
#include "engine/world/GLightmapPage.h"
#include "engine/world/GSolid.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldLight.h"
#include "engine/world/GWorldScene.h"
#include "engine/world/LightmapTexels.h"

namespace {

constexpr uint32_t kPage = GLightmapPage::kSize;

// The working texels of one face (game thread only).
uint8_t gTexels[kPage * kPage * 3];

// Halves round away from zero, so a colour of 0.5 scaled by 255 gives 127.5 and then 128.
int32_t Rounded(float v) {
    return static_cast<int32_t>(std::lround(v));
}

} // namespace

// Null means there is nowhere to put texels: the face has no page, the solid has no scene or
// world, or the cell index lies beyond the world's cells. Callers must test for it.
GLightmapPage* GSolid::FacePage(uint32_t face) {
    const GSolidFace& f = faces[face];
    if (f.pageIndex == -1 || !scene_) return nullptr;
    GWSolid* world = scene_->World();
    GCell* cell = world && f.lightmapCell < world->CellCount() ? world->Cell(f.lightmapCell) : nullptr;
    return cell ? cell->GetPage(f.pageIndex) : nullptr;
}

// Rebuilds a face's texels in the shared buffer, then packs them into its page. The layers go on
// in order: stored static texels, one flat colour for unmapped lights plus ambient, mapped lights,
// then dynamic lights.
void GSolid::BuildLightmapSurface(uint32_t faceIndex) {
    GSolidFace& face = faces[faceIndex];
    GLightmapPage* page = FacePage(faceIndex);
    if (!page) {
        face.flags &= static_cast<uint16_t>(~kFaceLightmapDirty);
        return;
    }
    const GCell* cell = scene_->World()->Cell(face.lightmapCell);
    const uint32_t width = face.lightmapWidth, height = face.lightmapHeight, count = width * height;
    // The offset counts texels row by row through the page, so an offset of 2 * kPage + 5 starts
    // at column 5 of row 2.
    const uint32_t x0 = face.pageTexelOffset % kPage, y0 = face.pageTexelOffset / kPage;
    // This keeps the rows inside the page and also bounds width and height by kPage, so that 3 *
    // count bytes fit in gTexels.
    if (x0 + width > kPage || y0 + height > kPage) {
        face.flags &= static_cast<uint16_t>(~kFaceLightmapDirty);
        return;
    }

    // Summed in 32 bits and clamped only after all lights and the ambient level are in; clamping
    // earlier would change the result when the ambient level is negative.
    int32_t flat[3] = {0, 0, 0};
    int mapped = 0;
    for (int32_t i = 0; i < face.staticLinks.Count(); ++i) {
        const GLightLink* link = face.staticLinks.At(i);
        if (!link->light || !link->light->IsOn()) continue;
        // A map offset of 0 means the link has no texel map, so its light adds the same colour to
        // the whole face.
        if (link->mapOffset == 0) {
            for (int c = 0; c < 3; ++c)
                flat[c] += Rounded(link->light->colour[c] * 255.0f);
        } else {
            ++mapped;
        }
    }
    const GEngine* game = gEngineGlobals->game;
    const int32_t ambient = game ? game->brightness : 0;
    for (int32_t& v : flat) {
        // One light with red 0.5 and a brightness of 20 gives 128 + 20 = 148; a sum of 300 is held
        // at 255.
        v += ambient;
        v = v > 255 ? 255 : (v < 0 ? 0 : v);
    }

    // Worked out in 64 bits, since a large 32-bit offset plus the texel bytes could wrap and pass
    // the size test.
    const uint64_t staticEnd = uint64_t{face.lightmapDataOffset} + 3ull * count;
    if (cell->lightmapData && staticEnd <= cell->lightmapDataSize)
        std::memcpy(gTexels, cell->lightmapData + face.lightmapDataOffset, 3 * count);
    else
        std::memset(gTexels, 0, 3 * count);
    AddFlatColour(gTexels, count, flat);

    if (mapped && cell->lightmapData)
        for (int32_t i = 0; i < face.staticLinks.Count(); ++i) {
            const GLightLink* link = face.staticLinks.At(i);
            if (!link->light || !link->light->IsOn() || link->mapOffset == 0) continue;
            // A light's map has one byte per texel, not three, so it needs count bytes. A map that
            // runs past the data is left out and the other lights still count.
            if (uint64_t{link->mapOffset} + count > cell->lightmapDataSize) continue;
            AddLightColour(gTexels, cell->lightmapData + link->mapOffset, link->light->colourBytes, count);
        }

    if (face.dynamicLinks != kNoDynamicLinks) {
        // Stays dirty: rebuilt every frame while dynamic lights touch it.
        scene_->DynamicLights().ForEachInChain(face.dynamicLinks, [&](const GDynamicLightEntry& entry) {
            AddDynamicLightToLightmap(gTexels, faceIndex, entry);
        });
    } else {
        face.flags &= static_cast<uint16_t>(~kFaceLightmapDirty);
    }

    // The two buffers have different strides: page rows are kPage texels apart, while the working
    // rows are packed at 3 * width bytes.
    for (uint32_t j = 0; j < height; ++j) {
        uint16_t* row = page->texels + (y0 + j) * kPage + x0;
        const uint8_t* from = gTexels + 3 * j * width;
        for (uint32_t i = 0; i < width; ++i, from += 3)
            row[i] = page->mono ? PackMonoTexel(from[1], from[2]) : PackColourTexel(from[0], from[1], from[2]);
    }
    ++page->revision;
}

// Adds one light to the texels already there, fading linearly with the squared distance. With the
// inverse being 1 / endRangeSquared, a texel at half the range has s at a quarter of the limit and
// gets 0.75 of the colour.
void GSolid::AddDynamicLightToLightmap(uint8_t* texels, uint32_t faceIndex, const GDynamicLightEntry& entry) const {
    if (!entry.light) return;
    const GSolidFace& face = faces[faceIndex];
    const GLightmapMapping& map = mappings[faceIndex];
    const GWorldLight& light = *entry.light;
    const float c[3] = {light.colour[0] * 255.0f, light.colour[1] * 255.0f, light.colour[2] * 255.0f};
    for (uint32_t j = 0; j < face.lightmapHeight; ++j) {
        // Texels are 16 units apart and sampled at their centres: row 0 lies at the origin plus 8,
        // row 2 at the origin plus 40.
        const float v = face.lightmapOriginV + 8.0f + 16.0f * static_cast<float>(j);
        for (uint32_t i = 0; i < face.lightmapWidth; ++i) {
            const float u = face.lightmapOriginU + 8.0f + 16.0f * static_cast<float>(i);
            const GVector w{map.origin.x + u * map.uAxis.x + v * map.vAxis.x,
                            map.origin.y + u * map.uAxis.y + v * map.vAxis.y,
                            map.origin.z + u * map.uAxis.z + v * map.vAxis.z};
            GVector offset;
            const float s = w.Subtract(entry.origin, offset).LengthSquared();
            // Written as a negated less-than so that a distance that is not a number is skipped
            // too.
            if (!(s < light.endRangeSquared)) continue;
            const float f = 1.0f - s * light.inverseEndRangeSquared;
            uint8_t* texel = texels + 3 * (j * face.lightmapWidth + i);
            for (int k = 0; k < 3; ++k) {
                const int32_t sum = texel[k] + Rounded(c[k] * f);
                texel[k] = static_cast<uint8_t>(sum > 255 ? 255 : (sum < 0 ? 0 : sum));
            }
        }
    }
}

// Links the light to the faces it can reach and marks them dirty for BuildLightmapSurface. A node
// whose box misses the light's box ends the descent, so each node's box has to enclose its
// children and faces.
void GSolid::MarkDynamicLightFaces(const GCollisionNode& node, GDynamicLightEntry& entry) {
    if (!entry.light || !scene_) return;
    if (!BoxesOverlap(node.min, node.max, entry.boxMin, entry.boxMax)) return;
    for (int32_t i = 0; i < node.ChildCount(); ++i)
        MarkDynamicLightFaces(*node.Child(i), entry);
    const float range = entry.light->endRange;
    GVector corners[kMaxFaceCorners];
    for (uint32_t k = 0; k < node.faceCount; ++k) {
        const uint32_t index = node.faces[k];
        GSolidFace& face = faces[index];
        if (face.pageIndex == -1 || !FacePage(index)) continue;
        const GPlane& plane = FacePlane(index);
        // The aim point must be in front of the face by more than 0.001, while the light's origin
        // may be on either side as long as it is nearer to the plane than the range.
        if (!(plane.Distance(entry.aim) > 0.001f) || !(std::fabs(plane.Distance(entry.origin)) < range)) continue;
        const int n = FaceCorners(index, corners);
        GBounds box = GBounds::Empty();
        for (int c = 0; c < n; ++c)
            ExtendBounds(box, corners[c]);
        // The plane test treats the face as endless; its corner box drops faces whose plane is
        // near but whose polygon is elsewhere.
        if (!BoxesOverlap(box.min, box.max, entry.boxMin, entry.boxMax)) continue;
        scene_->DynamicLights().Link(&entry, face.dynamicLinks);
        face.flags |= kFaceLightmapDirty;
    }
}

// Tries the middle of the face first, then the first corner that lies in a cell, then points
// around the middle. The order decides which cell wins when a face touches several.
GCell* GSolid::FindFaceCell(uint32_t faceIndex) const {
    const GWSolid* world = scene_ ? scene_->World() : nullptr;
    if (!world) return nullptr;
    GVector corners[kMaxFaceCorners];
    const int n = FaceCorners(faceIndex, corners);
    // Also keeps the average below from dividing by zero.
    if (n == 0) return nullptr;
    GCell* firstCorner = nullptr;
    GVector average{0, 0, 0};
    for (int i = 0; i < n; ++i) {
        // The lookup stops at the first corner with a cell, but the loop goes on because the
        // average needs every corner.
        if (!firstCorner) firstCorner = world->FindCellAt(corners[i]);
        average.AddInPlace(corners[i]);
    }
    average.Scale(1.0f / static_cast<float>(n), average);
    if (GCell* cell = world->FindCellAt(average)) return cell;
    if (firstCorner) return firstCorner;
    // The middle may lie in a leaf without a cell, so up to 18 probes are made: all six directions
    // at 1 unit, then at 12, then at 48.
    static const GVector kDirections[6] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}, {-1, 0, 0}, {0, 0, -1}};
    for (float distance : {1.0f, 12.0f, 48.0f})
        for (const GVector& d : kDirections) {
            const GVector probe{average.x + d.x * distance, average.y + d.y * distance, average.z + d.z * distance};
            if (GCell* cell = world->FindCellAt(probe)) return cell;
        }
    return nullptr;
}
