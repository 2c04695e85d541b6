/*
 * Gives the variables one place to ask for traces, sounds, solids and the scene, with usable
 * answers before a client game installs its own. Callers go through TheVarServices, which hands
 * out the installed object or a static one of the base class. UpdateCellsInScene asks it for the
 * scene, while AcceptForDrawing works from the context and the engine globals alone.
 */
#include "game/entity/VarServices.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/GRenderable.h"
#include "engine/render/GRenderContext.h"
#include "engine/sound/SoundEnvironment.h"
#include "engine/world/GDSolid.h"
#include "engine/world/RenderableCells.h"
#include "game/entity/EntityGames.h"

namespace {

VarServices gNullServices;
VarServices* gServices = nullptr;

} // namespace

bool VarServices::TraceSurface(SurfaceTrace& out, const GVector&, const GVector&, GameEntity*, uint32_t) {
    // Resets the whole answer, so a caller reusing out can't see an earlier hit.
    out = SurfaceTrace{};
    return false;
}

void VarServices::PlaySoundInstance(ResourceHandle sound, const GVector* position, float inner, float outer, int loop,
                                    float volume, int noEnvironment) {
    GEngine* engine = gEngineGlobals->game;
    if (!sound || !engine) return;
    // A position with outer range 0 still plays unpositioned.
    if (position && outer > 0.0f) {
        engine->SetSoundPosition(sound, *position);
        engine->SetSoundRange(sound, inner, outer);
        engine->SetSoundPositional(sound, 1);
        EntityClientGame* client = TheClientGame();
        const SoundEnvironment* listener = client ? client->ListenerSoundEnvironment() : nullptr;
        if (!loop && !noEnvironment && listener) {
            // Short echoes only: a long one on a one-shot sound smears it.
            SoundEnvironment echo = *listener;
            // Cut on a copy, so the listener's own environment stays as it is: an echo count of 8
            // becomes 3, one of 2 stays.
            echo.echoCount = std::min<uint8_t>(echo.echoCount, 3);
            echo.echoBoost = std::min<uint8_t>(echo.echoBoost, 4);
            echo.echoStep = std::min<uint16_t>(echo.echoStep, 4);
            engine->SetSoundEnvironment(sound, echo);
        }
    } else {
        engine->SetSoundPositional(sound, 0);
    }
    // At -1 or below no volume is set and the sound keeps its own.
    if (volume > -1.0f) engine->SetSoundVolume(sound, static_cast<int>(std::lround(volume)));
    engine->PlaySound(sound, loop, nullptr);
}

GDSolid* VarServices::SceneSolid(uint32_t number) {
    GEngine* engine = gEngineGlobals->game;
    const ResourceHandle scene = CurrentScene();
    if (!engine || !scene || !number) return nullptr;
    GSolid* solid = engine->GetSceneSolid(scene, static_cast<int32_t>(number));
    // Contact tests ask for doors' solids all the time; the cast's search is for the rare other kind.
    if (solid && &typeid(*solid) == &typeid(GDSolid)) return static_cast<GDSolid*>(solid);
    // A null solid also ends here, and the cast returns null for it.
    return dynamic_cast<GDSolid*>(solid);
}

VarServices& TheVarServices() {
    return gServices ? *gServices : gNullServices;
}

void SetVarServices(VarServices* services) {
    // Only the pointer is kept, so the installer must uninstall with null before its object goes
    // away.
    gServices = services;
}

void UpdateCellsInScene(GRenderable& object) {
    GEngine* engine = gEngineGlobals->game;
    const ResourceHandle scene = TheVarServices().CurrentScene();
    // Without an engine or a scene the call is still made, with a null world.
    UpdateRenderableCells(object, engine && scene ? engine->GetSceneWorld(scene) : nullptr);
}

bool AcceptForDrawing(GRenderable& object, GRenderContext& context) {
    const GBounds box{object.boundsMin, object.boundsMax};
    if (!context.CullBox(box)) return false;
    // A context that is its own parent is not tested twice.
    if (context.parent && context.parent != &context && !context.parent->CullBox(box)) return false;
    if (context.mirrored)
        object.drawMirrorPass = gEngineGlobals->mirrorPassNumber;
    else
        object.drawViewPass = gEngineGlobals->viewPassNumber;
    object.drawTime = gEngineGlobals->gameTime;
    return true;
}
