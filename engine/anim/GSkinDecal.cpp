// Decals on skins: stamping a decal's box on the faces it reaches, and drawing the stamps.
#include "engine/anim/GSkinDecal.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "engine/math/Clip.h"
#include "engine/render/GRenderContext.h"
#include "engine/world/GDecal.h"

// Each face of the drawn groups is offered to AddDecalToFace, which decides whether the decal
// reaches it. With wrap off, one projection serves all faces. With wrap on, the decal is turned to
// each nearby face in turn, so the caller's decal is left facing the last face tried.
void GSkin::AddDecal(GDecal& decal) {
    if (!IsLoaded()) return;
    // Forced only when frozen: an unmoved skin that is merely unseen is not frozen by being hit.
    Deform(frozen != 0);
    for (const GSkinGroup& group : data->groups) {
        if (!(materials.At(group.material)->flags & GSkinMaterial::kDrawn)) continue;
        const uint32_t end = static_cast<uint32_t>(group.firstFace) + group.faceCount;
        for (uint32_t f = group.firstFace; f < end; ++f) {
            if (!decal.wrap) {
                AddDecalToFace(decal, f, group.material, nullptr);
                continue;
            }
            const GVector n = FaceNormal(f);
            // The offset makes the plane pass through the face's first corner, so Distance gives
            // how far the decal's position stands off the face.
            const GPlane plane = {n, -n.Dot(positions[data->corners[data->faces[f].corners[0]].position])};
            const float s = plane.Distance(decal.position);
            // Keeps faces the position lies in front of by less than the decal's depth, with 0.01
            // of slack behind. The negated test also skips a face whose distance is NaN.
            if (!(s > -0.01f && s < decal.depth)) continue;
            // The up vector must not run parallel to the normal. A floor with normal (0, 1, 0)
            // takes the z axis and a wall with normal (1, 0, 0) the y axis, which keeps them at
            // least 30 degrees apart.
            const GVector up = std::fabs(n.y) < 0.5f ? GVector{0, 1, 0} : GVector{0, 0, 1};
            decal.Orient(GVector{-n.x, -n.y, -n.z}, up);
            AddDecalToFace(decal, f, group.material, &plane);
        }
    }
}

// Tests run from cheap to costly: facing, bounding box, then a real clip. The node keeps texture
// coordinates for the whole, unclipped face, because drawing submits the full triangle again from
// its current positions.
void GSkin::AddDecalToFace(GDecal& decal, uint32_t face, uint16_t material, const GPlane* plane) {
    if (!IsLoaded() || face >= data->faces.size() || decal.width <= 0.0f || decal.height <= 0.0f) return;
    const GSkinFace& f = data->faces[face];
    GVector corners[3];
    for (int i = 0; i < 3; ++i)
        corners[i] = positions[data->corners[f.corners[i]].position];
    const GVector n = plane ? plane->normal : FaceNormal(face);
    // The normal's decal-space z: a face turned further than 80 degrees from the projector takes no decal.
    const GTransform& m = decal.worldToDecal;
    if (n.x * m.m[0][2] + n.y * m.m[1][2] + n.z * m.m[2][2] > GDecal::kMaxFacingZ) return;

    GVector local[3];
    GVector lo = {kUnset, kUnset, kUnset}, hi = {-kUnset, -kUnset, -kUnset};
    for (int i = 0; i < 3; ++i) {
        decal.worldToDecal.TransformPoint(local[i], corners[i]);
        lo = {std::min(lo.x, local[i].x), std::min(lo.y, local[i].y), std::min(lo.z, local[i].z)};
        hi = {std::max(hi.x, local[i].x), std::max(hi.y, local[i].y), std::max(hi.z, local[i].z)};
    }
    if (!(hi.x >= -0.01f && lo.x < decal.width && hi.y >= -0.01f && lo.y < decal.height && hi.z >= -0.01f &&
          lo.z < decal.depth))
        return;
    // Each plane keeps its positive side: x in 0..width, y in 0..height and z in -1..depth.
    const GPlane box[6] = {{{1, 0, 0}, 0}, {{-1, 0, 0}, decal.width}, {{0, -1, 0}, decal.height}, {{0, 1, 0}, 0},
                           {{0, 0, 1}, 1}, {{0, 0, -1}, decal.depth}};
    GVector clipped[kClipBufferPoints];
    // A slanted triangle can overlap the box by its bounds and still miss it, so only the clip
    // settles it. The clipped points are then dropped; just their count matters.
    if (ClipPolygonPoints(std::span<GVector>(clipped), local, 3, box, 6) < 3) return;

    auto* node = new GSkinDecal;
    node->handle = decal.handle;
    node->face = static_cast<uint16_t>(face);
    node->material = material;
    for (int i = 0; i < 3; ++i) {
        node->uv[i][0] = decal.U(local[i].x);
        node->uv[i][1] = decal.V(local[i].y);
    }
    if (decalTail)
        decalTail->next = node;
    else
        decalHead = node;
    decalTail = node;
}

void GSkin::DrawDecals(GRenderContext& context) {
    GSkinDecal* previous = nullptr;
    // The next pointer is read before Draw, since a node whose record has gone is deleted here.
    for (GSkinDecal* node = decalHead; node;) {
        GSkinDecal* next = node->next;
        if (GSkinDecal::Draw(*node, context, *this)) {
            previous = node;
        } else {
            (previous ? previous->next : decalHead) = next;
            // When the last node goes, the tail must step back too, or the next stamp would be
            // linked to freed memory.
            if (decalTail == node) decalTail = previous;
            delete node;
        }
        node = next;
    }
}

void GSkin::FreeDecals() {
    while (decalHead) {
        GSkinDecal* next = decalHead->next;
        delete decalHead;
        decalHead = next;
    }
    // AddDecalToFace looks at the tail to tell an empty list, so it has to be cleared along with
    // the head.
    decalTail = nullptr;
}

int GSkinDecal::Draw(GSkinDecal& node, GRenderContext& context, GSkin& skin) {
    const DecalRecord* record = FindDecalRecord(context, node.handle);
    if (!record) return 0;
    const GSkinRes* data = skin.data;
    // Returning 1 keeps the node: a face that can't be drawn now may be drawable later, and only a
    // missing record ends a stamp.
    if (node.material >= skin.materials.Count() || node.face >= data->faces.size()) return 1;
    const GSkinFace& face = data->faces[node.face];
    // The visibility is the one GSkin::Draw has just worked out for this view, so decals must be
    // drawn after it.
    if (!(skin.materials.At(node.material)->flags & GSkinMaterial::kDrawn) || face.visibility == 0) return 1;
    GScreenVertex v[3];
    for (int i = 0; i < 3; ++i) {
        const GSkinCorner& corner = data->corners[face.corners[i]];
        const GVector& p = skin.positions[corner.position];
        v[i] = GScreenVertex{p.x, p.y, p.z, 0.0f, skin.vertexColours[corner.normal], 0, node.uv[i][0], node.uv[i][1]};
    }
    context.DrawPolygon(v, 3, record->texture, 0, record->kind, record->value, face.visibility == 2 ? 1 : 0, 0);
    return 1;
}
