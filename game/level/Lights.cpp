/*
 * Switches, flickers and aims lights of the scene, with the state held on the server and the
 * lighting done by each client. ParseSpawnKeys and PostSpawn fill the fields sent to clients,
 * among them the scene light's number, the switch, the style and the spot direction. ClientStart
 * attaches the client's copy to the same scene light, and UpdateRenderObject then acts on mEnabled
 * and marks it as applied. A LitActor attaches to no scene light; while switched on, it sets its
 * own light from its position, colour and range.
 */
#include "game/level/Lights.h"

#include <cmath>
#include <cstdio>

#include "engine/EngineUtils.h"
#include "game/app/MissionQueries.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityParams.h"
#include "game/entity/GameError.h"
#include "game/level/Timer.h"

namespace {

// Every map class that begins with "light" is one.
PluginRegistration<GameEntity, light> gLightPlugin(kPluginEntity, "light*", 1003);
PluginRegistration<GameEntity, LitActor> gLitActorPlugin(kPluginEntity, "LitActor", 1004);

// Written over mEnabled by UpdateRenderObject once a switched-on state has been dealt with. It is
// neither 0 nor 1, so the light still counts as on, while a fresh 1 from the server can be told
// apart.
constexpr uint8_t kApplied = 255;
const char* const kCoronas[3] = {"corona_small", "corona_med", "corona_large"};

struct Flicker {
    // In seconds: the light stays on for a random time from shortest to longest, then goes dark
    // for blink.
    float shortest, longest, blink;
};
constexpr Flicker kSlowFlicker{2.0f, 8.0f, 0.1f};
constexpr Flicker kFastFlicker{0.2f, 2.0f, 0.1f};

// "Enabled" and "LightEnabled": on when absent, empty or 1.
uint8_t OnByDefault(const EntityParams& params, const char* key) {
    int found = 0;
    const char* text = params.GetString(key, &found);
    if (!found || !text[0]) return 1;
    return params.GetInt(key) == 1 ? 1 : 0;
}

bool IsZero(const GVector& v) {
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

} // namespace

light::light() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&light::mLight>(*this, "mLight", kModeListed, 0);
        f.Add<&light::mHandle>(*this, "mHandle", kModeServerToClient, 1);
        f.Add<&light::mEnabled>(*this, "mEnabled", kModeServerToClient, 1);
        f.Add<&light::mStyle>(*this, "mStyle", kModeServerToClient, 1);
        f.Add<&light::mSpotTarget>(*this, "mSpotTarget", kModeListed, 0);
        f.Add<&light::mSpotDir>(*this, "mSpotDir", kModeServerToClient, 1);
        f.Add<&light::mValue1>(*this, "mValue1", kModeListed, 0);
        f.Add<&light::mValue2>(*this, "mValue2", kModeListed, 0);
        f.Add<&light::mValue3>(*this, "mValue3", kModeListed, 0);
        f.Add<&light::mValue4>(*this, "mValue4", kModeListed, 0);
        f.Add<&light::mSprite>(*this, "mSprite", kModeListed, 0);
        f.Add<&light::mSpriteIndex>(*this, "mSpriteIndex", kModeServerToClient, 1);
        f.Add<&light::mSpriteFalloff>(*this, "mSpriteFalloff", kModeServerToClient, 1);
        f.Add<&light::mSpriteBank>(*this, "mSpriteBank", kModeServerToClient, 1);
    });
    mEnabled.value = 1;
}

void light::ParseSpawnKeys(int32_t, int32_t sceneArgument, const EntityParams& params) {
    mHandle.value = sceneArgument;
    mLight.AttachSceneLight(sceneArgument);
    mStyle.value = static_cast<uint8_t>(params.GetInt("Style"));
    mSpotTarget.value.Assign(params.GetString("Target"));
    mEnabled.value = OnByDefault(params, "Enabled");
    mSpriteIndex.value = 0;
    if (TheMissionQueries().GetDetailLevel() == 0) return;
    const int32_t sprite = params.GetInt("sprite");
    if (sprite < 1 || sprite > 3) return;
    int32_t index = -1;
    if (!GetSpriteData(kCoronas[sprite - 1], &index) || index < 0) return;
    // Stored one higher than the table index, so that 0 can mean no corona: index 7 is kept as 8,
    // and PlaceCorona takes the 1 off again.
    mSpriteIndex.value = static_cast<uint16_t>(index + 1);
    const float falloff = params.GetAngle("SpriteFalloff");
    // A falloff of about 0 counts as not given and takes the scene light's own, so the light must
    // be attached by now.
    mSpriteFalloff.value = std::fabs(falloff) < 0.001f ? mLight.GetFalloff() : falloff;
    mSpriteBank.value = params.GetAngle("SpriteBank");
}

void light::PostSpawn() {
    const char* target = mSpotTarget.value.Text();
    if (!mLight.IsSpot() || !target || !target[0]) return;
    GVector aim{0, 0, 0};
    bool found = false;
    if (const Target* point = FindTargetPoint(target)) {
        aim = point->mPos.value;
        found = true;
    }
    float x = 0, y = 0, z = 0;
    // A target that names no point may be three numbers, an offset from the light: "0 -100 0" for
    // a light at (10, 200, 30) aims at (10, 100, 30).
    if (!found && std::sscanf(target, "%f %f %f", &x, &y, &z) == 3) {
        GVector origin;
        mLight.GetOrigin(origin);
        aim = {origin.x + x, origin.y + y, origin.z + z};
        found = true;
    }
    if (!found) {
        EntityDebugPrint("Spotlight target '%s' not found", target);
        return;
    }
    mLight.AimAt(aim);
    // Clients are sent the resulting direction, not the target, and AimClientSpot turns it back
    // into a point.
    mLight.GetSpotVector(mSpotDir.value);
    mSpotDir.NoticeChange();
}

