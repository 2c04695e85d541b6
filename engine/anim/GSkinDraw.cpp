// Drawing a skin: culling, the face pass, lighting, and one indexed batch per drawn group.
#include <cstring>
#include <span>

#include "engine/EngineGlobals.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "engine/math/Clip.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/render/GTexture.h"
#include "engine/world/GWSolid.h"

namespace {

// One size serves tables indexed by face, position and corner, and it also caps the vertices and
// indices of a batch.
constexpr uint32_t kTableSize = GSkinRes::kMaxEntries;

// Shared by every skin; valid during one Draw on the game thread.
struct WorkTables {
    // A position's entries in transformed and clipCode count only while its stamp equals
    // sDrawCounter, which saves clearing the tables for each skin.
    uint32_t drawStamp[kTableSize];
    // Screen x, y, depth and 1/z when the position's clip code is 0; otherwise the view-space
    // point, with 0 in the last place.
    float transformed[kTableSize][4];
    uint32_t clipCode[kTableSize];
    GVector faceNormal[kTableSize];
    GScreenVertex batch[kTableSize];
    uint16_t indices[kTableSize];
    // The batch slot given to a corner, valid only while the corner's stamp equals sGroupCounter.
    uint16_t cornerVertex[kTableSize];
    uint32_t cornerStamp[kTableSize];
};
WorkTables sWork;
uint32_t sDrawCounter = 1;
uint32_t sGroupCounter = 0;

GVector ViewPoint(const GSkinView& view, const GVector& world) {
    GVector v;
    return view.transform.TransformPoint(v, world);
}

struct Batch {
    int32_t vertices = 0;
    int32_t indices = 0;
};

// Batches go to the context's parent; only the first culling test is the context's own.
class ContextTarget : public GSkinDrawTarget {
public:
    ContextTarget(GRenderContext& context, GRenderContext& parent) : context_(context), parent_(parent) {}
    // The context answers 0 for a box that is out of view; here true means culled.
    bool CullBox(const GBounds& box) override { return context_.CullBox(box) == 0; }
    void DrawIndexedTriangles(const GScreenVertex* vertices, int32_t vertexCount, const uint16_t* indices,
                              int32_t indexCount, GResource* texture) override {
        // The pipeline writes each vertex's fog word into the batch, which is the skins' shared table.
        parent_.DrawIndexedTriangles(const_cast<GScreenVertex*>(vertices), vertexCount, indices, indexCount,
                                     AsTexture(texture), 0);
    }
    void CountPolygons(uint32_t unclipped, uint32_t clipped) override {
        if (GRasterizer* r = CurrentRasterizer()) {
            r->polysUnclipped += static_cast<int32_t>(unclipped);
            r->polysClipped += static_cast<int32_t>(clipped);
        }
    }

private:
    // A mesh's textures come from the texture table; anything else draws untextured.
    static GTexture* AsTexture(GResource* texture) {
        // The type name is checked before the downcast, because the cast itself tests nothing.
        return texture && std::strcmp(texture->TypeName(), "texture") == 0 ? static_cast<GTexture*>(texture) : nullptr;
    }
    GRenderContext& context_;
    GRenderContext& parent_;
};

} // namespace

// Camera, planes and colours come from the parent context when there is one, but mirroring is read
// from the given context itself. Without planes the count is forced to 0, so the clip loop never
// reads a null array.
GSkinView GSkin::ViewOf(const GRenderContext& context) {
    const GRenderContext& p = context.parent ? *context.parent : context;
    GSkinView view;
    if (p.transform) view.transform = *p.transform;
    view.eye = p.eye;
    view.planes = p.planes;
    view.planeCount = p.planes ? p.planeCount : 0;
    view.diffuse = p.diffuse;
    for (int i = 0; i < 3; ++i)
        view.colourScale[i] = p.colourScale[i];
    view.mirrored = context.mirrored != 0;
    // A null world or one of another type gives null here, which leaves lightmapsLoaded false and
    // makes Light paint the skin white.
    const auto* world = dynamic_cast<const GWSolid*>(p.world);
    view.lightmapsLoaded = world && world->lightmapsLoaded;
    if (const GRasterizer* r = CurrentRasterizer()) {
        view.centreX = r->centreX, view.centreY = r->centreY;
        view.halfWidth = r->halfWidthF, view.halfHeight = r->halfHeightF;
        view.zScale = r->zScale, view.zOffset = r->zOffset;
    }
    return view;
}

void GSkin::Render(GRenderContext* context, GRenderable**, int32_t) {
    if (!context) return;
    GRenderContext& parent = context->parent ? *context->parent : *context;
    ContextTarget target(*context, parent);
    // Decals rely on the face visibility and vertex colours that Draw leaves behind, so they are
    // skipped when it returns false.
    if (Draw(ViewOf(*context), target)) DrawDecals(parent);
}

