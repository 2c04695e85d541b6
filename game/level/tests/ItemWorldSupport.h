#pragma once
// The test building with the shipped guns and templates, a few tables of the
// tests' own over them, and a view that keeps the sounds, effects and game
// events the items raise.
#include <string>
#include <vector>

#include "MemoryFiles.h"
#include "TestWorld.h"
#include "game/characters/Char.h"
#include "game/characters/EffectsView.h"
#include "game/level/Throwable.h"

namespace testworld {

class RecordingEffects : public EffectsView {
public:
    struct Event {
        int32_t code;
        GameEntity* concerned;
        GameEntity* other;
    };
    void SpawnEffect(const char* name, const GVector&, const GVector&, const char*) override {
        clientEffects.emplace_back(name);
    }
    void StartEffectOnClient(int32_t, const GVector&, const GVector&, const char*) override {}
    void PlayServerSound(const char* name, const GVector*) override { sounds.emplace_back(name); }
    void SpawnServerEffect(const char* name, const GVector*, const GVector*, const char*) override {
        serverEffects.emplace_back(name);
    }
    void SendGameEvent(int32_t code, GameEntity& concerned, GameEntity* other) override {
        events.push_back({code, &concerned, other});
    }
    std::vector<std::string> sounds;
    std::vector<std::string> clientEffects;
    std::vector<std::string> serverEffects;
    std::vector<Event> events;
};

class ItemWorld : public TestWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // The building, with its rooms answering which cell holds a point.
    bool LoadRooms();
    // Appends the lines to a section of a shipped table, in memory, before the tables load.
    void AddLines(const char* file, const char* section, const std::string& lines);
    // The server's character of the body type, standing in the hall.
    Char* Person(const char* body, const char* position, const char* origin = "64 0 128");
    throwable* Thrown(Keys keys);
    // Frames until the object rests (at most the count); false when it still flies.
    bool StepUntilRest(throwable& t, int frames = 200);
    int32_t GunIndex(const char* name) const;

    RecordingEffects effects;
    EffectsView* previousEffects = nullptr;
    MemoryFiles* memory = nullptr;
};

} // namespace testworld
