// Drawing the world from the camera's cell: the walk through open portals,
// each narrowing the view, mirrors drawn as reflected views, and every reached
// cell drawn once through the window around the ways into it.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/math/Clip.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/world/GCell.h"
#include "engine/world/GPortal.h"
#include "engine/world/GWSolid.h"
#include "engine/world/WorldRender.h"

namespace {

// Bounds the portal table, the mirror table and the cell groups alike; whatever comes after a full
// table is left out of the frame.
constexpr int kMaxWalkViews = 64;
// One more view than this and the cell is drawn through the full view instead of a combined
// window.
constexpr int kMaxGroupViews = 8;
constexpr int kLightmapped = 4;
constexpr float kPortalBand = 0.5f; // how far behind a portal plane the eye may stand, and the mirror's offset

// One way into a neighbouring cell. When whole is set, the context is the root view and the
// polygon is the unclipped doorway, so it must not be used as a window.
struct PortalView {
    GPortal* portal;
    GRenderContext* context;
    GVector* polygon; // view space, in the frame's scratch memory
    int count;
    bool whole;
};

// The cell is the one the mirror hangs in: the reflected view starts its walk there again, from
// the reflected eye.
struct MirrorView {
    GPortal* portal;
    GRenderContext* context;
    GVector* polygon;
    int count;
    GCell* cell;
};

struct WalkTables {
    PortalView portals[kMaxWalkViews];
    int portalCount = 0;
    MirrorView mirrors[kMaxWalkViews];
    int mirrorCount = 0;
};

// Rebuilt for every view; saved and restored around the reflected views.
WalkTables gWalk;

// One step up is enough, because the walk hands the root itself, not the nearest window, to the
// contexts it makes. A reflected view is made without a root and so acts as its own.
GRenderContext& RootOf(GRenderContext& context) {
    return context.parent ? *context.parent : context;
}

uint32_t CurrentPass(bool mirror) {
    return mirror ? gEngineGlobals->mirrorPassNumber : gEngineGlobals->viewPassNumber;
}

// A stamp equal to the current pass number closes the portal for the rest of that pass. Views and
// mirrors have separate stamps, so a reflection doesn't close portals for the main view.
void StampPortal(GPortal& portal, bool mirror) {
    (mirror ? portal.mirrorPassStamp : portal.viewPassStamp) = CurrentPass(mirror);
}

// A context of the pool, kept; null when the pool or the planes' memory is used up.
GRenderContext* TakeContext(GRasterizer& r, const GRenderContext& from, const GTransform* transform, const GVector& eye,
                            int mirrored, int planeCount, GRenderContext* root) {
    GRenderContext* c = r.NextContext();
    if (!c) return nullptr;
    if (!c->Init(from.scene, eye, transform, mirrored, planeCount, 0, root, nullptr)) return nullptr;
    // The slot is claimed only after Init has succeeded, so a failed attempt leaves it for the
    // next caller.
    ++r.contextCount;
    // Contexts made from a view keep its colour (the red of the void, a screen effect).
    c->diffuse = from.diffuse;
    c->overbright = from.overbright;
    std::memcpy(c->colourScale, from.colourScale, sizeof c->colourScale);
    return c;
}

// Drops points that repeat the one before (edges of no length give no edge plane).
int DropRepeats(GVector* points, int count) {
    // Works in place and compares with the last point kept, not the last one read. Points closer
    // than 0.0001 count as equal. The result may have fewer than three points, which callers must
    // test for.
    int n = 0;
    for (int i = 0; i < count; ++i) {
        GVector d;
        if (n > 0) points[i].Subtract(points[n - 1], d);
        if (n > 0 && d.Dot(d) < 1e-8f) continue;
        points[n++] = points[i];
    }
    // The polygon is closed, so the last point is also compared with the first: A, A, B, C, A ends
    // as A, B, C.
    while (n > 1) {
        GVector d;
        points[n - 1].Subtract(points[0], d);
        if (d.Dot(d) >= 1e-8f) break;
        --n;
    }
    return n;
}

// The planes of a window: its edges through the eye, kept on the side of the
// window's inside whichever way its corners run, and its own plane as the near bound.
bool BuildWindowPlanes(GRenderContext& c, const GRenderContext& from, const GVector* points, int count) {
    // Newell's sum over all edges gives a usable normal even when some neighbouring corners lie in
    // line, where a cross product of two edges could vanish. A zero length means the window has no
    // area.
    GVector normal{0, 0, 0}, centre{0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const GVector& a = points[i];
        const GVector& b = points[(i + 1) % count];
        normal.x += (a.y - b.y) * (a.z + b.z);
        normal.y += (a.z - b.z) * (a.x + b.x);
        normal.z += (a.x - b.x) * (a.y + b.y);
        centre.Add(a, centre);
    }
    if (normal.Normalize() == 0.0f) return false;
    centre.Scale(1.0f / static_cast<float>(count), centre);
    // The origin's distance to the plane is d itself, so a positive d means the eye is on the
    // front side. A window at z = 5 with normal (0, 0, -1) has d = 5 and is turned to (0, 0, 1)
    // with d = -5.
    GPlane own{normal, -normal.Dot(points[0])};
    // Kept: the side away from the eye, which stands at the origin of view space.
    if (own.d > 0) own = GPlane{{-normal.x, -normal.y, -normal.z}, -own.d};
    // The pipeline turns the plane round for a mirrored parent; hand it over turned already.
    if (from.mirrored) own = GPlane{{-own.normal.x, -own.normal.y, -own.normal.z}, -own.d};
    c.BuildPortalPlanes(from, points, count, own);
    // The centre of a convex window lies inside all its edges, so the signs tell which way the
    // corners run. The majority decides for all edge planes together, which keeps one plane with a
    // rounding error from being turned alone. Edge planes start at index 2, so the context needs
    // count + 2 planes.
    int inward = 0;
    for (int i = 2; i < count + 2; ++i)
        inward += c.planes[i].Distance(centre) >= 0 ? 1 : -1;
    for (int i = 2; i < count + 2; ++i) {
        GPlane& p = c.planes[i];
        if (inward < 0) p = GPlane{{-p.normal.x, -p.normal.y, -p.normal.z}, -p.d};
        // An edge in line with the eye spans no plane. The substitute, z >= 0, cuts nothing in
        // front of the eye.
        if (p.normal.Dot(p.normal) == 0.0f) p = GPlane{{0, 0, 1}, 0};
    }
    return true;
}

// Every point behind one plane.
bool OutsideOnePlane(const GVector* points, int count, const GPlane* planes, int planeCount) {
    // The answer is cautious: a polygon outside the view but not wholly behind any single plane
    // gives false and is left for clipping to remove. Points within 0.01 of a plane count as
    // behind it.
    for (int p = 0; p < planeCount; ++p) {
        int behind = 0;
        for (int i = 0; i < count; ++i)
            behind += planes[p].Distance(points[i]) < 0.01f ? 1 : 0;
        if (behind == count) return true;
    }
    return false;
}

bool InsideAllPlanes(const GVector* points, int count, const GPlane* planes, int planeCount) {
    for (int p = 0; p < planeCount; ++p)
        for (int i = 0; i < count; ++i)
            if (planes[p].Distance(points[i]) < 0.01f) return false;
    return true;
}

// The side planes follow the near and far planes.
int ClipToSides(GVector* out, const GVector* in, int count, const GRenderContext& c) {
    // With no side planes there is nothing to clip against, and the points are passed on
    // unchanged. The output must have room for kClipBufferPoints points.
    if (c.planeCount <= 2) {
        std::copy(in, in + count, out);
        return count;
    }
    return ClipPolygonPoints(std::span<GVector>(out, kClipBufferPoints), in, count, c.planes + 2, c.planeCount - 2);
}

// A portal has at most one entry, since WalkPortals removes the old one before adding another.
int FindPortalView(const GPortal& portal) {
    for (int v = 0; v < gWalk.portalCount; ++v)
        if (gWalk.portals[v].portal == &portal) return v;
    return -1;
}

// The walk's polygons live in stack buffers of each recursion level, while the tables are read
// after the walk has returned, hence the copy.
GVector* ScratchCopy(GRasterizer& r, const GVector* points, int count) {
    auto* copy = static_cast<GVector*>(r.AllocScratch(static_cast<uint32_t>(count) * sizeof(GVector)));
    if (copy) std::copy(points, points + count, copy);
    return copy;
}

// The views are indices into gWalk.portals, so the groups hold only as long as that table is not
// changed.
struct CellGroup {
    GCell* cell;
    int views[kMaxGroupViews];
    int count;
    bool whole;
};

// One rectangular window around every view of the group, at the nearest depth of their corners.
GRenderContext* CombinedContext(GRasterizer& r, GRenderContext& given, const CellGroup& group) {
    // The bounds start inside out, so the first corner sets all of them.
    float left = 1e30f, right = -1e30f, top = 1e30f, bottom = -1e30f, nearest = 1e30f;
    const float minX = static_cast<float>(r.viewX), maxX = static_cast<float>(r.viewX + r.viewWidth);
    const float minY = static_cast<float>(r.viewY), maxY = static_cast<float>(r.viewY + r.viewHeight);
    for (int k = 0; k < group.count; ++k) {
        const PortalView& v = gWalk.portals[group.views[k]];
        for (int i = 0; i < v.count; ++i) {
            const GVector& p = v.polygon[i];
            // Keeps the division finite for corners at or behind the eye; the clamp to the
            // viewport then takes care of the very large results.
            const float z = std::max(p.z, 1e-4f);
            const float sx = std::clamp(r.centreX + r.halfWidthF * p.x / z, minX, maxX);
            const float sy = std::clamp(r.centreY - r.halfHeightF * p.y / z, minY, maxY);
            left = std::min(left, sx);
            right = std::max(right, sx);
            top = std::min(top, sy);
            bottom = std::max(bottom, sy);
            nearest = std::min(nearest, p.z);
        }
    }
    // Taking the nearest depth keeps the new window's own plane, which is its near bound, from
    // cutting off what lies just behind the closest portal. It is never nearer than the near
    // plane.
    const float z = std::max(nearest, r.nearZ > 0 ? r.nearZ : 1e-3f);
    // Undoes the projection above at depth z. With centre and half width both 320, x = 2 at depth
    // 4 projects to 480, and 480 at depth 4 comes back as 2. The clamp to z holds the corner
    // within the view's edges, where x / z is 1.
    const auto back = [&](float sx, float sy) {
        const float x = r.halfWidthF > 0 ? (sx - r.centreX) * z / r.halfWidthF : 0.0f;
        const float y = r.halfHeightF > 0 ? (r.centreY - sy) * z / r.halfHeightF : 0.0f;
        return GVector{std::clamp(x, -z, z), std::clamp(y, -z, z), z};
    };
    GVector corners[4] = {back(left, top), back(right, top), back(right, bottom), back(left, bottom)};
    // Views seen edge-on can shrink the rectangle to a line, which leaves fewer than three
    // corners; the caller then falls back on the context it was given.
    const int n = DropRepeats(corners, 4);
    if (n < 3) return nullptr;
    GRenderContext* c = TakeContext(r, given, given.transform, given.eye, given.mirrored, n + 2, &RootOf(given));
    if (!c || !BuildWindowPlanes(*c, given, corners, n)) return nullptr;
    return c;
}

} // namespace

