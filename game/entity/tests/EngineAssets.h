/*
 * Forwards the table loader's requests for animations, textures, sprites and sounds to the running
 * engine, and answers the rest with fixed values. The engine is looked up through gEngineGlobals
 * on each forwarded call, so the globals and their game must be set before a table is read. Alpha
 * questions get false and sound locks do nothing, while texture locks do reach the engine and need
 * their matching unlock.
 */
#pragma once
// Table assets backed by the engine's own resource tables, so that rows read
// by the tests name real textures and sound data.
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/data/TableAssets.h"

class EngineAssets : public TableAssets {
public:
    ResourceHandle FindSkelAnim(const char* name) override { return Game().FindOrCreateSkelAnim(name, false); }
    ResourceHandle FindTexture(const char* name, bool load) override { return Game().FindOrCreateTexture(name, load); }
    // The result points into name_, so the next call overwrites it; copy the text to keep it
    // longer.
    const char* TextureName(ResourceHandle texture) override {
        Game().GetTextureName(texture, name_, sizeof name_);
        return name_;
    }
    bool TextureHasAlpha(ResourceHandle) override { return false; }
    void ConvertTextureToAlpha(ResourceHandle, bool) override {}
    void LockTexture(ResourceHandle texture) override { Game().LockTexture(texture); }
    void UnlockTexture(ResourceHandle texture) override { Game().UnlockTexture(texture); }
    bool BlendSpritesNeedAlpha() override { return false; }
    bool AddSpritesNeedAlpha() override { return false; }
    ResourceHandle FindSprite(const char* name) override { return Game().FindOrCreateSprite(name, false); }
    ResourceHandle FindSound(const char* name, bool load) override { return Game().FindOrCreateSoundRes(name, load); }
    void LockSound(ResourceHandle) override {}
    void UnlockSound(ResourceHandle) override {}
    ResourceHandle FindSoundRes(const char* name) override { return Game().FindOrCreateSoundRes(name, false); }
    void ReleaseSoundRes(ResourceHandle) override {}
    float SoundResLength(ResourceHandle sound) override { return Game().GetSoundResLength(sound); }

private:
    static GEngine& Game() { return *gEngineGlobals->game; }
    char name_[64] = {};
};
