#include "game/data/TableAssets.h"

namespace {

// Until the application installs the engine's resources, names resolve to no
// resource. Placeholders of our own would sit in the engine's tables under the
// names its resource classes look up, and be taken for theirs.
class NoAssets : public TableAssets {
public:
    ResourceHandle FindSkelAnim(const char*) override { return 0; }
    ResourceHandle FindTexture(const char*, bool) override { return 0; }
    const char* TextureName(ResourceHandle) override { return ""; }
    bool TextureHasAlpha(ResourceHandle) override { return false; }
    void ConvertTextureToAlpha(ResourceHandle, bool) override {}
    void LockTexture(ResourceHandle) override {}
    void UnlockTexture(ResourceHandle) override {}
    bool BlendSpritesNeedAlpha() override { return false; }
    bool AddSpritesNeedAlpha() override { return false; }
    ResourceHandle FindSprite(const char*) override { return 0; }
    ResourceHandle FindSound(const char*, bool) override { return 0; }
    void LockSound(ResourceHandle) override {}
    void UnlockSound(ResourceHandle) override {}
    ResourceHandle FindSoundRes(const char*) override { return 0; }
    void ReleaseSoundRes(ResourceHandle) override {}
    float SoundResLength(ResourceHandle) override { return 0.0f; }
};

NoAssets& DefaultAssets() {
    static NoAssets assets;
    return assets;
}

TableAssets* gAssets = nullptr;

} // namespace

TableAssets& TheTableAssets() {
    return gAssets ? *gAssets : DefaultAssets();
}

void SetTableAssets(TableAssets* assets) {
    gAssets = assets;
}