// Goes depth first and fills gWalk; nothing is drawn here. The recursion ends even where cells
// form a ring, because a portal is entered at most twice in a pass: the second time it is stamped,
// and a portal seen in full is stamped at once.
void GWSolid::WalkPortals(GRenderContext& context, GCell& cell) {
    GRasterizer* r = CurrentRasterizer();
    if (!r || !context.transform) return;
    const bool inMirror = context.mirrored != 0;
    GRenderContext& root = RootOf(context);
    for (int32_t i = 0; i < cell.PortalCount(); ++i) {
        GPortal& portal = *cell.Portal(i);
        if (portal.openCount <= 0) continue;
        const bool mirror = portal.neighbour == nullptr;
        // A mirror is never seen inside a mirror.
        if (inMirror && (portal.mirrorPassStamp == gEngineGlobals->mirrorPassNumber || mirror)) continue;
        if (!inMirror && portal.viewPassStamp == gEngineGlobals->viewPassNumber) continue;
        // Only portals facing the eye lead on. The band lets an eye that has just stepped through,
        // up to half a unit behind the plane, still see the next cell.
        const float d = portal.plane.Distance(context.eye);
        if (d <= -kPortalBand) continue;
        const int corners = static_cast<int>(portal.vertexCount);
        if (corners < 3 || corners > static_cast<int>(GPortal::kMaxCorners)) continue;

        GVector polygon[kClipBufferPoints], clipped[kClipBufferPoints];
        for (int k = 0; k < corners; ++k) {
            GVector p = portal.vertices[k];
            if (mirror) {
                GVector step;
                portal.plane.normal.Scale(-kPortalBand, step);
                p.Add(step, p);
            }
            context.transform->TransformPoint(polygon[k], p);
        }
        const GVector* window = polygon;
        int count = corners;
        GRenderContext* next = nullptr;
        bool whole = false;

        // Reached again along another path: one view of it, clipped to the full view only.
        const int earlier = mirror ? -1 : FindPortalView(portal);
        // The two windows are not merged. The old entry is taken out and the portal gets a new
        // window limited only by the root view, which covers what either path could show. The
        // stamp comes first, so no third path walks it again.
        if (earlier >= 0) {
            StampPortal(portal, inMirror);
            std::copy(gWalk.portals + earlier + 1, gWalk.portals + gWalk.portalCount, gWalk.portals + earlier);
            --gWalk.portalCount;
            count = DropRepeats(clipped, ClipToSides(clipped, polygon, corners, root));
            if (count < 3) continue;
            next = TakeContext(*r, context, context.transform, context.eye, context.mirrored, count + 2, &root);
            if (next && !BuildWindowPlanes(*next, context, clipped, count)) next = nullptr;
            if (next) window = clipped;
        }
        // No new window could be made for the repeated portal, so the full polygon goes through
        // the ordinary cases below.
        if (!next) count = corners;

        if (!next && d < kPortalBand) {
            // Standing in the doorway: the next room takes the whole view, unless the doorway lies wholly aside.
            if (mirror) continue;
            // Around an eye in the doorway some corners lie behind it, and the near plane would
            // reject them. Moving all corners forward by nearZ + 1 leaves the side planes to
            // decide: with nearZ 1, a corner at depth -0.5 is tested at 1.5.
            GVector pushed[kClipBufferPoints];
            const float depth = r->nearZ + 1.0f;
            for (int k = 0; k < corners; ++k)
                pushed[k] = {polygon[k].x, polygon[k].y, polygon[k].z + depth};
            if (OutsideOnePlane(pushed, corners, root.planes, root.planeCount)) continue;
            StampPortal(portal, inMirror);
            next = &root;
            whole = true;
        } else if (!next) {
            // For an ordinary portal in the main view the near and far planes are left out, so one
            // that crosses the near plane can still count as wholly inside. Mirrors and reflected
            // views are tested against every plane.
            const bool allPlanes = mirror || inMirror;
            const GPlane* planes = allPlanes || context.planeCount <= 2 ? context.planes : context.planes + 2;
            const int planeCount = allPlanes || context.planeCount <= 2 ? context.planeCount : context.planeCount - 2;
            if (OutsideOnePlane(polygon, corners, planes, planeCount)) continue;
            // The window already shows the whole portal, so another path to it could add nothing
            // and it is closed for this pass. A portal only partly seen stays open for a second
            // path.
            if (InsideAllPlanes(polygon, corners, planes, planeCount)) {
                StampPortal(portal, inMirror);
            } else {
                // A mirror is recorded once per view, whichever path reaches it first, so its
                // window is cut by the root view and not by the doorway it was seen through.
                count = ClipToSides(clipped, polygon, corners, mirror ? root : context);
                if (count < 3) continue;
                window = clipped;
            }
            // DropRepeats changes its points in place, so an unclipped polygon is first moved to
            // the work buffer.
            if (window != clipped) std::copy(window, window + count, clipped);
            count = DropRepeats(clipped, count);
            if (count < 3) continue;
            window = clipped;
            if (mirror) {
                // Stamped before anything can fail, so a mirror that finds no memory is not tried
                // again in this pass.
                portal.viewPassStamp = gEngineGlobals->viewPassNumber;
                // The context goes on using the second transform after this call returns, so both
                // are taken from scratch memory, not the stack. The first reflects points in the
                // world and also places the eye; the second joins it with the view.
                auto* kept = static_cast<GTransform*>(r->AllocScratch(2 * sizeof(GTransform)));
                if (!kept) continue;
                BuildReflectionTransform(portal.plane, kept[0]);
                kept[1] = kept[0];
                kept[1].Multiply(*context.transform);
                GVector eye;
                kept[0].TransformPoint(eye, context.eye);
                next = TakeContext(*r, context, &kept[1], eye, 1, count + 2, nullptr);
            } else {
                next = TakeContext(*r, context, context.transform, context.eye, context.mirrored, count + 2, &root);
            }
            if (!next) continue;
            if (!BuildWindowPlanes(*next, context, window, count)) continue;
        }

        if (mirror) {
            // Mirrors are only noted here. RenderFromCell walks and draws them once this walk is
            // complete.
            if (gWalk.mirrorCount >= kMaxWalkViews) continue;
            GVector* copy = ScratchCopy(*r, window, count);
            if (!copy) continue;
            gWalk.mirrors[gWalk.mirrorCount++] = {&portal, next, copy, count, &cell};
            continue;
        }
        if (gWalk.portalCount >= kMaxWalkViews) continue;
        GVector* copy = ScratchCopy(*r, window, count);
        if (!copy) continue;
        // The entry must be in the table before the recursion, so that a path leading back to this
        // portal finds it. Deeper calls may remove entries and shift the others, so no index is
        // kept across the call.
        gWalk.portals[gWalk.portalCount++] = {&portal, next, copy, count, whole};
        WalkPortals(*next, *portal.neighbour);
    }
}

