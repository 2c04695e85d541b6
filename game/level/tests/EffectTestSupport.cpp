/*
 * Lets effect tests run without a loaded level. SetUp puts a world of planes, a recording effects
 * view and sound-playing services in place of the usual ones; Make then starts an effect by class
 * name, and Advance or RunToEnd steps it on the test clock. TearDown undoes the three before the
 * base world goes.
 */
#include "EffectTestSupport.h"

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/sound/GSound.h"
#include "game/data/EffectDataTable.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityParams.h"

namespace fxtest {

GSolidHit PlaneWorld::RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t) {
    ++traces;
    GSolidHit hit;
    for (const Plane& p : planes) {
        // Signed distances of both ends from the plane. Over a floor at 0, a ray from height 10 to
        // -30 gives 10 and -30, so t is 10 / 40 = 0.25.
        const float ds = p.normal.Dot(start) - p.offset, de = p.normal.Dot(end) - p.offset;
        // Starting behind any plane overrides a hit already found on another.
        if (ds < 0.0f) {
            hit = GSolidHit{};
            hit.startSolid = 1;
            hit.distanceSquared = 0.0f;
            hit.point = start;
            return hit;
        }
        // Also ensures that ds - de is above zero for the division.
        if (de >= 0.0f) continue;
        const float t = ds / (ds - de);
        const GVector point{start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t,
                            start.z + (end.z - start.z) * t};
        const float d2 = (point.x - start.x) * (point.x - start.x) + (point.y - start.y) * (point.y - start.y) +
                         (point.z - start.z) * (point.z - start.z);
        // The nearest plane wins; on a tie, the one added first.
        if (d2 >= hit.distanceSquared || d2 >= limitSquared) continue;
        hit.distanceSquared = d2;
        hit.point = point;
        hit.normal = p.normal;
        hit.surfaceType = p.material;
        hit.contents = p.material << 12;
    }
    return hit;
}

std::vector<RecordingEffects::Start> RecordingEffects::Named(const std::string& name) const {
    std::vector<Start> out;
    for (const Start& s : spawned)
        if (s.name == name) out.push_back(s);
    return out;
}

void EffectWorld::SetUp() {
    TestWorld::SetUp();
    GameSrand(7);
    SetWorldCollision(&planes);
    SetEffectsView(&effects);
    SetVarServices(&playing);
}

void EffectWorld::TearDown() {
    SetVarServices(&services);
    SetEffectsView(nullptr);
    SetWorldCollision(nullptr);
    TestWorld::TearDown();
}

std::unique_ptr<Effect> EffectWorld::Make(const char* className, const GVector& position, const GVector& direction,
                                          const char* parameters) {
    const uint32_t id = FindPluginID(kPluginEffect, className, nullptr);
    auto* effect = static_cast<Effect*>(CreatePlugin(kPluginEffect, nullptr, id));
    EXPECT_NE(effect, nullptr) << className;
    if (!effect) return nullptr;
    KeyValueList pairs;
    // Text that fails to parse counts as no parameters.
    if (parameters && !ParseKeyValueList(parameters, pairs)) pairs.Clear(false);
    const EntityParams params(&pairs);
    // The arguments die with this function, so the effect must copy what it needs.
    effect->Start(&position, &direction, &params);
    return std::unique_ptr<Effect>(effect);
}

int32_t EffectWorld::Advance(Effect& effect, float dt) {
    app.gameTime += dt;
    return effect.Update(dt);
}

// An effect ending on its third update at dt 0.5 gives 1.5.
float EffectWorld::RunToEnd(Effect& effect, float dt, float limit) {
    const float start = app.gameTime;
    while (app.gameTime - start < limit)
        if (!Advance(effect, dt)) return app.gameTime - start;
    return -1.0f;
}

std::vector<std::string> EffectWorld::SoundNames() const {
    std::vector<std::string> names;
    GEngine* engine = gEngineGlobals->game;
    for (const testworld::WorldServices::Sound& s : Sounds()) {
        const GResource* sound = engine ? static_cast<const GResource*>(engine->GetSound(s.sound)) : nullptr;
        // A placeholder keeps one name per sound played.
        names.emplace_back(sound ? sound->name : "?");
    }
    return names;
}

} // namespace fxtest
