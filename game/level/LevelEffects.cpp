// The effects and senders the characters reach through their view: the
// client game's effect list and the server game's senders; the decals the
// characters leave go to the same effect list.
#include "game/app/GameClient.h"
#include "game/app/GameServices.h"
#include "game/characters/CharDecals.h"
#include "game/characters/EffectsView.h"
#include "game/data/SoundDataTable.h"
#include "game/entity/EntityGames.h"

namespace {

GameClient* Client() {
    return dynamic_cast<GameClient*>(TheClientGame());
}

class LevelEffects final : public EffectsView {
public:
    void SpawnEffect(const char* name, const GVector& position, const GVector& direction, const char* extra) override {
        if (GameClient* client = Client()) client->StartNamedEffect(name, position, direction, extra);
    }
    void StartEffectOnClient(int32_t index, const GVector& position, const GVector& direction,
                             const char* extra) override {
        if (GameClient* client = Client()) client->StartEffect(index, position, direction, extra);
    }
    void PlayServerSound(const char* soundName, const GVector* position) override {
        int32_t index = 0;
        GetSoundData(soundName ? soundName : "", &index);
        ::PlayServerSound(index, position);
    }
    void SpawnServerEffect(const char* effectName, const GVector* position, const GVector* direction,
                           const char* parameters) override {
        const GVector none{0, 0, 0};
        ::SpawnServerEffect(effectName, position ? *position : none, direction ? *direction : none, parameters);
    }
    void SendGameEvent(int32_t code, GameEntity& concerned, GameEntity* other) override {
        ::SendGameEvent(code, concerned, other);
    }
};

LevelEffects& View() {
    static LevelEffects view;
    return view;
}

// Footprints and the blood of a character placed hurt are this machine's own effects.
void SpawnCharDecal(const char* effect, const GVector& position, const GVector& direction, const char* parameters) {
    View().SpawnEffect(effect, position, direction, parameters);
}

const bool gInstalled = (SetEffectsView(&View()), SetCharDecalSpawner(&SpawnCharDecal), true);

} // namespace
