/*
 * Turns a trigger or a "Launch" command into one server effect named "missile". ParseSpawnKeys and
 * the command both write mHitTarget, and Fire reads it at each launch, so the last value written
 * also holds for later launches. Fire takes the start and direction from a grip of skin 0, while
 * ClientStart hides the marker part in each skin.
 */
#include "game/level/Launcher.h"

#include <cstdio>
#include <cstdlib>

#include "engine/EngineUtils.h"
#include "game/characters/EffectsView.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"

namespace {

PluginRegistration<GameEntity, Launcher> gLauncherPlugin(kPluginEntity, "Launcher", 3025);

} // namespace

Launcher::Launcher() {
    sClass.SetUp(*this, [this](FieldFiller& f) { f.Add<&Launcher::mHitTarget>(*this, "mHitTarget", kModeListed, 0); });
}

void Launcher::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    mHitTarget.value = params.GetInt("hit_target") > 0 ? 1 : 0;
    // Immovable, and nothing bumps into it.
    mMass.value = 100.0f;
    mBoundHeightA.value = mBoundHeightB.value = mBoundBoxHeight.value = mBoundRadius.value = 36.0f;
    mCollideWorld.value = 0;
    mCollideActors.value = 0;
    mMoveAxes.value = {0, 0, 0};
    mVisible.value = 1;
}

int Launcher::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count >= 1 && StrEqualNoCase(words[0], "Launch")) {
        // Without a number the command keeps the present mHitTarget; "Launch 5" stores 1 and
        // "Launch 0" stores 0.
        if (count >= 2) mHitTarget.value = std::atoi(words[1]) > 0 ? 1 : 0;
        Fire();
        return 1;
    }
    return actor::HandleCommand(words, count, reply);
}

void Launcher::Triggered() {
    Fire();
}

void Launcher::ClientStart() {
    actor::ClientStart();
    for (int32_t i = 0; i < kActorSkins; ++i)
        mSkins[i].SetPartFlag("tube_start", false);
}

void Launcher::Fire() {
    GVector position{0, 0, 0}, direction{0, 0, 1};
    NetVarSkin& skin = mSkins[0];
    // The pose as the launcher stands now.
    if (mRender.value == kLookSkins) {
        // Placing comes before deforming, and both before the grip is read below, or the missile
        // would leave from an older pose.
        PlaceSkins();
        skin.Deform();
    }
    skin.GetGripTransform(skin.FindGrip("TUBE_START"), &position, &direction);
    char parameters[32];
    std::snprintf(parameters, sizeof parameters, "hit_target=%d", mHitTarget.value);
    TheEffectsView().SpawnServerEffect("missile", &position, &direction, parameters);
}
