#include "EntityTestSupport.h"

#include "game/entity/EntityLookup.h"

namespace {

class EntityLookupTest : public EntityTest {
protected:
    TestActor* At(const char* className, const char* name, GVector pos) {
        auto* e = static_cast<TestActor*>(server.Spawn(className, {{"TargetName", name}}));
        e->mPos.value = pos;
        return e;
    }
};

struct StubPhysics : EntityPhysics {
    void ServerCollisionPass(EntityList&) override {}
    bool TouchActor(GameEntity&, GameEntity& other) override { return &other == touching; }
    bool Trace(const GVector&, const GVector&, uint32_t, GameEntity*, GameEntity*& hit) override {
        hit = blocker;
        return blocker != nullptr;
    }
    GameEntity* touching = nullptr;
    GameEntity* blocker = nullptr;
};

} // namespace

TEST_F(EntityLookupTest, FindEntityMatchesNameAndOptionallyKind) {
    TestActor* actor = At("actor", "gate", {0, 0, 0});
    TestActor* door = At("door", "gate", {0, 0, 0});
    EXPECT_EQ(FindEntity("GATE"), actor);
    EXPECT_EQ(FindEntity("gate", "door"), door) << "an entity of that name but another class is skipped";
    EXPECT_EQ(FindEntityOfClassId(1001, "gate"), door);
    EXPECT_EQ(FindEntityOfClassId(0, "gate"), actor);
    EXPECT_EQ(FindEntity("none"), nullptr);
    SetEntityServerGame(nullptr);
    EXPECT_EQ(FindEntity("gate"), nullptr);
}

TEST_F(EntityLookupTest, FilteredCursorsWalkTheActors) {
    At("actor", "a", {0, 0, 0});
    TestActor* d1 = At("door", "d", {0, 0, 0});
    TestActor* d2 = At("door", "x", {0, 0, 0});
    EntityHandle cursor;
    EXPECT_EQ(cursor.NextActorOfClass("door"), d1);
    EXPECT_EQ(cursor.NextActorOfClass("door"), d2);
    EXPECT_EQ(cursor.NextActorOfClass("door"), nullptr);
    cursor.slot = 0;
    EXPECT_EQ(cursor.NextEntityOfClassNamed("actor", "x"), d2);
}

TEST_F(EntityLookupTest, RadiusTouchAndSight) {
    TestActor* near = At("actor", "near", {1, 0, 0});
    TestActor* far = At("actor", "far", {10, 0, 0});
    TestActor* edge = At("door", "edge", {0, 2, 0});
    ActorRadiusIterator around({0, 0, 0}, 2.0f);
    EXPECT_EQ(around.Next(), near);
    EXPECT_EQ(around.Next(), edge) << "the radius itself is inside";
    EXPECT_EQ(around.Next(), nullptr);

    StubPhysics physics;
    SetEntityPhysics(&physics);
    physics.touching = far;
    ActorTouchIterator untouchable(*near);
    EXPECT_EQ(untouchable.Next(), nullptr) << "far does not collide with actors";
    far->mCollideActors.value = 1;
    ActorTouchIterator touches(*near);
    EXPECT_EQ(touches.Next(), far);

    physics.blocker = far;
    ActorVisibleIterator seen({0, 0, 0}, near, 0);
    EXPECT_EQ(seen.Next(), far) << "hitting the actor itself counts as seeing it";
    EXPECT_EQ(seen.Next(), nullptr);
}

TEST_F(EntityLookupTest, CellLookupsCountAndFindByNumber) {
    TestActor* cell = At("actor", "room", {0, 0, 0});
    server.cells.push_back({4, cell});
    app.sceneCell = [](const GVector& p) { return p.x > 0 ? 4 : 0; };
    const LookupCounter before = CellLookupCounter();
    EXPECT_EQ(FindCellEntityAt({1, 0, 0}), cell);
    EXPECT_EQ(FindCellEntityAt({-1, 0, 0}), nullptr);
    EXPECT_EQ(CellLookupCounter().current, before.current + 2);
    EXPECT_EQ(CellLookupCounter().total, before.total + 2);
}