int light::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count >= 1 && StrEqualNoCase(words[0], "On")) {
        // Triggered only toggles, so it is called just when the state differs; a second "On"
        // changes nothing but still counts as handled.
        if (mEnabled.value == 0) Triggered();
        return 1;
    }
    if (count >= 1 && StrEqualNoCase(words[0], "Off")) {
        if (mEnabled.value != 0) Triggered();
        return 1;
    }
    return GameEntity::HandleCommand(words, count, reply);
}

void light::Triggered() {
    mEnabled.value = mEnabled.value == 0 ? 1 : 0;
    mEnabled.NoticeChange();
}

void light::AimClientSpot() {
    // A zero vector means that no direction has come yet. The flag is set after the first real
    // one, so later calls from UpdateRenderObject return here.
    if (clientAimed_ || IsZero(mSpotDir.value)) return;
    GVector origin;
    mLight.GetOrigin(origin);
    mLight.AimAt({origin.x + mSpotDir.value.x, origin.y + mSpotDir.value.y, origin.z + mSpotDir.value.z});
    clientAimed_ = true;
}

void light::PlaceCorona() {
    if (mSpriteIndex.value == 0) return;
    SpriteDataTable* table = GetSpriteTable();
    // A corona index past the table shows nothing.
    if (!table || mSpriteIndex.value - 1 >= table->Count()) return;
    mSprite.SetSprite(mSpriteIndex.value - 1);
    GVector origin;
    mLight.GetOrigin(origin);
    mSprite.SetPosition(origin);
}

void light::ClientStart() {
    mLight.AttachSceneLight(mHandle.value);
    // The map's copy starts before the server's direction arrives: it aims once one has.
    AimClientSpot();
    PlaceCorona();
    // Needs the sprite that PlaceCorona has just set. Only rows with the corona alpha mode take
    // the light's colour.
    if (const SpriteData* row = mSprite.GetSpriteEntry(); row && mSpriteIndex.value && row->alphaMode == kAlphaCorona) {
        GVector colour;
        mLight.GetColor(colour);
        mSprite.SetColor(colour.x, colour.y, colour.z);
    }
    const Flicker* flicker = mStyle.value == 2 ? &kSlowFlicker : mStyle.value == 3 ? &kFastFlicker : nullptr;
    if (flicker) {
        mValue1.value = flicker->shortest;
        mValue2.value = flicker->longest;
        mValue3.value = flicker->blink;
        // The countdown starts spent, so the first update goes straight to a blink or to a new
        // random time.
        mValue4.value = 0.0f;
    }
}

void light::UpdateRenderObject(float dt) {
    AimClientSpot();
    if (mEnabled.value == 0) {
        mLight.SetEnabled(0);
        return;
    }
    switch (mStyle.value) {
    case 1:
        if (mEnabled.value != kApplied) mLight.SetEnabled(1);
        break;
    case 2:
    case 3:
        mValue4.value -= dt;
        if (mValue4.value < 0.0f) {
            // One counter serves both times: down to zero the light is on, from there to -mValue3
            // it is dark, and below that a new on time is drawn. With 0.05 left and a frame of
            // 0.06 it reaches -0.01 and goes dark until it has passed -0.1; a long enough frame
            // steps over the blink.
            if (mValue4.value >= -mValue3.value) {
                mLight.SetEnabled(0); // the blink
            } else {
                mValue4.value = RandomFloat(mValue1.value, mValue2.value);
                mLight.SetEnabled(1);
            }
        }
        break;
    default:
        break; // a static light keeps its state
    }
    PlaceCorona();
    // Applied; the next value from the server replaces it.
    mEnabled.value = kApplied;
}

int32_t light::GetRenderObjects(GRenderable** out, int32_t room) {
    return mSpriteIndex.value && mEnabled.value ? mSprite.GetRenderObject(out, room) : 0;
}

LitActor::LitActor() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&LitActor::mLight>(*this, "mLight", kModeListed, 0);
        f.Add<&LitActor::mLightEnabled>(*this, "mLightEnabled", kModeServerToClient, 1);
        f.Add<&LitActor::mLightColor>(*this, "mLightColor", kModeServerToClient, 1);
        f.Add<&LitActor::mLightRange>(*this, "mLightRange", kModeServerToClient, 1);
    });
    mLightEnabled.value = 1;
}

void LitActor::ParseSpawnKeys(int32_t solidHandle, int32_t sceneArgument, const EntityParams& params) {
    actor::ParseSpawnKeys(solidHandle, sceneArgument, params);
    mLightEnabled.value = OnByDefault(params, "LightEnabled");
    params.GetVector(mLightColor.value, "LightColor");
    mLightRange.value = params.GetFloat("LightRange");
}

void LitActor::UpdateRenderObject(float dt) {
    actor::UpdateRenderObject(dt);
    if (mLightEnabled.value == 0) {
        mLight.SetEnabled(0);
        return;
    }
    // Set again on each update, so the light follows the actor as mPos changes.
    mLight.Set(mPos.value, mLightColor.value, mLightRange.value, {0, 0, 0});
    mLight.SetEnabled(1);
}
