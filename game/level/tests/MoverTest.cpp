// Movers carrying the actors that touch them, on the server and on a client,
// and the path nodes that scripted characters walk to.
#include "LogicTestSupport.h"
#include "engine/GKeyValue.h"
#include "game/level/PathNodes.h"
#include "game/level/Timer.h"

using namespace logictest;

namespace {

// An actor that touches every mover it is asked about.
class Rider : public actor {
public:
    // The class record must be set up on the instance here, since the spawner creates a rider by
    // name and the test never touches sClass itself.
    Rider() { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    static inline EntityClass<0> sClass{"logicrider", 9412, "actor"};
    // Answers a Mover with a touch at distance 0 wherever the two stand, so a rider at 100 0 100
    // can ride a belt placed at the origin. The contact point is left unwritten in that case.
    // Other entities get the normal actor test.
    int TouchActor(GameEntity& other, float& distance, GVector& contact) override {
        if (!dynamic_cast<Mover*>(&other)) return actor::TouchActor(other, distance, contact);
        distance = 0.0f;
        return 1;
    }
};
// The name and number repeat those given to sClass, and SpawnRider creates its actor by this name.
PluginRegistration<GameEntity, Rider> gRiderPlugin(kPluginEntity, "logicrider", 9412);

class MoverTest : public LogicWorld {
protected:
    void SetUp() override {
        LogicWorld::SetUp();
        ASSERT_TRUE(LoadScene());
    }
    Mover* SpawnMover(Keys keys) {
        // The origin is 0 0 0, so a case's Origin2 can be read directly as the direction of
        // travel. These keys are added after the case's own, which is why the cases never give a
        // name or place.
        keys.insert(keys.end(), {{"TargetName", "belt"}, {"Origin", "0 0 0"}});
        return dynamic_cast<Mover*>(SpawnServer("Mover", std::move(keys)));
    }
    // The default place makes carried distances easy to read: after half a second at 64 along z,
    // the rider stands at z 132.
    actor* SpawnRider(const char* origin = "100 0 100") {
        return dynamic_cast<actor*>(SpawnServer("logicrider", {{"Origin", origin}}));
    }
    // The rider's way after one touch and a half-second update.
    static GVector Carried(Mover& m, actor& a) {
        const GVector before = a.mPos.value;
        // The touch has to come before the update, because the mover forgets its riders after each
        // move. At 64 a second the half second makes 32 units.
        m.Touched(a);
        m.Update(0.5f);
        return {a.mPos.value.x - before.x, a.mPos.value.y - before.y, a.mPos.value.z - before.z};
    }
};

void ExpectVector(const GVector& v, float x, float y, float z, const char* what) {
    // The tolerance also covers rounded expectations: 64 along a 45 degree diagonal is 45.2548 on
    // each axis, while the table says 45.25.
    EXPECT_NEAR(v.x, x, 0.01f) << what;
    EXPECT_NEAR(v.y, y, 0.01f) << what;
    EXPECT_NEAR(v.z, z, 0.01f) << what;
}

} // namespace

TEST_F(MoverTest, ARunningMoverCarriesItsRidersForwardOrBack) {
    // Neither Speed nor State is given, so this mover shows both defaults. Origin2 lies straight
    // along z, which puts the whole speed on that axis.
    Mover* m = SpawnMover({{"Origin2", "0 0 100"}});
    actor* a = SpawnRider();
    ExpectVector(m->mMoveDir.value, 0, 0, 64, "64 a second without a speed");
    EXPECT_EQ(m->mState.value, kMoverForward) << "running from the start without a state";
    ExpectVector(Carried(*m, *a), 0, 0, 32, "forward");
    // Commands change the state and leave mMoveDir alone in this test: reversing gives 64 * 0.5 =
    // 32 units the other way.
    m->RunCommandText("Reverse", nullptr);
    ExpectVector(Carried(*m, *a), 0, 0, -32, "reverse");
    m->RunCommandText("Stop", nullptr);
    ExpectVector(Carried(*m, *a), 0, 0, 0, "stopped");
    m->RunCommandText("fwd now", nullptr);
    ExpectVector(Carried(*m, *a), 0, 0, 32, "forward again, the argument ignored");
    // No touch precedes this update, so the rider keeps the place from the earlier moves: 100 + 32
    // - 32 + 0 + 32 = 132.
    m->Update(0.5f);
    ExpectVector(a->mPos.value, 100, 0, 132, "riders are forgotten after each move");
}

TEST_F(MoverTest, TheSpeedAndItsFlags) {
    struct Case {
        Keys keys;
        GVector velocity;
        uint8_t state;
        const char* what;
    };
    // With spawn flag 1 the speed is that of the horizontal part alone. For the way 100 100 0 the
    // horizontal share is 0.707, so the vector is stretched until x is 64, and y becomes 64 with
    // it. Without the flag the whole vector has length 64, or 45.25 on each axis. A vertical way
    // has no horizontal part to scale by and keeps its plain speed.
    const Case cases[] = {
        {{{"Origin2", "100 100 0"}, {"Speed", "64"}, {"spawnflags", "1"}}, {64, 64, 0}, 1, "horizontal speed"},
        {{{"Origin2", "100 100 0"}, {"Speed", "64"}}, {45.25f, 45.25f, 0}, 1, "speed along the way"},
        {{{"Origin2", "0 100 0"}, {"Speed", "64"}, {"spawnflags", "1"}}, {0, 64, 0}, 1, "straight up keeps its speed"},
        {{{"Speed", "10"}}, {10, 0, 0}, 1, "no Origin2: along +x"},
        {{{"Origin2", "0 0 10"}, {"Speed", ""}, {"State", "0"}}, {0, 0, 64}, 0, "an empty speed counts as absent"},
        {{{"Origin2", "0 0 10"}, {"State", "2"}}, {0, 0, 64}, 2, "a starting state"},
    };
    for (const Case& c : cases) {
        Mover* m = SpawnMover(c.keys);
        ExpectVector(m->mMoveDir.value, c.velocity.x, c.velocity.y, c.velocity.z, c.what);
        EXPECT_EQ(m->mState.value, c.state) << c.what;
        EXPECT_EQ(m->mCollideWorld.value, 0) << c.what;
        EXPECT_EQ(m->mCollideActors.value, 1) << c.what;
        // The movers share the name belt, so the old one is removed and the tick ended before the
        // next case spawns another.
        m->Remove();
        server.EndTick();
    }
}

TEST_F(MoverTest, TriggeringStopsAndStartsOrWithFlagTwoReverses) {
    struct Case {
        const char* flags;
        const char* start;
        std::vector<uint8_t> states;
    };
    // Flag 2 makes a trigger swap forward and reverse, and a stopped mover begins with forward: 0
    // gives 1, 2, 1, 2. Without the flag a trigger stops a moving mover and starts a stopped one.
    // The last case shows that the earlier direction is not kept: reverse stops, then starts again
    // as forward.
    for (const Case& c : {Case{"2", "0", {1, 2, 1, 2}}, Case{"0", "1", {0, 1, 0}}, Case{"0", "2", {0, 1}}}) {
        Mover* m = SpawnMover({{"Origin2", "0 0 100"}, {"spawnflags", c.flags}, {"State", c.start}});
        for (size_t i = 0; i < c.states.size(); ++i) {
            m->RunCommandText("trigger", nullptr);
            EXPECT_EQ(m->mState.value, c.states[i]) << "flags " << c.flags << ", firing " << i;
        }
        m->Remove();
        server.EndTick();
    }
}

TEST_F(MoverTest, AtMostTwentyRidersAreHeldAFrame) {
    Mover* m = SpawnMover({{"Origin2", "0 0 100"}});
    // One rider more than the limit is spawned, and they are touched in spawn order, so the one at
    // index 20 is the one refused.
    std::vector<actor*> riders;
    for (int i = 0; i < 21; ++i)
        riders.push_back(SpawnRider());
    for (actor* a : riders)
        m->Touched(*a);
    EXPECT_EQ(m->mNumActors.value, kMaxMoverRiders);
    m->Update(0.5f);
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(riders[static_cast<size_t>(i)]->mPos.value.z, 132.0f, 0.01f) << i;
    EXPECT_NEAR(riders[20]->mPos.value.z, 100.0f, 0.01f) << "the 21st touch is ignored";
    // A stopped mover takes no riders; one touched twice is carried twice.
    m->Touched(*riders[0]);
    // Touches are not checked for duplicates, so one actor can fill two of the twenty places. Its
    // z goes from 132 by 32 twice, to 196.
    m->Touched(*riders[0]);
    m->Update(0.5f);
    EXPECT_NEAR(riders[0]->mPos.value.z, 196.0f, 0.01f);
    m->RunCommandText("Off", nullptr);
    // The touch comes after Off, so the count stays 0 instead of holding a rider for the next
    // start.
    m->Touched(*riders[0]);
    EXPECT_EQ(m->mNumActors.value, 0);
}

TEST_F(MoverTest, TheClientCarriesItsOwnActors) {
    actor* onServer = SpawnRider();
    // The step lets the client receive its copy of the actor before the copy is looked up.
    Step();
    auto* copy = dynamic_cast<actor*>(ClientCopy(*onServer));
    ASSERT_NE(copy, nullptr);
    KeyValueList pairs;
    for (const auto& [key, value] : Keys{{"classname", "Mover"}, {"TargetName", "client_belt"}, {"Origin", "0 0 0"}, {"Origin2", "100 0 0"}})
        pairs.Append(key.c_str(), value.c_str());
    // This belt comes from scene keys and is looked up on the client, so there are two separate
    // worlds: this mover and the copy on one side, onServer on the other.
    SpawnFromScene(scene, &pairs, 0, 0, false);
    auto* m = dynamic_cast<Mover*>(FindClient("Mover", "client_belt"));
    ASSERT_NE(m, nullptr);
    const float x = copy->mPos.value.x;
    // Touched is not called here: on the client, this update both finds the actor and moves it.
    // Without a Speed key the belt runs at 64, which gives 32 units along x.
    m->UpdateRenderObject(0.5f);
    EXPECT_NEAR(copy->mPos.value.x, x + 32.0f, 0.01f);
    EXPECT_NEAR(onServer->mPos.value.x, 100.0f, 0.01f) << "the server's actor is the server mover's";
}

TEST_F(MoverTest, APathNodeFindsItsAimPointAfterSpawning) {
    // The point is spawned before the nodes that refer to it. The first case spells its name in
    // capitals and still finds it, so the lookup ignores case.
    SpawnServer("Target", {{"TargetName", "window"}, {"Origin", "5 6 7"}});
    struct Case {
        Keys keys;
        uint8_t use;
        uint8_t aimType;
        const char* what;
    };
    // An aim target that is not found leaves mUseAimTarget 0 without stopping the spawn. An aim
    // type is kept as its low byte, so 257 becomes 257 - 256 = 1.
    const Case cases[] = {
        {{{"aimtarget", "WINDOW"}}, 1, 1, "a known target, the weapon raised by default"},
        {{{"aimtarget", "nowhere"}, {"aimtype", "0"}}, 0, 0, "an unknown target, the weapon lowered"},
        {{{"aimtype", ""}}, 0, 1, "an empty value counts as absent"},
        {{{"aimtype", "257"}}, 0, 1, "kept in 8 bits"},
    };
    for (const Case& c : cases) {
        Keys keys = c.keys;
        keys.insert(keys.end(), {{"TargetName", "n1"}, {"Origin", "1 2 3"}, {"speed", "2"}, {"target", "n2"}});
        auto* node = dynamic_cast<pathnode*>(SpawnServer("pathnode", keys));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->mUseAimTarget.value, c.use) << c.what;
        EXPECT_EQ(node->mAimType.value, c.aimType) << c.what;
        EXPECT_EQ(node->mSpeed.value, 2) << c.what;
        EXPECT_STREQ(node->mNextNode.value.Text(), "n2") << c.what;
        EXPECT_EQ(node->GetPos().z, 3.0f) << c.what;
        // The aim point is compared only when a target was found. The expected 6 is the y of the
        // Target spawned above.
        if (c.use) {
            EXPECT_EQ(node->mAimTarget.value.y, 6.0f) << c.what;
        }
        node->Remove();
        server.EndTick();
    }
}
