// The engine's table operations on skeletons, skeletal animations, skin data and skins, and
// the attachment of one model to a bone of another.
#include <cmath>

#include "engine/GEngine.h"
#include "engine/anim/GSkelAnim.h"
#include "engine/anim/GSkeleton.h"
#include "engine/anim/GSkin.h"
#include "engine/anim/GSkinRes.h"
#include "engine/world/GWorldScene.h"

ResourceHandle GEngine::FindOrCreateSkeleton(const char* name, ResourceHandle skinData) {
    GSkinRes* source = GetSkinRes(skinData);
    // The copy is taken from loaded data.
    if (source) source->EnsureLoaded();
    return FindOrCreateResource(skeletons, name, false, [source](const char* n) { return new GSkeleton(source, n); });
}

GSkeleton* GEngine::GetSkeleton(ResourceHandle h) {
    return static_cast<GSkeleton*>(GetResource(skeletons, h));
}

ResourceHandle GEngine::FindOrCreateSkelAnim(const char* name, bool load) {
    return FindOrCreateResource(skelAnims, name, load, [](const char* n) { return new GSkelAnim(n); });
}

GSkelAnim* GEngine::GetSkelAnim(ResourceHandle h) {
    return static_cast<GSkelAnim*>(GetResource(skelAnims, h));
}

int32_t GEngine::GetSkelAnimDuration(ResourceHandle h, float speed) {
    GSkelAnim* animation = GetSkelAnim(h);
    if (!animation) return 0;
    const uint32_t keys = animation->GetKeyCount();
    // A clip of one key or none lasts nothing; a speed that is not positive counts as 1.0.
    if (keys < 2) return 0;
    const float s = std::isfinite(speed) && speed > 0.0f ? speed : 1.0f;
    return static_cast<int32_t>(static_cast<float>(keys - 1) * (100.0f / s));
}

ResourceHandle GEngine::FindOrCreateSkinRes(const char* name, bool load) {
    return FindOrCreateResource(skinData, name, load, [](const char* n) { return new GSkinRes(n); });
}

GSkinRes* GEngine::GetSkinRes(ResourceHandle h) {
    return static_cast<GSkinRes*>(GetResource(skinData, h));
}

ResourceHandle GEngine::FindOrCreateSkin(const char* name, ResourceHandle scene, ResourceHandle data,
                                         ResourceHandle skeleton) {
    // The scene resource is a level (its world solid's cells and lights) or offers a GSkinScene itself.
    GResource* place = scene ? GetResource(scenes, scene) : nullptr;
    GSkinScene* world = dynamic_cast<GSkinScene*>(place);
    GWorldScene* level = world ? nullptr : dynamic_cast<GWorldScene*>(place);
    GSkinRes* mesh = GetSkinRes(data);
    GSkeleton* bones = skeleton ? GetSkeleton(skeleton) : nullptr;
    return FindOrCreateResource(skins, name, false, [=](const char* n) {
        auto* skin = new GSkin(world, mesh, bones, n);
        if (level) skin->SetWorldScene(level);
        return skin;
    });
}

GSkin* GEngine::GetSkin(ResourceHandle h) {
    return static_cast<GSkin*>(GetResource(skins, h));
}

void GEngine::AddSkinDecal(ResourceHandle h, GDecal& decal) {
    if (GSkin* skin = GetSkin(h)) skin->AddDecal(decal);
}

void GEngine::AttachToGrip(ResourceHandle attachedHandle, const GSkinGrip& grip, ResourceHandle holderHandle,
                           const GSkinGrip& gripper) {
    GSkeleton* attached = GetSkeleton(attachedHandle);
    GSkeleton* holder = GetSkeleton(holderHandle);
    if (!attached || !holder) return;
    attached->MirrorFirstBoneOnce();
    if (holder->dirty) holder->ComputeBoneMatrices();
    // The holder may not be the skeleton the gripper was made for.
    if (gripper.bone >= holder->bones.size()) return;
    GTransform t = holder->bones[gripper.bone].modelMatrix;
    t.PreMultiply(gripper.placement);
    t.PreMultiply(grip.placement);
    bool moved = attached->dirty != 0;
    for (int r = 0; r < 4 && !moved; ++r)
        for (int c = 0; c < 3 && !moved; ++c)
            moved = std::fabs(attached->placement.m[r][c] - t.m[r][c]) >= 0.001f;
    if (!moved) return;
    attached->placement = t;
    attached->dirty = 1;
}
