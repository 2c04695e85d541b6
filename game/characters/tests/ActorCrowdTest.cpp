// A crowd of actors of mixed masses pressing into one another and the walls
// of a small room for many ticks: where they end and which touches the sweep
// delivers, pinned so that a faster sweep keeps every result.
#include <cmath>
#include <cstdlib>

#include "CharacterTestSupport.h"
#include "WalledRoom.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/Movement.h"

namespace {

// An actor that counts the touches the sweep delivers to it.
class CountingActor : public actor {
public:
    CountingActor() { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    void Touched(GameEntity&) override { ++touches; }
    void TouchedWorld() override { ++worldTouches; }
    int touches = 0, worldTouches = 0;
    static inline EntityClass<1> sClass{"countingactor", 9301, "actor"};
};
PluginRegistration<GameEntity, CountingActor> gCounting(kPluginEntity, "countingactor", 9301);

class ActorCrowdTest : public CharacterTest {
protected:
    // A step up of 4 beyond x = 150.
    WalledRoom room{200.0f, 150.0f, 4.0f};
};

} // namespace

TEST_F(ActorCrowdTest, ACrowdEndsWhereItAlwaysHas) {
    SetWorldCollision(&room);
    std::srand(11);
    std::vector<actor*> crowd;
    for (int i = 0; i < 16; ++i) {
        const float x = 30.0f + static_cast<float>(i % 4) * 45.0f, z = 30.0f + static_cast<float>(i / 4) * 45.0f;
        // Masses: mostly light, two immovable, two massless; a quarter count their touches.
        const char* mass = i == 5 || i == 6 ? "150" : i == 9 || i == 10 ? "0" : i % 3 == 0 ? "80" : "40";
        const std::string vel =
            std::to_string(std::rand() % 240 - 120) + " 0 " + std::to_string(std::rand() % 240 - 120);
        crowd.push_back(SpawnActor({{"Origin", std::to_string(x) + " 20 " + std::to_string(z)},
                                    {"PosVel", vel},
                                    {"BoundRadius", i % 2 ? "14" : "18"},
                                    {"BoundHeight", "20"},
                                    {"HeightOffGround", "20"},
                                    {"Mass", mass}},
                                   i % 4 == 1 ? "countingactor" : "actor"));
        crowd.back()->mFricMult.value = 0;
    }
    for (int t = 0; t < 400; ++t) {
        for (actor* a : crowd)
            a->StoreLastPosition();
        for (actor* a : crowd)
            a->Update(0.04f);
        ServerCollisionPass();
    }
    // Where each ends, and the touches the counting ones were told of (by others, then by the world).
    struct End {
        float x, y, z;
        int touches, worldTouches;
    };
    const End ends[] = {
        {116.7679f, 20.0000f, 181.9990f, -1, -1}, {25.5990f, 20.0000f, -14.0010f, 29, 391},
        {18.0010f, 20.0000f, 96.4849f, -1, -1},   {147.1692f, 20.0000f, 70.2913f, -1, -1},
        {154.2787f, 24.0000f, 18.2303f, -1, -1},  {185.9990f, 24.0000f, 14.0010f, 716, 385},
        {18.0010f, 20.0000f, 18.0010f, -1, -1},   {185.9990f, 24.0000f, 149.2843f, -1, -1},
        {181.9990f, 24.0000f, 114.6054f, -1, -1}, {14.0010f, 20.0000f, 11.2810f, 366, 337},
        {181.9990f, 24.0000f, 167.9986f, -1, -1}, {214.0010f, 24.0000f, -14.0010f, -1, -1},
        {152.7689f, 24.0000f, 181.9990f, -1, -1}, {49.7509f, 20.0000f, 14.0000f, 379, 338},
        {181.9990f, 24.0000f, 181.0105f, -1, -1}, {185.9990f, 24.0000f, 42.0020f, -1, -1},
    };
    for (size_t i = 0; i < crowd.size(); ++i) {
        SCOPED_TRACE("actor " + std::to_string(i));
        const GVector& p = crowd[i]->mPos.value;
        EXPECT_NEAR(p.x, ends[i].x, 1e-3f);
        EXPECT_NEAR(p.y, ends[i].y, 1e-3f);
        EXPECT_NEAR(p.z, ends[i].z, 1e-3f);
        if (auto* c = dynamic_cast<CountingActor*>(crowd[i])) {
            EXPECT_EQ(c->worldTouches, ends[i].worldTouches);
            EXPECT_EQ(c->touches, ends[i].touches);
        }
    }
}
