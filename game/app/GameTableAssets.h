#pragma once
// The engine resources behind the data tables: the application installs one of
// these (SetTableAssets) so that table rows hold the engine's own handles of
// animations, textures, sprites and sounds.
#include "engine/GEngine.h"
#include "game/data/TableAssets.h"

class GameTableAssets : public TableAssets {
public:
    explicit GameTableAssets(GEngine& engine) : engine_(engine) {}

    ResourceHandle FindSkelAnim(const char* name) override;
    ResourceHandle FindTexture(const char* name, bool load) override;
    // Valid until the next call.
    const char* TextureName(ResourceHandle texture) override;
    bool TextureHasAlpha(ResourceHandle texture) override;
    void ConvertTextureToAlpha(ResourceHandle texture, bool additive) override;
    void LockTexture(ResourceHandle texture) override;
    void UnlockTexture(ResourceHandle texture) override;
    // The engine's alpha blending flag.
    bool BlendSpritesNeedAlpha() override;
    // The software rasteriser adds only through an alpha channel.
    bool AddSpritesNeedAlpha() override;

    ResourceHandle FindSprite(const char* name) override;

    // The table's sounds are the engine's sound data resources; a lock loads one.
    ResourceHandle FindSound(const char* name, bool load) override;
    void LockSound(ResourceHandle sound) override;
    void UnlockSound(ResourceHandle sound) override;

    ResourceHandle FindSoundRes(const char* name) override;
    // Unloaded unless locked; the handle stays good.
    void ReleaseSoundRes(ResourceHandle sound) override;
    float SoundResLength(ResourceHandle sound) override;

private:
    GEngine& engine_;
    char textureName_[64] = {};
};
