/*
 * Places a sprite as a decal in the current scene and plays its frames. Applying it looks up the
 * sprite row, gathers the surfaces to cover, creates the scene decal and projects it onto those
 * surfaces. The handle from that step is what Update and Remove work on, and 0 means there is no
 * decal. Update steps the frame by the game clock and then hands the frame's texture to the
 * engine.
 */
#include "game/entity/NetVarDecal.h"

#include <cmath>

#include "engine/DebugPrint.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/render/GTexture.h"
#include "engine/world/GCell.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GDecal.h"
#include "engine/world/GWSolid.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityLookup.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/NetVarSkin.h"
#include "game/entity/NetVarSolid.h"
#include "game/entity/VarServices.h"
#include "game/entity/VarText.h"

namespace {

float Now() {
    return TheEntityApp().GameTime();
}

// A normal this close to zero means no direction was given, which makes CollectTargets search all
// round the point.
bool IsZero(const GVector& v) {
    return std::fabs(v.x) < 0.001f && std::fabs(v.y) < 0.001f && std::fabs(v.z) < 0.001f;
}

// Several rays often find the same surface. Dropping repeats keeps the decal from being projected
// onto it twice, and the list stops growing at kMaxTargets.
void AddTarget(std::vector<DecalTarget>& targets, const DecalTarget& t) {
    if (targets.size() >= NetVarDecal::kMaxTargets) return;
    for (const DecalTarget& known : targets)
        if (known.cell == t.cell && known.solid == t.solid && known.skin == t.skin) return;
    targets.push_back(t);
}

// Boxes that only touch count as overlapping.
bool Overlap(const GVector& aMin, const GVector& aMax, const GVector& bMin, const GVector& bMax) {
    return aMin.x <= bMax.x && aMax.x >= bMin.x && aMin.y <= bMax.y && aMax.y >= bMin.y && aMin.z <= bMax.z &&
           aMax.z >= bMin.z;
}

} // namespace

// The frame clock starts at construction, and ApplyToTarget restarts it.
NetVarDecal::NetVarDecal(uint8_t mode, uint8_t flag) : NetVar(mode, flag), lastFrameTime(Now()) {}

int NetVarDecal::ToText(char* buffer, size_t size) {
    return FormatVarText(buffer, size, "sprite index=%d", spriteIndex);
}

void NetVarDecal::Apply(const EntityHandle* target, const char* spriteName, const GVector& point, const GVector& normal,
                        const GVector& up, float depth, float bank, int locked, uint32_t mat) {
    // Index 0 is used if the lookup stores none.
    int32_t index = 0;
    GetSpriteData(spriteName, &index);
    ApplyToTarget(target, index, point, normal, up, depth, bank, locked, mat);
}