// Works in three steps: walk, reflections, then the cells of this view. It calls itself for each
// mirror, but only one level deep, because the walk of a mirrored context records no mirrors.
void GWSolid::RenderFromCell(GCell& cell, GRenderContext& context, GRenderable** renderables, int32_t count) {
    GRasterizer* r = CurrentRasterizer();
    if (!r) return;
    gWalk.portalCount = 0;
    gWalk.mirrorCount = 0;
    WalkPortals(context, cell);

    // The nested call resets and refills gWalk, so the loop reads from the copy, and the copy is
    // put back before this view's cells are grouped.
    if (gWalk.mirrorCount > 0) {
        // The reflected views walk with these same tables.
        const WalkTables saved = gWalk;
        for (int m = 0; m < saved.mirrorCount; ++m) {
            const MirrorView& mirror = saved.mirrors[m];
            // Surfaces put off during the reflection must be drawn with the mirror's context,
            // before the main scene. If 3 were waiting and 8 are now, the last 5 are drawn and the
            // count returns to 3.
            const int noted = r->deferredCount;
            RenderFromCell(*mirror.cell, *mirror.context, renderables, count);
            if (r->deferredCount > noted) {
                mirror.context->DrawDeferredList(r->deferred + noted, r->deferredCount - noted);
                r->deferredCount = noted;
            }
            if (!mirror.portal->sealOff) DrawMirrorSeal(mirror.polygon, mirror.count);
            // A new number makes the stamps of this reflection stale, so the next mirror can enter
            // the same portals.
            ++gEngineGlobals->mirrorPassNumber;
        }
        gWalk = saved;
    }

    // The camera's cell is always group 0 and takes the full view. The other cells follow in the
    // order their first entry has in the table, each in one group however many portals lead to it.
    CellGroup groups[kMaxWalkViews];
    int groupCount = 1;
    groups[0] = {&cell, {}, 0, true};
    for (int v = 0; v < gWalk.portalCount; ++v) {
        const PortalView& view = gWalk.portals[v];
        CellGroup* group = nullptr;
        for (int g = 0; g < groupCount && !group; ++g)
            if (groups[g].cell == view.portal->neighbour) group = &groups[g];
        if (!group) {
            if (groupCount >= kMaxWalkViews) continue;
            group = &groups[groupCount++];
            *group = {view.portal->neighbour, {}, 0, false};
        }
        // A whole group already covers the full view, so further windows into the cell add
        // nothing.
        if (group->whole) continue;
        if (view.whole || group->count == kMaxGroupViews) {
            group->whole = true;
            continue;
        }
        group->views[group->count++] = v;
    }

    for (int g = 0; g < groupCount; ++g) {
        const CellGroup& group = groups[g];
        // A whole cell uses the root view, a single way in uses its own window, and several ways
        // share one rectangle. If that rectangle can't be made, the given context serves, which
        // draws more but leaves nothing out.
        GRenderContext* chosen = &RootOf(context);
        if (!group.whole && group.count == 1) {
            chosen = gWalk.portals[group.views[0]].context;
        } else if (!group.whole) {
            chosen = CombinedContext(*r, context, group);
            if (!chosen) chosen = &context;
        }
        DrawCell(*group.cell, &chosen, 1, renderables, count);
    }
    ++vertexStamp;
}

