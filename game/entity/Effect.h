#pragma once
// The common interface of the client-side effects (sparks, smoke, flashes,
// thrown casings...): short-lived objects that live only in the client game's
// effect list, are created by class id as plugins of type 2, started once and
// updated every client frame until they report that they have ended. They are
// never entities and never replicated.
#include <cstdint>

#include "engine/Memory.h"

struct GVector;
class EntityParams;
class GRenderable;

class Effect : public TrackedObject {
public:
    Effect() = default;
    virtual ~Effect() = default;
    Effect(const Effect&) = delete;
    Effect& operator=(const Effect&) = delete;

    // Reads the parameters and sets the effect up at the position, facing the direction.
    virtual void Start(const GVector* position, const GVector* direction, const EntityParams* parameters) = 0;
    // Non-zero while the effect lives; 0 once it has ended (the client game then deletes it).
    virtual int32_t Update(float elapsed) = 0;
    // Writes up to room render objects; the number written.
    virtual int32_t GetRenderObjects(GRenderable** /*out*/, int32_t /*room*/) { return 0; }

    // Effects that never end by themselves (debris without a life time, steady
    // lights, looping sounds without a duration) name their kind here, asked
    // after Start; the client game keeps at most kMaxLasting of each kind.
    enum LastingKindCode : int32_t { kNotLasting = 0, kLastingDebris = 1, kLastingLight = 2, kLastingSound = 3 };
    static constexpr int32_t kMaxLasting = 64;
    virtual int32_t LastingKind() const { return kNotLasting; }
};
