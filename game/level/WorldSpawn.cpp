/*
 * Copies the level's spawn keys into networked fields when the level entity spawns, and passes the
 * texture flow rate on to the mission queries as well.
 */
#include "game/level/WorldSpawn.h"

#include "game/app/MissionQueries.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"

namespace {

PluginRegistration<GameEntity, worldspawn> gWorldSpawnPlugin(kPluginEntity, "worldspawn", 1110);

} // namespace

worldspawn::worldspawn() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&worldspawn::mMusic>(*this, "mMusic", kModeListed, 0);
        f.Add<&worldspawn::mDynamicMusic>(*this, "mDynamicMusic", kModeListed, 0);
        f.Add<&worldspawn::mTextureFlowRate>(*this, "mTextureFlowRate", kModeListed, 0);
    });
}

void worldspawn::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    mMusic.value.Assign(params.GetString("music"));
    mDynamicMusic.value.Assign(params.GetString("dynamicmusic"));
    int found = 0;
    const float rate = params.GetFloat("flowrate", &found);
    // The found flag decides, not the value, so an explicit rate of 0 is kept and 1.0 stands in
    // only when the key is not found.
    mTextureFlowRate.value = found ? rate : 1.0f;
    TheMissionQueries().SetTextureFlowRate(mTextureFlowRate.value);
}
