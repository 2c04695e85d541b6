#pragma once
// The client's effects and the server's one-shot senders as the characters
// reach them. The level installs the real ones at start; until then (and in
// a program without the level) nothing is started, played or posted.
#include <cstdint>

#include "engine/math/GVector.h"

class GameEntity;

class EffectsView {
public:
    virtual ~EffectsView() = default;
    // Client: the named effect of the effect table; an unknown name starts the
    // table's first entry. Extra is a "key=value, ..." text or null; its keys
    // override the definition's. Nothing without a client game.
    virtual void SpawnEffect(const char* name, const GVector& position, const GVector& direction,
                             const char* extra) = 0;
    // Client: the same by table index.
    virtual void StartEffectOnClient(int32_t index, const GVector& position, const GVector& direction,
                                     const char* extra) = 0;
    // Server: a sound for every peer (the sound table's first entry for an
    // unknown name), placed at the position unless it is null.
    virtual void PlayServerSound(const char* soundName, const GVector* position) = 0;
    // Server: an effect started on every client; nothing for a name the effect
    // table lacks. Null position or direction send (0, 0, 0).
    virtual void SpawnServerEffect(const char* effectName, const GVector* position, const GVector* direction,
                                   const char* parameters) = 0;
    // Server: the game event of the code about the character, with the other
    // party (the shooter) or null.
    virtual void SendGameEvent(int32_t code, GameEntity& concerned, GameEntity* other) = 0;
};

// Null puts back the one that does nothing. Never null.
void SetEffectsView(EffectsView* view);
EffectsView& TheEffectsView();

// Shorthands for the installed view.
void SpawnEffect(const char* name, const GVector& position, const GVector& direction, const char* extra = nullptr);
void StartEffectOnClient(int32_t index, const GVector& position, const GVector& direction, const char* extra = nullptr);
