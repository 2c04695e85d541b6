// The test building's rain room drawn on the reference device at the highest
// detail, on the frozen clock with a fixed seed: rain streaks and splashes
// (none under the ledge), the poster on the north wall, the lamp's corona
// and the patches the turning disco ball throws on the walls.
#include <memory>
#include <string>

#include "GoldenWorld.h"
#include "engine/GKeyValue.h"
#include "engine/display/tests/Golden.h"
#include "engine/world/GWSolid.h"
#include "game/characters/EffectsView.h"
#include "game/data/EffectDataTable.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityParams.h"
#include "game/level/Fan.h"
#include "game/level/Rain.h"

using namespace doortest;

namespace {

constexpr GVector kPlayer{680, 40, 700};

// The rain effect the level's entity asks every client for.
class RainRequest : public EffectsView {
public:
    void SpawnEffect(const char*, const GVector&, const GVector&, const char*) override {}
    void StartEffectOnClient(int32_t, const GVector&, const GVector&, const char*) override {}
    void PlayServerSound(const char*, const GVector*) override {}
    void SpawnServerEffect(const char* name, const GVector*, const GVector*, const char* parameters) override {
        if (name && std::string(name) == "rain") text = parameters ? parameters : "";
    }
    void SendGameEvent(int32_t, GameEntity&, GameEntity*) override {}
    std::string text;
};

// The scene's solids, with the player standing in the rain room.
class PlayerInRoom : public RainWorld {
public:
    bool HitsBlocker(int32_t blocker, const GVector& from, const GVector& to) override {
        return SceneRainWorld().HitsBlocker(blocker, from, to);
    }
    bool HitsWorld(const GVector& from, const GVector& to, GVector& hit) override {
        return SceneRainWorld().HitsWorld(from, to, hit);
    }
    bool PlayerPosition(GVector& out) override {
        out = kPlayer;
        return true;
    }
};

class RainRoomGolden : public GoldenWorld {
protected:
    void SetUp() override {
        GoldenWorld::SetUp();
        SetEffectsView(&request);
        GameSrand(1234);
        queries.detail = 2;
        ASSERT_TRUE(LoadScene());
    }
    void TearDown() override {
        SetEffectsView(nullptr);
        GoldenWorld::TearDown();
    }
    RainRequest request;
};

TEST_F(RainRoomGolden, RainPosterCoronaAndDiscoPatches) {
    ASSERT_EQ(request.text.rfind("blocker=", 0), 0u) << "the level asked for rain";
    const GameEntity* asker = FindServer("Rain");
    EXPECT_TRUE(!asker || asker->Record()->deleted) << "the rain entity is gone";
    auto* ball = dynamic_cast<discoball*>(FindServer("discoball"));
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->mNumRefLights.value, 2) << "both spots face the ball";

    // The effect as a client starts it: the level's text, then the table's keys.
    KeyValueList pairs;
    ASSERT_TRUE(ParseKeyValueList((request.text + ", count=400, splash=raindrop").c_str(), pairs));
    const EntityParams params(&pairs);
    std::unique_ptr<Effect> effect(
        static_cast<Effect*>(CreatePlugin(kPluginEffect, nullptr, FindPluginID(kPluginEffect, "RainEffect", nullptr))));
    ASSERT_NE(effect, nullptr);
    effect->Start(nullptr, nullptr, &params);
    RainDrops& drops = static_cast<RainEffect*>(effect.get())->Drops();
    PlayerInRoom room;
    drops.SetWorld(&room);
    GCell* cell = engine->GetSceneWorld(scene)->GetCell(5);
    ASSERT_NE(cell, nullptr);
    drops.SetCells(&cell, 1);

    GRenderable* rain = &drops;
    for (int frame = 0; frame < 30; ++frame) {
        Step(1);
        DrawFrom({615, 70, 615}, {740, 75, 840}, &rain, 1);
    }
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "rain_room_detail2.png");
}

} // namespace
