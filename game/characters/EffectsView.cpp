/*
 * Keeps one process-wide pointer to the effects view in use and sends the free functions through
 * it. A silent view stands behind the pointer until another is set, so callers need no null check.
 * The pointer does not own its target: a view set here must stay alive until it is replaced.
 */
#include "game/characters/EffectsView.h"

namespace {

class SilentEffects : public EffectsView {
public:
    void SpawnEffect(const char*, const GVector&, const GVector&, const char*) override {}
    void StartEffectOnClient(int32_t, const GVector&, const GVector&, const char*) override {}
    void PlayServerSound(const char*, const GVector*) override {}
    void SpawnServerEffect(const char*, const GVector*, const GVector*, const char*) override {}
    void SendGameEvent(int32_t, GameEntity&, GameEntity*) override {}
};

EffectsView& Silent() {
    static SilentEffects silent;
    return silent;
}

EffectsView*& Installed() {
    // Built on first use, so it is ready even for static initialisers that run before main.
    static EffectsView* view = &Silent();
    return view;
}

} // namespace

void SetEffectsView(EffectsView* view) {
    Installed() = view ? view : &Silent();
}

EffectsView& TheEffectsView() {
    return *Installed();
}

void SpawnEffect(const char* name, const GVector& position, const GVector& direction, const char* extra) {
    TheEffectsView().SpawnEffect(name, position, direction, extra);
}

void StartEffectOnClient(int32_t index, const GVector& position, const GVector& direction, const char* extra) {
    TheEffectsView().StartEffectOnClient(index, position, direction, extra);
}
