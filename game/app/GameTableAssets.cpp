/*
 * Serves the data tables' requests for animations, textures, sprites and sounds from the GEngine
 * given at construction. Names go in through find-or-create calls and come back as handles, which
 * the other methods pass on to the engine to query, lock or release. The two texture alpha methods
 * instead fetch the texture object behind the handle and do nothing when there is none.
 */
#include "game/app/GameTableAssets.h"

#include "engine/render/GTexture.h"
#include "engine/render/GTextureSurface.h"

namespace {

// The finders send a null name on as an empty one.
const char* NameOrEmpty(const char* name) {
    return name ? name : "";
}

} // namespace

ResourceHandle GameTableAssets::FindSkelAnim(const char* name) {
    return engine_.FindOrCreateSkelAnim(NameOrEmpty(name), false);
}

ResourceHandle GameTableAssets::FindTexture(const char* name, bool load) {
    return engine_.FindOrCreateTexture(NameOrEmpty(name), load);
}

const char* GameTableAssets::TextureName(ResourceHandle texture) {
    // Cleared first, so that a lookup that writes nothing leaves an empty text and not the
    // previous texture's name.
    textureName_[0] = '\0';
    engine_.GetTextureName(texture, textureName_, sizeof textureName_);
    return textureName_;
}

bool GameTableAssets::TextureHasAlpha(ResourceHandle texture) {
    GTexture* t = engine_.GetTexture(texture);
    if (!t) return false;
    // The answer comes from the flags of surface level 0, so asking may load the texture. One that
    // still has no such level counts as having no alpha.
    if (!t->IsLoaded()) t->Load();
    const GTextureSurface* level = t->Level(0);
    return level && (level->flags & GTextureSurface::kAlphaKind);
}

void GameTableAssets::ConvertTextureToAlpha(ResourceHandle texture, bool additive) {
    GTexture* t = engine_.GetTexture(texture);
    if (!t) return;
    if (additive)
        t->ConvertForAdd();
    else
        t->ConvertForBlend();
}

void GameTableAssets::LockTexture(ResourceHandle texture) {
    engine_.LockTexture(texture);
}

void GameTableAssets::UnlockTexture(ResourceHandle texture) {
    engine_.UnlockTexture(texture);
}

bool GameTableAssets::BlendSpritesNeedAlpha() {
    return engine_.alphaBlending != 0;
}

bool GameTableAssets::AddSpritesNeedAlpha() {
    return engine_.rendererKind == 3;
}

ResourceHandle GameTableAssets::FindSprite(const char* name) {
    return engine_.FindOrCreateSprite(NameOrEmpty(name), false);
}

ResourceHandle GameTableAssets::FindSound(const char* name, bool load) {
    return engine_.FindOrCreateSoundRes(NameOrEmpty(name), load);
}

void GameTableAssets::LockSound(ResourceHandle sound) {
    engine_.LockResource(engine_.soundData, sound);
}

void GameTableAssets::UnlockSound(ResourceHandle sound) {
    engine_.UnlockSoundRes(sound);
}

ResourceHandle GameTableAssets::FindSoundRes(const char* name) {
    // The same lookup as FindSound with loading switched off; both give handles into the engine's
    // sound data.
    return engine_.FindOrCreateSoundRes(NameOrEmpty(name), false);
}

void GameTableAssets::ReleaseSoundRes(ResourceHandle sound) {
    engine_.UnloadResource(engine_.soundData, sound);
}

float GameTableAssets::SoundResLength(ResourceHandle sound) {
    return engine_.GetSoundResLength(sound);
}
