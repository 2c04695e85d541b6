#include "game/data/TableAssets.h"

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/ResourceTable.h"

namespace {

// A resource known by name only.
class NamedResource : public GResource {
public:
    NamedResource(const char* name, const char* typeName) : GResource(name), typeName_(typeName) {}
    const char* TypeName() const override { return typeName_; }

private:
    const char* typeName_;
};

class EngineAssets : public TableAssets {
public:
    ResourceHandle FindSkelAnim(const char* name) override { return Find(&GEngine::skelAnims, name, false); }
    ResourceHandle FindTexture(const char* name, bool load) override { return Find(&GEngine::textures, name, load); }
    const char* TextureName(ResourceHandle texture) override {
        GResource* resource = At(&GEngine::textures, texture);
        return resource ? resource->name : "";
    }
    bool TextureHasAlpha(ResourceHandle) override { return false; }
    void ConvertTextureToAlpha(ResourceHandle) override {}
    void LockTexture(ResourceHandle texture) override {
        if (GEngine* game = gEngineGlobals->game) game->LockTexture(texture);
    }
    void UnlockTexture(ResourceHandle texture) override {
        if (GEngine* game = gEngineGlobals->game) game->UnlockTexture(texture);
    }
    bool BlendSpritesNeedAlpha() override { return false; }
    bool AddSpritesNeedAlpha() override { return false; }
    ResourceHandle FindSprite(const char* name) override { return Find(&GEngine::sprites, name, false); }
    ResourceHandle FindSound(const char* name, bool load) override { return Find(&GEngine::sounds, name, load); }
    void LockSound(ResourceHandle sound) override {
        if (GEngine* game = gEngineGlobals->game) game->LockSound(sound);
    }
    void UnlockSound(ResourceHandle sound) override {
        if (GEngine* game = gEngineGlobals->game) game->UnlockSound(sound);
    }
    ResourceHandle FindSoundRes(const char* name) override { return Find(&GEngine::soundData, name, false); }
    void ReleaseSoundRes(ResourceHandle sound) override {
        if (GEngine* game = gEngineGlobals->game) game->UnlockSoundRes(sound);
    }
    float SoundResLength(ResourceHandle) override { return 0.0f; }

private:
    using Table = ResourceTable GEngine::*;

    static ResourceHandle Find(Table table, const char* name, bool load) {
        GEngine* game = gEngineGlobals->game;
        if (!game || !name || !name[0]) return 0;
        ResourceTable& resources = game->*table;
        const char* typeName = resources.TypeName();
        return game->FindOrCreateResource(resources, name, load,
                                          [typeName](const char* n) { return new NamedResource(n, typeName); });
    }
    static GResource* At(Table table, ResourceHandle handle) {
        GEngine* game = gEngineGlobals->game;
        return game ? (game->*table).AtHandle(handle) : nullptr;
    }
};

EngineAssets& DefaultAssets() {
    static EngineAssets assets;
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
