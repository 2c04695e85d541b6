#pragma once
// What the render, sound and decal variables ask of the games and of the
// characters above this layer: client-side traces, sound playing, the scene
// in use, the actors' render kinds and the application's fonts. The client
// game installs the real services; without them traces hit nothing, actors
// are neither skins nor solids, and sounds play straight through the engine.
#include <cstdint>

#include "engine/GResource.h"
#include "engine/math/GVector.h"

class Font;
class GRenderContext;
class GameEntity;
class GDSolid;
class GRenderable;
class NetVarSkin;
class NetVarSolid;

// The answer of a client-side trace.
struct SurfaceTrace {
    GVector point{0, 0, 0};
    uint32_t surface[3] = {0, 0, 0};
    float distanceSquared = 1e8f; // 1e8: nothing hit
    GVector normal{0, 0, 0};
    GameEntity* entity = nullptr; // null for the world
    int32_t part = 0;

    bool IsHit() const { return distanceSquared < 1e8f; }
};

// Render kinds of an actor.
inline constexpr int32_t kRenderKindSkin = 1;
inline constexpr int32_t kRenderKindSolid = 2;

class VarServices {
public:
    virtual ~VarServices() = default;
    // The world and the client game's actors, the tracer never hit; true on a hit.
    virtual bool TraceSurface(SurfaceTrace& out, const GVector& start, const GVector& end, GameEntity* tracer,
                              uint32_t flags);
    // Positions (a position and an outer range above 0) or not, sets the volume
    // (above -1) and plays without end notice; nothing for handle 0. A positioned
    // one-shot takes the client's listener environment unless noEnvironment is set.
    virtual void PlaySoundInstance(ResourceHandle sound, const GVector* position, float inner, float outer, int loop,
                                   float volume, int noEnvironment);
    // The scene the game plays in; 0 for none.
    virtual ResourceHandle CurrentScene() { return 0; }
    // The movable solid of that number (from 1) in the current scene; null for none.
    virtual GDSolid* SceneSolid(uint32_t number);
    // 1 skin, 2 solid, anything else neither.
    virtual int32_t RenderKindOf(GameEntity&) { return 0; }
    virtual NetVarSkin* SkinOf(GameEntity&) { return nullptr; }
    virtual NetVarSolid* SolidOf(GameEntity&) { return nullptr; }
    // The game's detail level; below 1 is low.
    virtual int32_t DetailLevel() { return 2; }
    // The application's font of that name; null when it has none.
    virtual Font* GetFont(const char*) { return nullptr; }
};

// Never null: the null services when none is installed. Null uninstalls.
VarServices& TheVarServices();
void SetVarServices(VarServices* services);

// The object's cells in the current scene's world recomputed (bounds first).
void UpdateCellsInScene(GRenderable& object);

// Stamps the object as drawn in this context, when its bounds pass the
// context's clip test and its parent's; false when they do not.
bool AcceptForDrawing(GRenderable& object, GRenderContext& context);