// A target that resolves to a client entity is used alone, with no tracing. Otherwise rays pick
// the surfaces: five along the normal, or fourteen round the point when there is no normal. The
// aimed rays take their spread from the row, so the row must be set before the call; without one
// all five coincide.
std::vector<DecalTarget> NetVarDecal::CollectTargets(const EntityHandle* target, const GVector& point,
                                                     const GVector& normal, const GVector& up, float depth,
                                                     bool& refused) const {
    std::vector<DecalTarget> targets;
    refused = false;
    VarServices& services = TheVarServices();
    if (GameEntity* entity = target ? target->GetClientEntity() : nullptr) {
        const int32_t kind = services.RenderKindOf(*entity);
        if (kind == kRenderKindSolid && services.SolidOf(*entity)) {
            targets.push_back({nullptr, services.SolidOf(*entity), nullptr});
        } else if (kind == kRenderKindSkin && services.SkinOf(*entity)) {
            targets.push_back({nullptr, nullptr, services.SkinOf(*entity)});
        } else {
            // This tells a target of the wrong kind apart from a search that found nothing, which
            // also returns an empty list.
            refused = true;
        }
        return targets;
    }
    std::vector<GVector> ends;
    uint32_t flags = kAroundTraceFlags;
    if (!IsZero(normal)) {
        flags = kAimedTraceFlags;
        GVector z = normal;
        z.Normalize();
        GVector y = up, along;
        // Taking out the part of up that lies along the normal leaves y square to z: up (0, 1, 1)
        // with normal (0, 0, 1) gives (0, 1, 0).
        y.Subtract(z.Scale(y.Dot(z), along), y);
        // An up vector parallel to the normal leaves nothing to normalize, so the y axis stands
        // in.
        if (y.Normalize() < 1e-6f) y = {0, 1, 0};
        GVector x;
        GVector::Cross(x, y, z);
        const float w = row ? row->halfWidth : 0.0f, h = row ? row->halfHeight : 0.0f;
        // The centre and the four corners of the sprite. Half sizes 2 and 1 put the second ray at
        // -2 along x and -1 along y.
        const float offsets[5][2] = {{0, 0}, {-w, -h}, {-w, h}, {w, h}, {w, -h}};
        for (const auto& o : offsets) {
            const GVector start{point.x + x.x * o[0] + y.x * o[1], point.y + x.y * o[0] + y.y * o[1],
                                point.z + x.z * o[0] + y.z * o[1]};
            ends.push_back(start);
            // The ray runs along the normal, so the normal points the way the decal is projected,
            // towards the surface.
            ends.push_back({start.x + z.x * depth, start.y + z.y * depth, start.z + z.z * depth});
        }
    } else {
        // A cube reaching depth to every side of the point; solids are tested against it by their
        // bounds, and the rays end on it.
        const GVector lo{point.x - depth, point.y - depth, point.z - depth};
        const GVector hi{point.x + depth, point.y + depth, point.z + depth};
        if (EntityClientGame* client = TheClientGame()) {
            EntityList& actors = client->ActorList();
            for (int32_t i = 0; i < actors.Count(); ++i) {
                EntityRecord* record = actors.At(i);
                GameEntity* actor = record ? record->entity : nullptr;
                if (!actor || services.RenderKindOf(*actor) != kRenderKindSolid) continue;
                NetVarSolid* solid = services.SolidOf(*actor);
                if (!solid) continue;
                GVector sMin, sMax;
                solid->GetBounds(sMin, sMax);
                if (Overlap(sMin, sMax, lo, hi)) AddTarget(targets, {nullptr, solid, nullptr});
            }
        }
        for (int i = 0; i < 8; ++i) {
            ends.push_back(point);
            // The three bits of i choose the corner: 5 is binary 101, which takes hi.x, lo.y and
            // hi.z.
            ends.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        }
        const GVector faces[6] = {{lo.x, point.y, point.z}, {hi.x, point.y, point.z}, {point.x, lo.y, point.z},
                                  {point.x, hi.y, point.z}, {point.x, point.y, lo.z}, {point.x, point.y, hi.z}};
        for (const GVector& f : faces) {
            ends.push_back(point);
            ends.push_back(f);
        }
    }
    // Ends are stored in pairs, the start at the even index and the end at the odd one.
    for (size_t i = 0; i + 1 < ends.size(); i += 2) {
        SurfaceTrace trace;
        if (!services.TraceSurface(trace, ends[i], ends[i + 1], nullptr, flags)) {
            // Nothing was hit, so the cell that holds the ray's end takes the decal.
            if (GameEntity* cell = FindClientCellEntityAt(ends[i + 1])) AddTarget(targets, {cell, nullptr, nullptr});
            continue;
        }
        if (!trace.entity) {
            // A hit without an entity is handled as part of a cell. Stepping back 0.1 against the
            // normal puts the lookup point on the near side of the surface; with a zero normal the
            // hit point itself is used.
            const GVector back{trace.point.x - 0.1f * normal.x, trace.point.y - 0.1f * normal.y,
                               trace.point.z - 0.1f * normal.z};
            if (GameEntity* cell = FindClientCellEntityAt(back)) AddTarget(targets, {cell, nullptr, nullptr});
            continue;
        }
        // A character's skin stops the ray short of the surface behind it.
        if (services.RenderKindOf(*trace.entity) == kRenderKindSolid)
            if (NetVarSolid* solid = services.SolidOf(*trace.entity)) AddTarget(targets, {nullptr, solid, nullptr});
    }
    return targets;
}

