/*
 * Places a sprite from its spawn keys, changes it by command or trigger, and builds what the
 * clients draw. The sprite travels as its table index plus one, with 0 for none.
 * UpdateRenderObject compares that number with mLastIndex and sets up the sprite only when they
 * differ, so position and angle are read at that moment and not every frame. Visibility is
 * separate: GetRenderObjects checks it on each call.
 */
#include "game/level/SpriteEnt.h"

#include <cmath>

#include "engine/EngineUtils.h"
#include "game/characters/ActorMath.h"
#include "game/data/PluginRegistry.h"
#include "game/data/SpriteDataTable.h"
#include "game/entity/EntityParams.h"

namespace {

PluginRegistration<GameEntity, spriteent> gSpriteEntPlugin(kPluginEntity, "spriteent", 1018);

// These kinds take a full transform. The others receive a position alone, so mAngle has no effect
// on them.
bool IsOriented(int32_t type) {
    return type == kSpriteXform || type == kSpriteVolume || type == kSpriteVolumeC2 || type == kSpriteVolumeC3;
}

} // namespace

spriteent::spriteent() {
    sClass.SetUp(*this, [this](FieldFiller& f) {
        f.Add<&spriteent::mPos>(*this, "mPos", kModeServerToClient, 1);
        f.Add<&spriteent::mAngle>(*this, "mAngle", kModeServerToClient, 1);
        f.Add<&spriteent::mVisible>(*this, "mVisible", kModeServerToClient, 0);
        f.Add<&spriteent::mSprite>(*this, "mSprite", kModeListed, 0);
        f.Add<&spriteent::mSpriteIndex>(*this, "mSpriteIndex", kModeServerToClient, 0);
        f.Add<&spriteent::mLastIndex>(*this, "mLastIndex", kModeListed, 0);
    });
    mVisible.value = 1;
}

void spriteent::ParseSpawnKeys(int32_t, int32_t, const EntityParams& params) {
    params.GetVector(mPos.value, "origin");
    // Given in degrees: 90 is stored as about 1.571, while -1 and -2 skip the conversion and so
    // still match the facing constants.
    const float angle = params.GetFloat("angle");
    // A negative value names a facing and is kept as it stands.
    mAngle.value = angle < 0 ? angle : WrapAngle(angle * kDegToRad);
    const char* sprite = params.GetString("Sprite");
    if (sprite[0])
        SetSpriteByName(sprite);
    else
        Log("Error: no sprite name specified.");
    int found = 0;
    const int32_t visible = params.GetInt("Visible", &found);
    // Shown when the key is absent or exactly 1; other values, 2 included, start it hidden.
    mVisible.value = !found || visible == 1 ? 1 : 0;
}

void spriteent::SetSpriteByName(const char* name) {
    int32_t index = 0;
    GetSpriteData(name, &index);
    mSpriteIndex.value = static_cast<uint16_t>(index + 1);
    // Later changes to the sprite or its visibility are each followed by NoticeChange; keep the
    // pair together when adding another.
    mSpriteIndex.NoticeChange();
}

int spriteent::HandleCommand(const char* const* words, int count, const EntityMessage* reply) {
    if (count >= 1 && StrEqualNoCase(words[0], "SetSprite")) {
        if (count > 1)
            SetSpriteByName(words[1]);
        else
            Log("No name specified for SetSprite");
        // Counts as handled even without a name, so the base class does not see the command.
        return 1;
    }
    if (count >= 1 && (StrEqualNoCase(words[0], "Show") || StrEqualNoCase(words[0], "Hide"))) {
        mVisible.value = StrEqualNoCase(words[0], "Show") ? 1 : 0;
        mVisible.NoticeChange();
        return 1;
    }
    return GameEntity::HandleCommand(words, count, reply);
}

void spriteent::Triggered() {
    mVisible.value = mVisible.value ? 0 : 1;
    mVisible.NoticeChange();
}

GTransform spriteent::OrientedPlacement() const {
    GTransform t = kIdentityTransform;
    const float angle = mAngle.value;
    // Negative angles are matched within 0.001 of the two facings, a quarter turn about x either
    // way. Another negative value, such as -90, leaves the sprite unturned.
    if (angle < 0) {
        if (std::fabs(angle - kSpriteFacesUp) <= 0.001f)
            t.RotateX(-kHalfTurn / 2);
        else if (std::fabs(angle - kSpriteFacesDown) <= 0.001f)
            t.RotateX(kHalfTurn / 2);
    } else {
        t.RotateY(angle);
    }
    // The move comes after the turn, so the rotation is set up before the position enters the
    // transform.
    t.Translate(mPos.value.x, mPos.value.y, mPos.value.z);
    return t;
}

void spriteent::UpdateRenderObject(float) {
    if (mSpriteIndex.value == mLastIndex.value) return;
    // Stored before the checks, so each new number is handled once, even if they reject it.
    mLastIndex.value = mSpriteIndex.value;
    SpriteDataTable* table = GetSpriteTable();
    // A received index beyond the table shows nothing.
    if (mSpriteIndex.value == 0 || !table || mSpriteIndex.value - 1 >= table->Count()) return;
    mSprite.SetSprite(mSpriteIndex.value - 1);
    const SpriteData* row = mSprite.GetSpriteEntry();
    if (row && IsOriented(row->type))
        mSprite.SetTransform(OrientedPlacement());
    else
        mSprite.SetPosition(mPos.value);
}

int32_t spriteent::GetRenderObjects(GRenderable** out, int32_t room) {
    return mVisible.value ? mSprite.GetRenderObject(out, room) : 0;
}
