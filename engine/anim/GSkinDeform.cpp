// Deformation of a skin to its skeleton's pose, and its bounds.
#include <algorithm>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "engine/anim/SkinMath.h"
#include "engine/math/GBounds.h"

// Engine time scaled by 0.001, or 0 without a game. Draw stores this clock in drawTime and Deform
// measures the freeze delay against it.
float GSkin::GameTime() {
    GEngine* game = gEngineGlobals->game;
    return game ? static_cast<float>(game->GetTime() * 0.001) : 0.0f;
}

// Brings positions, bounds and cells up to the skeleton's pose. Unforced, it does nothing for a
// pose already seen, and a frozen skin gets new bounds and cells but keeps its old vertices.
// Forced, it moves the vertices whatever the state.
void GSkin::Deform(bool force) {
    if (!IsLoaded()) return;
    if (force) frozen = 0;
    // Matrices come first: both the vertices and the bounds of a frozen skin are taken from them.
    if (skeleton->dirty) skeleton->ComputeBoneMatrices();
    if (!force && skeleton->poseFrame == poseFrameSeen) return;
    poseFrameSeen = skeleton->poseFrame;
    if (frozen) {
        UpdateCells();
        return;
    }

    const size_t boneCount = skeleton->bones.size();
    // Rigid positions are stored in runs that follow one bone each. A skipped run keeps the
    // positions it had.
    for (const GSkinBoneRange& range : data->boneRanges) {
        // A skeleton given by the game may have fewer bones than the mesh's own.
        if (range.bone == GSkinBoneRange::kNoBone || range.count == 0 || range.bone >= boneCount) continue;
        const GTransform& m = skeleton->bones[range.bone].modelMatrix;
        // An unset matrix (a bone never posed) moves nothing.
        if (m.IsUnset()) continue;
        const GVector* in = &data->positions[range.first];
        GVector* out = &positions[range.first];
        for (uint32_t i = 0; i < range.count; ++i)
            out[i] = skinmath::Transform(m, in[i]);
    }

    // Blended positions follow the rigid ones and are averaged from positions moved above, so this
    // loop must come second. The influences form one flat array, and the pointer advances by each
    // vertex's count.
    const uint32_t rigid = data->RigidCount();
    const GSkinInfluence* influence = data->influences.data();
    for (uint32_t w = 0; w < data->blendedCount; ++w) {
        const uint32_t c = data->blendCounts[w];
        GVector& out = positions[rigid + w];
        if (c == 0) {
            // No influence to follow: the vertex stays at the model's origin rather than becoming NaN.
            out = {0.0f, 0.0f, 0.0f};
            continue;
        }
        // The result is the plain mean plus the weighted average offset from it. For x values 10
        // and 20 with weights 3 and 1, the mean is 15, the offset (3 * -5 + 1 * 5) / 4 = -2.5 and
        // the result 12.5. Weights need not add up to 1, and if all are zero the mean stands.
        float mx = 0.0f, my = 0.0f, mz = 0.0f;
        for (uint32_t i = 0; i < c; ++i) {
            const GVector& p = positions[influence[i].position];
            mx += p.x, my += p.y, mz += p.z;
        }
        const float inv = 1.0f / static_cast<float>(c);
        mx *= inv, my *= inv, mz *= inv;
        float ax = 0.0f, ay = 0.0f, az = 0.0f, sum = 0.0f;
        for (uint32_t i = 0; i < c; ++i) {
            const GVector& p = positions[influence[i].position];
            const float wi = influence[i].weight;
            ax += wi * (p.x - mx), ay += wi * (p.y - my), az += wi * (p.z - mz);
            sum += wi;
        }
        if (sum > 0.0f) {
            const float invSum = 1.0f / sum;
            ax *= invSum, ay *= invSum, az *= invSum;
        }
        out = {mx + ax, my + ay, mz + az};
        influence += c;
    }

    UpdateCells();
    // Set last, so that the bounds of this run still come from the fresh vertices.
    if (GameTime() - drawTime >= kFreezeDelay) frozen = 1;
}

// The bounds are renewed before the scene places the skin, so the two don't drift apart.
void GSkin::UpdateCells() {
    ComputeBounds();
    if (scene) scene->PlaceInCells(*this);
}

void GSkin::ComputeBounds() {
    if (!IsLoaded()) return;
    GBounds box = GBounds::Empty();
    if (!frozen) {
        const uint32_t rigid = data->RigidCount();
        const GVector* p = positions.data();
        // Six running values in registers rather than two boxes rebuilt per position.
        float x0 = box.min.x, y0 = box.min.y, z0 = box.min.z, x1 = box.max.x, y1 = box.max.y, z1 = box.max.z;
        for (uint32_t i = 0; i < rigid; ++i) {
            x0 = std::min(x0, p[i].x), y0 = std::min(y0, p[i].y), z0 = std::min(z0, p[i].z);
            x1 = std::max(x1, p[i].x), y1 = std::max(y1, p[i].y), z1 = std::max(z1, p[i].z);
        }
        box.min = {x0, y0, z0};
        box.max = {x1, y1, z1};
    } else {
        for (const GBone& bone : skeleton->bones) {
            GVector t;
            ExtendBounds(box, bone.modelMatrix.GetTranslation(t));
        }
        // The size is taken before either corner moves. Bone origins lie inside the body, so each
        // side grows by a tenth: 0..10 becomes -1..11.
        const GVector size = {box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
        box.min = {box.min.x - 0.1f * size.x, box.min.y - 0.1f * size.y, box.min.z - 0.1f * size.z};
        box.max = {box.max.x + 0.1f * size.x, box.max.y + 0.1f * size.y, box.max.z + 0.1f * size.z};
    }
    boundsMin = box.min;
    boundsMax = box.max;
}
