/*
 * Checks the entity lookups against a small server world: search by name and class, cursor walks,
 * per-class lists, the radius, touch and sight iterators, and cell lookup by position. The tests
 * spawn actors and doors through the fixture's server, then compare the pointers a lookup returns
 * with the spawned ones. Results follow the order of slots, so the order of the spawns matters.
 * The lookups read the server game that the fixture installed; once a test clears it, they find
 * nothing.
 */
#include "EntityTestSupport.h"

#include <vector>

#include "game/entity/EntityLookup.h"

namespace {

class EntityLookupTest : public EntityTest {
protected:
    TestActor* At(const char* className, const char* name, GVector pos) {
        // The cast holds for "actor" and "door", which are both TestActor classes. Any other name
        // is a misuse: Spawn returns null for an unknown class and the next line writes through
        // the pointer.
        auto* e = static_cast<TestActor*>(server.Spawn(className, {{"TargetName", name}}));
        e->mPos.value = pos;
        return e;
    }
};

// What a cursor walk of the main list finds, the answer the kept list must give.
std::vector<GameEntity*> WalkOfClass(const char* className) {
    std::vector<GameEntity*> found;
    EntityHandle cursor;
    // The cursor keeps its place between calls, so each call goes on behind the last match until
    // null ends the walk.
    while (GameEntity* e = cursor.NextEntityOfClass(className))
        found.push_back(e);
    return found;
}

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
    // Both entities are named "gate"; the actor was spawned first and wins, and the name matches
    // in any case.
    EXPECT_EQ(FindEntity("GATE"), actor);
    EXPECT_EQ(FindEntity("gate", "door"), door) << "an entity of that name but another class is skipped";
    EXPECT_EQ(FindEntityOfClassId(1001, "gate"), door);
    // Class id 0 leaves the class open, so the first "gate" is found again.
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
    // Putting the slot back to 0 restarts the finished walk. The door d2 answers to "actor"
    // because its class record names actor as its parent.
    cursor.slot = 0;
    EXPECT_EQ(cursor.NextEntityOfClassNamed("actor", "x"), d2);
}

TEST_F(EntityLookupTest, EntitiesOfClassFollowTheListAsItChanges) {
    At("actor", "a", {0, 0, 0});
    TestActor* d1 = At("door", "d1", {0, 0, 0});
    TestActor* d2 = At("door", "d2", {0, 0, 0});
    const char* kinds[] = {"door", "actor", "DOOR", "trigger", "cell"};
    auto expectWalks = [&](const char* when) {
        // More kinds than the lookup keeps answers for, asked in turn and twice.
        for (int round = 0; round < 2; ++round)
            for (const char* kind : kinds)
                EXPECT_EQ(EntitiesOfClass(kind), WalkOfClass(kind)) << kind << " " << when;
    };
    expectWalks("at first");
    EXPECT_EQ(EntitiesOfClass("door"), (std::vector<GameEntity*>{d1, d2}));

    // This marks the record and takes it out of the actor list, but its main list slot stays
    // filled until EndTick. The kept list must agree with the walk in that state too.
    server.DeleteEntity(*d1->Record());
    expectWalks("while d1 waits for deletion");
    server.EndTick();
    EXPECT_EQ(EntitiesOfClass("door"), (std::vector<GameEntity*>{d2}));
    // The new door fills the slot d1 left, so it comes before the older d2. A kept list that
    // merely appended new entities would give the wrong order.
    TestActor* d3 = At("door", "d3", {0, 0, 0});
    EXPECT_EQ(EntitiesOfClass("door"), (std::vector<GameEntity*>{d3, d2})) << "d3 takes d1's slot";
    expectWalks("after a slot was reused");

    SetEntityServerGame(nullptr);
    EXPECT_TRUE(EntitiesOfClass("door").empty());
    EXPECT_TRUE(EntitiesOfClass(nullptr).empty());
}

TEST_F(EntityLookupTest, RadiusTouchAndSight) {
    TestActor* near = At("actor", "near", {1, 0, 0});
    TestActor* far = At("actor", "far", {10, 0, 0});
    TestActor* edge = At("door", "edge", {0, 2, 0});
    // The distances are 1 for near, 10 for far and exactly 2 for edge, so with radius 2 only far
    // is left out.
    ActorRadiusIterator around({0, 0, 0}, 2.0f);
    EXPECT_EQ(around.Next(), near);
    EXPECT_EQ(around.Next(), edge) << "the radius itself is inside";
    EXPECT_EQ(around.Next(), nullptr);

    StubPhysics physics;
    SetEntityPhysics(&physics);
    physics.touching = far;
    // The physics stub would report a touch with far, so only its collide flag of 0 can keep it
    // out.
    ActorTouchIterator untouchable(*near);
    EXPECT_EQ(untouchable.Next(), nullptr) << "far does not collide with actors";
    far->mCollideActors.value = 1;
    ActorTouchIterator touches(*near);
    EXPECT_EQ(touches.Next(), far);

    physics.blocker = far;
    // Each trace stops at far, whatever its target. For edge that means something else is in the
    // way, so far is the only result.
    ActorVisibleIterator seen({0, 0, 0}, near, 0);
    EXPECT_EQ(seen.Next(), far) << "hitting the actor itself counts as seeing it";
    EXPECT_EQ(seen.Next(), nullptr);
}

TEST_F(EntityLookupTest, CellLookupsCountAndFindByNumber) {
    TestActor* cell = At("actor", "room", {0, 0, 0});
    server.cells.push_back({4, cell});
    app.sceneCell = [](const GVector& p) { return p.x > 0 ? 4 : 0; };
    // The test compares against a copy taken beforehand because the counters may already have been
    // raised. Both lookups count, the miss included, hence plus 2.
    const LookupCounter before = CellLookupCounter();
    EXPECT_EQ(FindCellEntityAt({1, 0, 0}), cell);
    EXPECT_EQ(FindCellEntityAt({-1, 0, 0}), nullptr);
    EXPECT_EQ(CellLookupCounter().current, before.current + 2);
    EXPECT_EQ(CellLookupCounter().total, before.total + 2);
}
