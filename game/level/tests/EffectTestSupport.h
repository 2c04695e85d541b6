#pragma once
// The effect classes in the test building on the frozen clock: effects made
// by class name from parameter text, stepped frame by frame, inside a world
// of flat planes (floors and walls) that counts the traces it answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestWorld.h"
#include "engine/GKeyValue.h"
#include "game/characters/EffectsView.h"
#include "game/entity/Effect.h"
#include "game/entity/Trace.h"
#include "game/entity/VarServices.h"

namespace fxtest {

// Solid behind each plane (the side its normal points away from).
class PlaneWorld : public WorldCollision {
public:
    struct Plane {
        GVector normal;
        float offset; // the plane is normal . p = offset
        uint32_t material;
    };
    GSolidHit RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t mask) override;
    void Floor(float y, uint32_t material = 0) { planes.push_back({{0, 1, 0}, y, material}); }
    // A wall facing -x at x (solid beyond it) or +x (solid before it).
    void WallAt(float x, bool facingNegative = true, uint32_t material = 0) {
        planes.push_back(facingNegative ? Plane{{-1, 0, 0}, -x, material} : Plane{{1, 0, 0}, x, material});
    }
    std::vector<Plane> planes;
    int traces = 0;
};

// What the characters' code starts through its view, kept.
class RecordingEffects : public EffectsView {
public:
    struct Start {
        std::string name;
        GVector position, direction;
        std::string extra;
    };
    void SpawnEffect(const char* name, const GVector& position, const GVector& direction, const char* extra) override {
        spawned.push_back({name ? name : "", position, direction, extra ? extra : ""});
    }
    void StartEffectOnClient(int32_t index, const GVector& position, const GVector& direction,
                             const char* extra) override {
        byIndex.push_back({std::to_string(index), position, direction, extra ? extra : ""});
    }
    void PlayServerSound(const char*, const GVector*) override {}
    void SpawnServerEffect(const char*, const GVector*, const GVector*, const char*) override {}
    void SendGameEvent(int32_t, GameEntity&, GameEntity*) override {}
    // The spawned effects of the name.
    std::vector<Start> Named(const std::string& name) const;
    std::vector<Start> spawned;
    std::vector<Start> byIndex;
};

// The building's services, which also hand each sound to the engine so that it plays.
class PlayingServices : public VarServices {
public:
    explicit PlayingServices(testworld::WorldServices& world) : world_(world) {}
    ResourceHandle CurrentScene() override { return world_.CurrentScene(); }
    void PlaySoundInstance(ResourceHandle sound, const GVector* position, float inner, float outer, int loop,
                           float volume, int noEnvironment) override {
        world_.PlaySoundInstance(sound, position, inner, outer, loop, volume, noEnvironment);
        VarServices::PlaySoundInstance(sound, position, inner, outer, loop, volume, noEnvironment);
    }

private:
    testworld::WorldServices& world_;
};

class EffectWorld : public testworld::TestWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // The class's effect started with the parameter text (lower-cased as the game does).
    std::unique_ptr<Effect> Make(const char* className, const GVector& position, const GVector& direction,
                                 const char* parameters);
    // The clock moves on by dt, then the effect updates; its answer.
    int32_t Advance(Effect& effect, float dt);
    // Updates until the effect ends or the time runs out; the time it ended (or -1).
    float RunToEnd(Effect& effect, float dt, float limit);
    // The names of the sounds played so far.
    std::vector<std::string> SoundNames() const;

    PlaneWorld planes;
    RecordingEffects effects;
    PlayingServices playing{services};
};

} // namespace fxtest
