#pragma once
// The engine resources the data tables name: skeletal animations, textures,
// 2-D sprites, sounds and sound resources. The tables only hold handles; the
// application installs the object that makes them through the engine. Until
// then every name resolves to handle 0, no resource.
#include <cstdint>

#include "engine/GResource.h"

class TableAssets {
public:
    virtual ~TableAssets() = default;

    // Found or created, never loaded.
    virtual ResourceHandle FindSkelAnim(const char* name) = 0;
    // Found or created; loaded when load is set. 0 when there is no such texture.
    virtual ResourceHandle FindTexture(const char* name, bool load) = 0;
    virtual const char* TextureName(ResourceHandle texture) = 0;
    // Loads the texture when needed to tell.
    virtual bool TextureHasAlpha(ResourceHandle texture) = 0;
    // Gives a texture without an alpha channel one, for the blended sprites
    // (the colour key transparent) or, with additive, the added ones (luminance as alpha).
    virtual void ConvertTextureToAlpha(ResourceHandle texture, bool additive) = 0;
    virtual void LockTexture(ResourceHandle texture) = 0;
    virtual void UnlockTexture(ResourceHandle texture) = 0;
    // The game object's flag that turns blended sprites into alpha-channel ones.
    virtual bool BlendSpritesNeedAlpha() = 0;
    // The application's render setting equals 3: additive sprites need an alpha channel.
    virtual bool AddSpritesNeedAlpha() = 0;

    // A 2-D sprite (pictures, portraits), found or created, not loaded.
    virtual ResourceHandle FindSprite(const char* name) = 0;

    // The engine sound of the resource name; loaded when load is set.
    virtual ResourceHandle FindSound(const char* name, bool load) = 0;
    virtual void LockSound(ResourceHandle sound) = 0;
    virtual void UnlockSound(ResourceHandle sound) = 0;

    // A sound resource (dialog recordings), found or created, not loaded.
    virtual ResourceHandle FindSoundRes(const char* name) = 0;
    virtual void ReleaseSoundRes(ResourceHandle sound) = 0;
    // Seconds; 0 when unknown.
    virtual float SoundResLength(ResourceHandle sound) = 0;
};

// What the tables use; never null (the default when none is installed).
TableAssets& TheTableAssets();
// Null restores the default. The object stays the caller's.
void SetTableAssets(TableAssets* assets);
