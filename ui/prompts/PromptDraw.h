#pragma once
// The engine and the screen sprite the prompt controls draw on.
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/app/PromptBase.h"

inline GEngine* PromptEngine() {
    return gEngineGlobals ? gEngineGlobals->game : nullptr;
}
inline ResourceHandle PromptScreen() {
    GEngine* engine = PromptEngine();
    return engine ? engine->screenSprite : 0;
}
// The sprite's size; 0 by 0 without one.
GameSize PromptSpriteSize(ResourceHandle sprite);