// The order matters: the lighting is brought up to date before the faces are drawn, and the sky
// comes after the faces and objects.
void GWSolid::DrawCell(GCell& cell, GRenderContext* const* contexts, int contextCount, GRenderable** renderables,
                       int32_t count) {
    GRasterizer* r = CurrentRasterizer();
    if (!r || contextCount <= 0) return;
    const GEngine* game = gEngineGlobals->game;
    if (game && game->lightingMode == kLightmapped && lightmapsLoaded) UpdateCellLighting(cell);

    constexpr int kMaxContexts = GRasterizer::kContextPoolSize;
    // The arrays below have room for kMaxContexts entries; further contexts are dropped.
    contextCount = std::min(contextCount, kMaxContexts);
    GFaceView views[kMaxContexts];
    const GFaceView* list[kMaxContexts];
    for (int i = 0; i < contextCount; ++i) {
        views[i] = FaceViewOf(*contexts[i]);
        list[i] = &views[i];
    }
    RenderFaceRasterizer faces(*r, *contexts[0], contexts[0]->transform);
    DrawCollisionTree(list, contextCount, cell.CollisionTree(), true, faces);
    DrawCellObjects(cell, contexts, contextCount, renderables, count);
    if (cell.sky)
        for (int i = 0; i < contextCount; ++i)
            cell.sky->Render(contexts[i], renderables, count);
}

void GWSolid::DrawCellObjects(GCell& cell, GRenderContext* const* contexts, int contextCount, GRenderable** renderables,
                              int32_t count) {
    const GRasterizer* r = CurrentRasterizer();
    if (!renderables) return;
    for (int c = 0; c < contextCount; ++c) {
        GRenderContext* context = contexts[c];
        const bool mirror = context->mirrored != 0;
        // A reflection accepts every object class, whereas the main view keeps to the classes the
        // rasterizer asks for, or to bit 0 without a rasterizer.
        const uint32_t mask = mirror ? GRenderable::kClassBits : (r ? r->objectClassMask : 1);
        for (int32_t i = 0; i < count; ++i) {
            GRenderable* object = renderables[i];
            if (!object || !(object->flags & GRenderable::kDrawable) || !(object->flags & mask)) continue;
            if (object->cells.IndexOf(&cell) < 0) continue;
            // An object standing in two cells comes up once for each. It is skipped when its stamp
            // for this kind of pass is current; the stamp is only read here, not set.
            const uint32_t drawn = mirror ? object->drawMirrorPass : object->drawViewPass;
            if (drawn == CurrentPass(mirror)) continue;
            object->Render(context, renderables, count);
        }
    }
}
