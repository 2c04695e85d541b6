#pragma once
// What the solids, cells and lights of a scene ask of the scene that owns
// them. The scene resource implements it; BasicWorldScene is a plain one for
// tools, tests and benchmarks.
#include <cstdint>

class GCell;
struct DecalRecord;
class GDynamicLightPool;
class GRenderable;
class GResource;
class GSolid;
class GStream;
class GWSolid;
class GWorldLight;

class GWorldScene {
public:
    virtual ~GWorldScene() = default;

    // Null until the world solid has been read.
    virtual GWSolid* World() = 0;
    virtual int32_t SolidCount() const = 0;
    virtual GSolid* SolidAt(int32_t index) const = 0;
    virtual int32_t LightCount() const = 0;
    virtual GWorldLight* LightAt(int32_t index) const = 0;

    // A face's texture by name, found or created; may be null when the scene draws nothing.
    virtual GResource* FindOrCreateTexture(const char* name) = 0;
    // Loads the texture when needed; true when its image has an alpha channel.
    virtual bool TextureHasAlpha(GResource* texture) = 0;
    // The sky of a cell by its sky name; null when the scene has none.
    virtual GRenderable* FindOrCreateSkyBox(const char* name) = 0;
    // The decal registry's record for a handle, or null when it has gone (serial and slot must match).
    virtual DecalRecord* FindDecal(uint32_t /*handle*/) { return nullptr; }
    // The per-view pools of dynamic light entries and links.
    virtual GDynamicLightPool& DynamicLights() = 0;
    // The open copy of the lightmap section, from which cells read their data on demand; may be null.
    virtual GStream* LightmapStream() = 0;
};
