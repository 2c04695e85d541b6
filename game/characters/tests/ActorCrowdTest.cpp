// A crowd of actors of mixed masses pressing into one another and the walls
// of a small room for many ticks: where they end and which touches the sweep
// delivers, pinned so that a faster sweep keeps every result.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CharacterTestSupport.h"
#include "WalledRoom.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/Movement.h"

namespace {

// The i-th place of the busy room's crowd: six to a row 60 apart, rows 70 apart.
std::string CrowdOrigin(int i) {
    return std::to_string(40 + (i % 6) * 60) + " 36 " + std::to_string(40 + (i / 6) * 70);
}

// A level velocity of the next two draws of rand(), each in [-half, half).
std::string CrowdVelocity(int half) {
    return std::to_string(std::rand() % (2 * half) - half) + " 0 " + std::to_string(std::rand() % (2 * half) - half);
}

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
        const std::string vel = CrowdVelocity(120);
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

namespace {

// A run in a server of its own: every actor's place after every tick, and the touches the counting ones were told of.
struct CrowdRun {
    std::vector<GVector> places;
    std::vector<int> touches;
};

struct Body {
    const char* className;
    std::vector<std::pair<std::string, std::string>> keys;
};
using Bodies = std::vector<Body>;

Body Upright(const std::string& origin, const std::string& vel, const std::string& radius, const char* mass,
             const char* height = "20", const char* className = "actor") {
    return {className,
            {{"Origin", origin},
             {"PosVel", vel},
             {"BoundRadius", radius},
             {"BoundHeight", height},
             {"HeightOffGround", origin.substr(origin.find(' ') + 1, origin.rfind(' ') - origin.find(' ') - 1)},
             {"Mass", mass}}};
}

CrowdRun RunCrowd(const Bodies& bodies, int ticks, bool cells, void (*adjust)(std::vector<actor*>&) = nullptr,
                  void (*beforePass)(std::vector<actor*>&) = nullptr) {
    TestServer own;
    SetEntityServerGame(&own);
    SetSweepCells(cells);
    std::vector<actor*> crowd;
    for (const Body& body : bodies) {
        crowd.push_back(AsActor(own.Spawn(body.className, body.keys)));
        crowd.back()->mFricMult.value = 0;
    }
    if (adjust) adjust(crowd);
    CrowdRun run;
    for (int t = 0; t < ticks; ++t) {
        for (actor* a : crowd)
            a->StoreLastPosition();
        for (actor* a : crowd)
            a->Update(0.04f);
        if (beforePass) beforePass(crowd);
        ServerCollisionPass();
        for (actor* a : crowd)
            run.places.push_back(a->mPos.value);
    }
    for (actor* a : crowd)
        if (auto* c = dynamic_cast<CountingActor*>(a)) {
            run.touches.push_back(c->touches);
            run.touches.push_back(c->worldTouches);
        }
    SetSweepCells(true);
    return run;
}

// Every place of the run, bit for bit, folded into one hash.
uint64_t PlacesHash(const CrowdRun& run) {
    uint64_t hash = 1469598103934665603ull;
    for (const GVector& p : run.places) {
        unsigned char bytes[sizeof(GVector)];
        std::memcpy(bytes, &p, sizeof bytes);
        for (unsigned char b : bytes)
            hash = (hash ^ b) * 1099511628211ull;
    }
    return hash;
}

// Bit for bit, so that a not-a-number place compares too.
void ExpectSameRuns(const CrowdRun& cells, const CrowdRun& scan) {
    ASSERT_EQ(cells.places.size(), scan.places.size());
    for (size_t i = 0; i < cells.places.size(); ++i)
        ASSERT_EQ(std::memcmp(&cells.places[i], &scan.places[i], sizeof(GVector)), 0) << "place " << i;
    EXPECT_EQ(cells.touches, scan.touches);
}

} // namespace

TEST_F(ActorCrowdTest, TheCellSearchEndsACrowdAsTheFullScanDoes) {
    // A wide room, so that most actors lie in cells apart, with radii from 6 to
    // 38, light, heavy and massless bodies, and some that are no plain body.
    WalledRoom wide{600.0f, 300.0f, 4.0f};
    SetWorldCollision(&wide);
    std::srand(5);
    Bodies bodies;
    for (int i = 0; i < 48; ++i) {
        const std::string origin = std::to_string(25 + (i % 8) * 70) + " 20 " + std::to_string(25 + (i / 8) * 90);
        const std::string vel = CrowdVelocity(150);
        const char* mass = i % 11 == 3 ? "150" : i % 13 == 7 ? "0" : i % 3 == 0 ? "80" : "40";
        bodies.push_back(
            Upright(origin, vel, std::to_string(6 + (i * 7) % 33), mass, "20", i % 5 == 2 ? "countingactor" : "actor"));
    }
    const CrowdRun cells = RunCrowd(bodies, 120, true);
    const CrowdRun scan = RunCrowd(bodies, 120, false);
    SetEntityServerGame(&server);
    ExpectSameRuns(cells, scan);
    int touches = 0;
    for (size_t i = 0; i < scan.touches.size(); i += 2)
        touches += scan.touches[i];
    EXPECT_GT(touches, 100) << "the crowd pressed together";
}

TEST_F(ActorCrowdTest, TheCellSearchFindsWhatTheFullScanFinds) {
    WalledRoom wide{600.0f};
    SetWorldCollision(&wide);
    struct Case {
        const char* what;
        Bodies bodies;
        void (*adjust)(std::vector<actor*>&);
    };
    const Case cases[] = {
        {"a place that is not a number",
         {Upright("100 20 100", "60 0 0", "16", "40"), Upright("150 20 100", "0 0 0", "16", "40")},
         [](std::vector<actor*>& c) { c[1]->mPos.value.x = std::nanf(""); }},
        {"a radius that is not a number",
         {Upright("100 20 100", "60 0 0", "16", "40"), Upright("500 20 100", "0 0 0", "16", "40")},
         [](std::vector<actor*>& c) { c[1]->mBoundRadius.value = std::nanf(""); }},
        {"a negative radius reaches as far as its size",
         {Upright("100 20 100", "60 0 0", "16", "40"), Upright("250 20 100", "0 0 0", "-200", "40")},
         nullptr},
        {"both far beyond the cells",
         {Upright("100000100 20 100", "60 0 0", "16", "40"), Upright("100000140 20 100", "0 0 0", "16", "40")},
         nullptr},
        // The first pushes the third over the edge of its cell; the second
        // (short, higher) is then touched by the third only where it went.
        {"a body pushed into another cell",
         {Upright("97.5 20 100", "10 0 0", "16", "80"), Upright("160.142 30 100", "0 0 1", "16", "40", "2"),
          Upright("127.5 20 100", "0 0 0", "16", "40")},
         nullptr},
        {"two bodies as near: the first listed wins",
         {Upright("100 20 100", "0 0 5", "16", "40"), Upright("120 20 100", "0 0 0", "16", "40"),
          Upright("80 20 100", "0 0 0", "16", "40")},
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CrowdRun cells = RunCrowd(c.bodies, 3, true, c.adjust);
        const CrowdRun scan = RunCrowd(c.bodies, 3, false, c.adjust);
        ExpectSameRuns(cells, scan);
    }
    SetEntityServerGame(&server);
}

TEST_F(ActorCrowdTest, ThePassSweepsOnlyTheBodiesThatMoved) {
    // Each actor stands 6 into the wall at x = 0; only a swept one is pushed out.
    struct Case {
        const char* what;
        float step;       // along z since the last tick
        float turn;       // since the last tick
        const char* collideWorld;
        const char* collideActors;
        bool pushed;
    };
    const Case cases[] = {
        {"still", 0, 0, "1", "1", false},
        {"moved", 0.002f, 0, "1", "1", true},
        {"moved less than the least move", 0.0005f, 0, "1", "1", false},
        {"turned, with no solid", 0, 0.5f, "1", "1", false},
        {"moved, colliding with nothing", 0.002f, 0, "0", "0", false},
        {"moved, colliding with the world only", 0.002f, 0, "1", "0", true},
        {"moved, colliding with actors only", 0.002f, 0, "0", "1", false},
    };
    SetWorldCollision(&room);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        actor* a = SpawnActor({{"Origin", "10 20 100"},
                               {"BoundRadius", "16"},
                               {"BoundHeight", "20"},
                               {"HeightOffGround", "20"},
                               {"CollideWorld", c.collideWorld},
                               {"CollideActors", c.collideActors},
                               {"Mass", "40"}});
        a->StoreLastPosition();
        a->mPos.value.z += c.step;
        a->mAngle.value += c.turn;
        ServerCollisionPass();
        EXPECT_EQ(a->mPos.value.x > 15.0f, c.pushed) << a->mPos.value.x;
        // Out of the way of the next case.
        a->mPos.value = a->mLastPos.value = {100, 20, 180};
        a->mCollideWorld.value = a->mCollideActors.value = 0;
    }
}

TEST_F(ActorCrowdTest, ABusyRoomEndsBitForBitWhereItAlwaysHas) {
    // Thirty equal bodies crossing a room for a thousand ticks, pressing into
    // the walls and one another: every place after every tick, bit for bit,
    // folded into one hash, with the touches the counting ones were told of.
    WalledRoom busy{400.0f};
    SetWorldCollision(&busy);
    std::srand(7);
    Bodies bodies;
    for (int i = 0; i < 30; ++i) {
        const std::string origin = CrowdOrigin(i);
        const std::string vel = CrowdVelocity(100);
        bodies.push_back(Upright(origin, vel, "16", "50", "36", i % 7 == 3 ? "countingactor" : "actor"));
    }
    const CrowdRun run = RunCrowd(bodies, 1000, true);
    SetEntityServerGame(&server);
    EXPECT_EQ(PlacesHash(run), 13122839131070000441ull);
    EXPECT_EQ(run.touches, (std::vector<int>{1166, 898, 42, 960, 985, 953, 1843, 993}));
}

TEST_F(ActorCrowdTest, ACrowdOfPlainBodiesOnlyEndsAsTheFullScanEndsIt) {
    // Plain actors alone, as the busy room's crowd but with heavy, light and
    // massless ones and radii apart: the search of such a pass against the
    // general scan, every place bit for bit.
    WalledRoom busy{400.0f};
    SetWorldCollision(&busy);
    std::srand(11);
    Bodies bodies;
    for (int i = 0; i < 30; ++i) {
        const std::string origin = CrowdOrigin(i);
        const std::string vel = CrowdVelocity(120);
        const char* mass = i % 9 == 4 ? "120" : i % 10 == 6 ? "0" : i % 2 ? "30" : "60";
        bodies.push_back(Upright(origin, vel, std::to_string(10 + (i * 5) % 13), mass, "36"));
    }
    const CrowdRun cells = RunCrowd(bodies, 400, true);
    const CrowdRun scan = RunCrowd(bodies, 400, false);
    SetEntityServerGame(&server);
    ExpectSameRuns(cells, scan);
}

TEST_F(ActorCrowdTest, APassThatStartsWithTouchesRecordedEndsAsOneThatStartsWithout) {
    // The pass keeps its own copy of the pairs it records; touches recorded
    // before it (a move outside the pass) leave it to the list, with the
    // same places as a result. The world touch of a plain actor changes no place.
    WalledRoom busy{400.0f};
    SetWorldCollision(&busy);
    std::srand(7);
    Bodies bodies;
    for (int i = 0; i < 30; ++i) {
        const std::string origin = CrowdOrigin(i);
        const std::string vel = CrowdVelocity(100);
        bodies.push_back(Upright(origin, vel, "16", "50", "36"));
    }
    const CrowdRun empty = RunCrowd(bodies, 400, true);
    const CrowdRun recorded = RunCrowd(bodies, 400, true, nullptr, [](std::vector<actor*>& crowd) {
        ASSERT_TRUE(ServerTouchPairs().Record(nullptr, *crowd[0]));
    });
    SetEntityServerGame(&server);
    ExpectSameRuns(recorded, empty);
}

TEST_F(ActorCrowdTest, ALightCrowdOfMixedBodiesEndsBitForBitWhereItAlwaysHas) {
    // No body heavy enough to hold another, so most sweeps after a push can
    // meet only the world: radii from 10 to 30, massless bodies among light
    // ones, a step up of 4 to climb, every place after every tick hashed.
    // Plain actors alone end as they do with some of a class of their own
    // among them (the sweeps take shortcuts only among plain bodies).
    struct Case {
        const char* what;
        bool counting;
        std::vector<int> touches;
    };
    const Case cases[] = {
        {"with counting actors", true, {840, 297, 17, 224, 511, 0, 482, 194, 617, 281}},
        {"plain actors alone", false, {}},
    };
    WalledRoom room{300.0f, 200.0f, 4.0f};
    SetWorldCollision(&room);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::srand(3);
        Bodies bodies;
        for (int i = 0; i < 24; ++i) {
            const std::string origin = std::to_string(30 + (i % 6) * 45) + " 20 " + std::to_string(30 + (i / 6) * 60);
            const std::string vel = CrowdVelocity(130);
            const char* mass = i % 9 == 4 ? "0" : i % 3 == 0 ? "80" : "40";
            bodies.push_back(Upright(origin, vel, std::to_string(10 + (i * 7) % 21), mass, "20",
                                     c.counting && i % 5 == 1 ? "countingactor" : "actor"));
        }
        const CrowdRun run = RunCrowd(bodies, 300, true);
        EXPECT_EQ(PlacesHash(run), 15529084343569811481ull);
        EXPECT_EQ(run.touches, c.touches);
    }
    SetEntityServerGame(&server);
}