// Projects a view-space point in place; v[2] must not be zero. Screen y runs downwards, hence the
// minus. With centre and half size both (320, 240), the point (1, 1, 2) has rhw 0.5 and lands on
// (480, 120).
void GSkin::ProjectVertex(const GSkinView& view, float v[4]) {
    const float rhw = 1.0f / v[2];
    const float sx = view.centreX + view.halfWidth * v[0] * rhw;
    const float sy = view.centreY - view.halfHeight * v[1] * rhw;
    // The pipeline's depth, so that skins and faces share one depth scale.
    const float sz = view.zOffset + view.zScale * rhw;
    v[0] = sx, v[1] = sy, v[2] = sz, v[3] = rhw;
}

// Poses and culls the skin, sorts its faces by visibility, relights it when due and draws the
// groups. False means nothing was drawn. It fills the shared work tables, so draws of two skins
// must not overlap.
bool GSkin::Draw(const GSkinView& view, GSkinDrawTarget& target) {
    Deform(false);
    if (!IsLoaded()) return false;
    if (target.CullBox(GBounds{boundsMin, boundsMax})) return false;
    // Must be set before the forced Deform, which would otherwise find the last draw too long ago
    // and freeze the skin again.
    drawTime = GameTime();
    if (frozen) Deform(true);
    if (view.mirrored) {
        drawMirrorPass = gEngineGlobals->mirrorPassNumber;
    } else {
        drawViewPass = gEngineGlobals->viewPassNumber;
    }
    // On wrapping, stale stamps could equal the new counter.
    if (++sDrawCounter == 0) {
        std::memset(sWork.drawStamp, 0, sizeof sWork.drawStamp);
        sDrawCounter = 1;
    }

    const uint32_t faceCount = static_cast<uint32_t>(data->faces.size());
    for (uint32_t f = 0; f < faceCount; ++f) {
        GSkinFace& face = data->faces[f];
        const GVector n = FaceNormal(f);
        sWork.faceNormal[f] = n;
        const uint16_t p[3] = {data->corners[face.corners[0]].position, data->corners[face.corners[1]].position,
                               data->corners[face.corners[2]].position};
        // The face is hidden unless the eye is more than 0.01 in front of its plane. Its corners
        // are then not transformed, so their table entries may be stale.
        if (n.Dot(view.eye) - n.Dot(positions[p[0]]) <= 0.01f) {
            face.visibility = 0;
            continue;
        }
        // Faces share positions; the stamp makes each one be transformed once per draw.
        for (uint16_t at : p) {
            if (sWork.drawStamp[at] == sDrawCounter) continue;
            sWork.drawStamp[at] = sDrawCounter;
            const GVector v = ViewPoint(view, positions[at]);
            float* t = sWork.transformed[at];
            t[0] = v.x, t[1] = v.y, t[2] = v.z, t[3] = 0.0f;
            uint32_t code = 0;
            // One bit per plane, set when the point is behind it or within 0.01. With three
            // planes, a point outside only the first ends with code 8, and one outside only the
            // last with 2.
            for (int32_t i = 0; i < view.planeCount; ++i)
                code = (code | (view.planes[i].Distance(v) < 0.01f ? 1u : 0u)) << 1;
            sWork.clipCode[at] = code;
            if (code == 0) ProjectVertex(view, t);
        }
        const uint32_t c0 = sWork.clipCode[p[0]], c1 = sWork.clipCode[p[1]], c2 = sWork.clipCode[p[2]];
        // A bit common to all three codes means the whole face is outside one plane, so it is
        // hidden. No bits at all means fully inside (1); anything else needs clipping (2). Codes
        // 8, 10 and 8 share bit 8 and give 0, while 8, 2 and 0 share nothing and give 2.
        face.visibility = (c0 & c1 & c2) ? 0 : (c0 | c1 | c2) == 0 ? 1 : 2;
    }

    // Between relights the normals and colours of the last Light call are used again. A tinted
    // view relights on each draw. Light needs the face normals, so it can't run before the face
    // pass.
    if (gEngineGlobals->frameNumber - lastLitFrame >= relightInterval || view.diffuse != 0xFFFFFFFF) {
        Light(view, sWork.faceNormal);
        lastLitFrame = gEngineGlobals->frameNumber;
    }
    DrawGroups(view, target);
    return true;
}

