/*
 * Runs NavGameWorld against entities spawned in a test server, where rooms, waypoints, threats and
 * doors are reached by a count and an index. The tests spawn first and ask afterwards, then write
 * through the returned views and read the result back from the entity or the view. One test takes
 * the server game away and checks the answers that remain.
 */
#include "EntityTestSupport.h"
#include "ai/nav/NavGameWorld.h"
#include "ai/nav/WaypointNode.h"
#include "game/level/Cell.h"
#include "game/level/Door.h"

namespace {

class NavGameWorldTest : public EntityTest {
protected:
    NavGameWorld world;
};

TEST_F(NavGameWorldTest, RoomsNodesAndThreatsComeFromTheServersEntities) {
    cell* lobby = dynamic_cast<cell*>(server.Spawn("cell", {{"TargetName", "lobby"}, {"associatedcell", "hall"}}));
    ASSERT_NE(lobby, nullptr);
    server.Spawn("waypointnode", {{"Origin", "10 20 30"}, {"TargetName", "w1"}, {"CoverNode", "1"}});
    server.Spawn("threatnode", {{"Origin", "1.7 0.2 3.2"}});
    ASSERT_EQ(world.RoomCount(), 1);
    NavRoom* room = world.RoomAt(0);
    ASSERT_NE(room, nullptr);
    EXPECT_STREQ(room->Name(), "lobby");
    EXPECT_STREQ(room->AssociatedCell(), "hall");
    EXPECT_EQ(world.RoomAt(1), nullptr);
    // Emptied so that only what SetCleared records can satisfy the check below.
    server.changed.clear();
    room->SetCleared(1, 1);
    EXPECT_EQ(room->Cleared(1), 1);
    EXPECT_EQ(room->Cleared(0), 0);
    EXPECT_FALSE(server.changed.empty()); // marked for the clients
    ASSERT_EQ(world.WaypointCount(), 1);
    EXPECT_STREQ(world.WaypointAt(0)->ConnectName(), "w1");
    EXPECT_EQ(world.WaypointAt(0)->CoverNode(), 1);
    ASSERT_EQ(world.ThreatCount(), 1);
    EXPECT_FLOAT_EQ(world.ThreatPosAt(0).x, 1.7f);
    // The room at a point: the scene's cell number, then the server's room of that number.
    server.cells.push_back({4, lobby});
    // Points with x below 100 lie in cell 4, the number paired with the lobby above. So {5, 5, 5}
    // finds the room, while {500, 5, 5} gets cell 0 and no room.
    app.sceneCell = [](const GVector& p) { return p.x < 100 ? 4 : 0; };
    EXPECT_EQ(world.FindCellEntityAt({5, 5, 5}), room);
    EXPECT_EQ(world.FindCellEntityAt({500, 5, 5}), nullptr);
    EXPECT_STREQ(world.MapName(), "");
}

TEST_F(NavGameWorldTest, WithoutGamesThereIsNothing) {
    SetEntityServerGame(nullptr);
    EXPECT_EQ(world.RoomCount(), 0);
    EXPECT_EQ(world.WaypointCount(), 0);
    NavTraceResult r = world.Trace({0, 0, 0}, {10, 0, 0}, nullptr, 0x10080);
    EXPECT_EQ(r.distance, 1e8f);
    // Without contact the push-outs answer the position itself, as the builder reads it.
    GVector out{-1, -1, -1};
    EXPECT_EQ(world.PushSphereOutOfWorld({3, 4, 5}, 18, out), 0);
    EXPECT_EQ(out.x, 3);
    EXPECT_EQ(out.y, 4);
    EXPECT_EQ(out.z, 5);
    // Reset so the sphere call's answer can't pass for the box call's.
    out = {-1, -1, -1};
    EXPECT_EQ(world.PushBoxOutOfWorld({6, 7, 8}, 18, 20, 16, kCharacterWorldMask, out), 0);
    EXPECT_EQ(out.x, 6);
    EXPECT_EQ(out.y, 7);
    EXPECT_EQ(out.z, 8);
}

} // namespace

TEST_F(NavGameWorldTest, DoorsComeFromTheServersEntitiesAndAnswerForTheirDoor) {
    // 65 is 0x41, the value Flags() must answer below.
    server.Spawn("door", {{"TargetName", "d1"}, {"spawnflags", "65"}, {"MaxAngle", "90"}});
    auto* d2 = AsDoor(server.Spawn("door", {{"TargetName", "d2"}, {"spawnflags", "2"}, {"MaxAngle", "90"}}));
    ASSERT_NE(d2, nullptr);
    ASSERT_EQ(world.DoorCount(), 2);
    EXPECT_EQ(world.DoorAt(2), nullptr);
    NavDoor* second = world.DoorAt(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(world.DoorAt(0)->Flags(), 0x41) << "passed over, started open";
    second->SetState(2);
    EXPECT_EQ(d2->mState.value, 2);
    EXPECT_EQ(d2->mLocked.value, 1);
    // Unlocked on the entity itself, so the lock seen afterwards can only come from
    // ApplyStartState.
    d2->Unlock();
    second->ApplyStartState();
    EXPECT_EQ(d2->mState.value, 1);
    EXPECT_EQ(d2->mLocked.value, 1) << "the lock comes back with the start state";
    // Asking again for the same index must give the same pointer, so door views can be compared by
    // address.
    EXPECT_EQ(world.DoorAt(1), second) << "one view per door";
}
