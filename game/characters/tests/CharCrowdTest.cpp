// Characters of two body types, plain actors and an actor of another class
// walking into one another one at a time, as a client moves its copies and a
// server moves one outside its collision pass, while one turns solid, one
// leaves the actors and one joins them: where each ends, the same whether
// the sweep reads the bodies in place or asks every entity.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CharTestSupport.h"
#include "WalledRoom.h"
#include "game/characters/Char.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/Movement.h"

namespace {

// An actor of a class of its own, which the sweep always asks.
class Bystander : public actor {
public:
    Bystander() { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    static inline EntityClass<1> sClass{"bystander", 9311, "actor"};
};
PluginRegistration<GameEntity, Bystander> gBystander(kPluginEntity, "bystander", 9311);

struct Member {
    const char* className;
    float x, y, z;
    float radius, charRadius; // charRadius only for a character
    float up, down, mass;
    bool collides;
};

// Around the middle of a room 200 across, everyone headed for its centre.
const Member kCrowd[] = {
    {"VSK", 40, 0, 40, 14, 10, 36, 36, 40, true},      {"VSK", 160, 0, 40, 14, 12, 36, 36, 40, true},
    {"BG1", 40, 0, 160, 16, 9, 36, 36, 80, true},      {"BG1", 160, 0, 160, 12, 12, 36, 36, 40, true},
    {"VSK", 100, 0, 30, 14, 10, 36, 36, 150, true},    {"actor", 30, 0, 100, 12, 0, 20, 20, 40, true},
    {"actor", 170, 0, 100, 18, 0, 20, 20, 0, true},    {"bystander", 100, 0, 170, 12, 0, 20, 20, 40, true},
    {"VSK", 70, 0, 70, 14, 10, 36, 36, 0, true},       {"BG1", 130, 0, 70, 14, 10, 36, 36, 40, false},
    {"actor", 70, 80, 130, 12, 0, 20, 20, 40, true},   {"VSK", 130, 0, 130, 14, -10, 36, 36, 40, true},
    {"BG1", 100, 0, 100, 14, 10, 36, 36, 40, true},    {"actor", 100, 0, 60, 10, 0, 20, 20, 150, true},
};
// Joins the crowd halfway.
const Member kLate = {"VSK", 100, 0, 185, 14, 10, 36, 36, 40, true};
constexpr float kStep = 5.0f;
constexpr int kTicks = 40;

void Shape(actor& a, const Member& m) {
    a.mPos.value = {m.x, m.y, m.z};
    a.mLastPos.value = a.mPos.value;
    a.mBoundRadius.value = m.radius;
    a.mBoundHeightA.value = m.up;
    a.mBoundHeightB.value = m.down;
    a.mMass.value = m.mass;
    a.mCollideActors.value = m.collides ? 1 : 0;
    a.mCollideWorld.value = 1;
    a.mHeightOffGround.value = 0;
    if (Char* c = AsChar(&a)) c->mCharBoundRadius.value = m.charRadius;
}

class CharCrowdTest : public CharTest {
protected:
    // Every member's place after each of its moves, each tick moving every
    // member in turn a step toward the centre.
    std::vector<GVector> Walk(bool onClient, bool bodies) {
        TestServer ownServer;
        TestClient ownClient;
        SetEntityServerGame(&ownServer);
        SetEntityClientGame(onClient ? &ownClient : nullptr);
        EntityList& actors = onClient ? ownClient.ActorList() : ownServer.ActorList();
        std::vector<actor*> crowd;
        auto join = [&](const Member& m) {
            GameEntity* made = ownServer.Spawn(m.className, {{"TargetName", "member"}});
            if (made && onClient) {
                EntityRecord* record = made->Record();
                EntityRecord* copy = ownClient.CreateFromUpdate(record->listIndex, record->serial, m.className);
                made = copy ? copy->entity : nullptr;
            }
            actor* a = AsActor(made);
            if (a) {
                Shape(*a, m);
                crowd.push_back(a);
            }
            return a != nullptr;
        };
        for (const Member& m : kCrowd)
            if (!join(m)) {
                ADD_FAILURE() << "no " << m.className;
                return {};
            }
        SetSweepBodies(bodies);
        // Outside a collision pass the server's touches pile up; each walk starts without any.
        ServerTouchPairs().Clear();
        std::vector<GVector> places;
        for (int t = 0; t < kTicks; ++t) {
            // A solid without a solid to test touches nothing.
            if (t == 10) crowd[3]->mRender.value = 2;
            if (t == 15) actors.RemoveRecord(crowd[12]->Record());
            if (t == 20 && !join(kLate)) ADD_FAILURE() << "no late member";
            for (actor* a : crowd) {
                a->StoreLastPosition();
                GVector d{100.0f - a->mPos.value.x, 0.0f, 100.0f - a->mPos.value.z};
                const float length = d.Normalize();
                const float step = std::fmin(length, kStep);
                const GVector target{a->mPos.value.x + d.x * step, a->mPos.value.y, a->mPos.value.z + d.z * step};
                if (onClient)
                    ClientMoveEntity(*a, target, true);
                else
                    ServerMoveEntity(*a, target);
                places.push_back(a->mPos.value);
            }
        }
        SetSweepBodies(true);
        ServerTouchPairs().Clear();
        SetEntityClientGame(nullptr);
        SetEntityServerGame(&server);
        return places;
    }
};

} // namespace

TEST_F(CharCrowdTest, TheCrowdEndsAsWhenEveryEntityIsAsked) {
    WalledRoom room{200.0f};
    SetWorldCollision(&room);
    for (const bool onClient : {true, false}) {
        SCOPED_TRACE(onClient ? "client" : "server");
        const std::vector<GVector> inPlace = Walk(onClient, true);
        const std::vector<GVector> asked = Walk(onClient, false);
        ASSERT_EQ(inPlace.size(), asked.size());
        ASSERT_FALSE(inPlace.empty());
        // Bit for bit.
        for (size_t i = 0; i < inPlace.size(); ++i)
            ASSERT_EQ(std::memcmp(&inPlace[i], &asked[i], sizeof(GVector)), 0) << "place " << i;
        // Most of them were held short of the centre by the others.
        const size_t n = std::size(kCrowd) + 1;
        int held = 0;
        for (size_t i = inPlace.size() - n; i < inPlace.size(); ++i)
            if (std::hypot(inPlace[i].x - 100.0f, inPlace[i].z - 100.0f) > 8.0f) ++held;
        EXPECT_GT(held, static_cast<int>(n) / 2);
    }
}