// Each group is drawn in two passes over its faces: whole ones first, sharing vertices by corner,
// then those crossing a plane, clipped to polygons that share nothing. Both passes fill the same
// batch.
void GSkin::DrawGroups(const GSkinView& view, GSkinDrawTarget& target) {
    const bool hasTexCoords = !data->texCoords.empty();
    for (const GSkinGroup& group : data->groups) {
        const GSkinMaterial* material = materials.At(group.material);
        if (!(material->flags & GSkinMaterial::kDrawn)) continue;
        // The opacity must fit a byte, as it becomes the top byte of the colour.
        const uint32_t alpha = material->opacity << 24;
        const uint32_t mapping = material->mapping == 10 ? 9 : material->mapping;
        // Environment mapping: the view's first two columns scaled into 0..1.
        const GTransform& m = view.transform;
        const GVector column0 = {m.m[0][0], m.m[1][0], m.m[2][0]};
        const GVector column1 = {m.m[0][1], m.m[1][1], m.m[2][1]};

        Batch batch;
        ++sGroupCounter;
        uint32_t unclipped = 0, clipped = 0;
        // Raising the counter makes all corner slots stale. Without that, faces added after a
        // flush would index vertices of the batch already drawn.
        const auto flush = [&]() {
            if (batch.indices > 0)
                target.DrawIndexedTriangles(sWork.batch, batch.vertices, sWork.indices, batch.indices,
                                            material->texture);
            batch = Batch();
            ++sGroupCounter;
        };
        const auto fill = [&](GScreenVertex& v, const GSkinCorner& corner) {
            uint32_t colour = vertexColours[corner.normal];
            if (alpha != 0xFF000000) colour = (colour & 0x00FFFFFF) | alpha;
            v.diffuse = colour;
            v.specular = 0;
            if (mapping == 9) {
                const GVector& n = normals[corner.normal];
                // A unit normal along the column gives 1, one at right angles 0.5 and one against
                // it 0.
                v.u = 0.5f + 0.5f * n.Dot(column0);
                v.v = 0.5f + 0.5f * n.Dot(column1);
            } else if (hasTexCoords) {
                v.u = data->texCoords[corner.texCoord].u;
                v.v = data->texCoords[corner.texCoord].v;
            } else {
                v.u = v.v = 0.0f;
            }
        };

        const uint32_t end = static_cast<uint32_t>(group.firstFace) + group.faceCount;
        for (uint32_t f = group.firstFace; f < end; ++f) {
            const GSkinFace& face = data->faces[f];
            if (face.visibility != 1) continue;
            // A full batch is drawn and a fresh one begun, rather than overrunning the tables.
            if (batch.vertices + 3 > static_cast<int32_t>(kTableSize) ||
                batch.indices + 3 > static_cast<int32_t>(kTableSize))
                flush();
            // Vertices are shared by corner rather than by position, because a corner also fixes
            // the normal and texture coordinates.
            for (uint16_t c : face.corners) {
                if (sWork.cornerStamp[c] != sGroupCounter) {
                    sWork.cornerStamp[c] = sGroupCounter;
                    const GSkinCorner& corner = data->corners[c];
                    GScreenVertex& v = sWork.batch[batch.vertices];
                    const float* t = sWork.transformed[corner.position];
                    v.x = t[0], v.y = t[1], v.z = t[2], v.rhw = t[3];
                    fill(v, corner);
                    sWork.cornerVertex[c] = static_cast<uint16_t>(batch.vertices++);
                }
                sWork.indices[batch.indices++] = sWork.cornerVertex[c];
            }
            ++unclipped;
        }

        for (uint32_t f = group.firstFace; f < end; ++f) {
            const GSkinFace& face = data->faces[f];
            if (face.visibility != 2) continue;
            GScreenVertex polygon[3];
            for (int i = 0; i < 3; ++i) {
                const GSkinCorner& corner = data->corners[face.corners[i]];
                GVector v;
                // Clipping needs view-space points. A position with a clip code still has one in
                // the table; one without was overwritten by its projection and is transformed
                // again.
                if (sWork.clipCode[corner.position] != 0) {
                    const float* t = sWork.transformed[corner.position];
                    v = {t[0], t[1], t[2]};
                } else {
                    v = ViewPoint(view, positions[corner.position]);
                }
                polygon[i].x = v.x, polygon[i].y = v.y, polygon[i].z = v.z, polygon[i].rhw = 0.0f;
                fill(polygon[i], corner);
            }
            GScreenVertex out[kClipBufferVertices];
            const int count = ClipPolygonVertices(std::span<GScreenVertex>(out), polygon, 3, view.planes,
                                                  view.planeCount, kClipWordColour);
            // A face can cross planes near an edge of the view and still have no part inside,
            // which leaves fewer than three points.
            if (count < 3) continue;
            // A polygon of n points needs n vertices and 3 * (n - 2) indices, so a five-sided one
            // takes 5 and 9.
            if (batch.vertices + count > static_cast<int32_t>(kTableSize) ||
                batch.indices + 3 * (count - 2) > static_cast<int32_t>(kTableSize))
                flush();
            const int32_t first = batch.vertices;
            for (int i = 0; i < count; ++i) {
                float t[4] = {out[i].x, out[i].y, out[i].z, 0.0f};
                // Projection waits until after the clip, since it divides by depth and the points
                // cut at the planes are new.
                ProjectVertex(view, t);
                out[i].x = t[0], out[i].y = t[1], out[i].z = t[2], out[i].rhw = t[3];
                sWork.batch[batch.vertices++] = out[i];
            }
            // The polygon becomes a fan around its first vertex: four points starting at slot 10
            // give 10, 11, 12 and 10, 12, 13.
            for (int k = 1; k + 1 < count; ++k) {
                sWork.indices[batch.indices++] = static_cast<uint16_t>(first);
                sWork.indices[batch.indices++] = static_cast<uint16_t>(first + k);
                sWork.indices[batch.indices++] = static_cast<uint16_t>(first + k + 1);
            }
            clipped += static_cast<uint32_t>(count / 3);
        }
        target.CountPolygons(unclipped, clipped);
        // The batch can't run on into the next group, whose material may bring another texture,
        // alpha and mapping.
        flush();
    }
}