void NetVarDecal::ApplyToTarget(const EntityHandle* target, int32_t index, const GVector& point, const GVector& normal,
                                const GVector& up, float depth, float bank, int locked, uint32_t mat) {
    // The row has to be in place before CollectTargets, which reads its half sizes.
    row = GetSpriteDataByIndex(index);
    spriteIndex = index;
    frame = 0;
    // Only a negative frame time, as in a new variable, is filled from the sprite. One chosen
    // earlier through SetAnimation is kept.
    if (frameTime < 0.0f) frameTime = row ? row->frameTime : 0.0f;
    lastFrameTime = Now();
    bool refused = false;
    const std::vector<DecalTarget> targets = CollectTargets(target, point, normal, up, depth, refused);
    GEngine* engine = gEngineGlobals->game;
    if (refused) {
        DebugPrintLine("Cannot apply decal -- target is not a solid or skin");
        decal = 0;
        return;
    }
    // The row and its first frame are checked here because both are used below without further
    // tests.
    if (targets.empty() || !engine || !row || row->frames.empty()) {
        decal = 0;
        return;
    }
    const ResourceHandle scene = TheVarServices().CurrentScene();
    decal = engine->AddSceneDecal(scene, row->frames[0], row->alphaMode, row->alpha, locked);
    if (!decal) return;
    // The row holds half sizes and the projection takes full ones: a half width of 8 becomes 16.
    GDecal projected(decal, point, normal, up, row->halfWidth * 2.0f, row->halfHeight * 2.0f, depth, bank, mat);
    GWSolid* world = engine->GetSceneWorld(scene);
    EntityClientGame* client = TheClientGame();
    for (const DecalTarget& t : targets) {
        if (t.solid) {
            if (GDSolid* solid = t.solid->Solid()) GDecal::ProjectOntoSolid(*solid, projected);
        } else if (t.skin) {
            // A skin has two handle slots, and an empty one is skipped.
            for (int slot = 0; slot < 2; ++slot)
                if (const ResourceHandle skin = t.skin->GetSkinHandle(slot)) engine->AddSkinDecal(skin, projected);
        } else if (t.cell && world && client) {
            // The cell entity leads to a cell number, and that to the scene's cell object, whose
            // collision tree receives the projection.
            const auto number = static_cast<uint32_t>(client->CellNumberOf(*t.cell));
            if (GCell* cell = engine->GetSceneCellObject(scene, number))
                world->ApplyDecal(projected, cell->CollisionTree());
        }
    }
}

void NetVarDecal::Remove() {
    if (GEngine* engine = gEngineGlobals->game; engine && decal)
        engine->RemoveSceneDecal(TheVarServices().CurrentScene(), decal);
    // Clearing the handle even without an engine makes a second call harmless and stops Update
    // from touching the decal.
    decal = 0;
}

void NetVarDecal::SetAnimation(bool on, float seconds) {
    animating = on ? 1 : 0;
    // With no row to ask, a negative time becomes 0, which holds the animation still.
    frameTime = seconds < 0.0f ? (row ? row->frameTime : 0.0f) : seconds;
}

int32_t NetVarDecal::GetFrameCount() const {
    return row ? static_cast<int32_t>(row->frames.size()) : 0;
}

void NetVarDecal::SetFrame(int32_t value) {
    const int32_t count = GetFrameCount();
    frame = value >= count ? count - 1 : value;
    // With no frames the line above gives -1, so this test must come after it; it also catches
    // negative input.
    if (frame < 0) frame = 0;
}

void NetVarDecal::AdvanceFrame() {
    const int32_t count = GetFrameCount();
    if (!animating || count == 0 || frameTime <= 0.0f) return;
    const float now = Now();
    const float passed = now - lastFrameTime;
    // More than one frame time must have passed, so the rounded step below is at least 1.
    if (passed <= frameTime) return;
    // A late update skips frames: 0.26 seconds at 0.1 per frame is 2.6, rounded to 3.
    frame += static_cast<int32_t>(std::lround(passed / frameTime));
    // A looping sprite restarts at frame 0 however far it overshot; others hold the last frame.
    if (frame >= count) frame = row->loop ? 0 : count - 1;
    // The rounding remainder is not carried into the next step.
    lastFrameTime = now;
}

void NetVarDecal::Update(float, bool) {
    GEngine* engine = gEngineGlobals->game;
    if (!row || !decal || !engine) return;
    AdvanceFrame();
    const ResourceHandle scene = TheVarServices().CurrentScene();
    // The frame is a public field, so it is checked against the row before indexing.
    if (frame >= 0 && frame < GetFrameCount())
        engine->SetSceneDecalTexture(scene, decal, row->frames[static_cast<size_t>(frame)]);
}
