#pragma once
// What the HUD asks of the running game: the engine it draws with, the scene
// and the client's objects, the console's key bindings and a few application
// settings. The application's answers are the default; tests put in a fake.
#include <cstdint>

#include "engine/GResource.h"
#include "engine/math/GVector.h"

class GEngine;
class GameEntity;
class GRenderable;

class HudGame {
public:
    virtual ~HudGame() = default;
    // Null while there is nothing to draw on.
    virtual GEngine* Engine() = 0;
    virtual ResourceHandle Scene() = 0;
    // The client game's render objects, at most room of them; their number.
    virtual int32_t CollectRenderObjects(GRenderable** out, int32_t room) = 0;
    // The client's cell entity that holds the point, or null.
    virtual GameEntity* FindRoomAt(const GVector& point) = 0;
    // The console's binding of the key, run as a key-down or a key-up.
    virtual void RunBinding(uint32_t key, uint32_t flags, bool down) = 0;
    virtual bool IsHandsUp() = 0;
    // The 3-D view's share of the screen, 10 to 100.
    virtual int32_t ViewPercent() = 0;
    virtual void GrowView() = 0;
    virtual void ShrinkView() = 0;
    virtual bool IsSoftwareRenderer() = 0;
    virtual bool IsDeathmatchGame() = 0;
    virtual float GameTime() = 0;
    // The engine's colour multipliers, by which the renderer scales the world's colours.
    virtual void SetColourScale(float red, float green, float blue) = 0;
    virtual int32_t ScreenWidth() = 0;
    virtual int32_t ScreenHeight() = 0;
};

// Null puts the application's answers back.
void SetHudGame(HudGame* game);
// Never null.
HudGame& TheHudGame();
