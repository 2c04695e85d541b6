/*
 * Answers the questions that actors ask of the world, the missions and the console, without a real
 * level. Rays meet flat floors and boxes meet one wall, both set by the test. The fixture installs
 * these answers as the game's globals after the entity layer is up and takes them away before it
 * goes down.
 */
#include "CharacterTestSupport.h"

#include <algorithm>
#include <cmath>

#include "game/data/ConsoleVariables.h"

// Finds the nearest floor between the two heights. Rays count as vertical: only the start's x is
// checked and z is ignored. The mask is recorded for the test but filters nothing.
GSolidHit FloorWorld::RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t mask) {
    ++rays;
    masks.push_back(mask);
    GSolidHit hit;
    if (startInside) {
        hit.startSolid = 1;
        hit.distanceSquared = 0;
        hit.point = start;
        return hit;
    }
    const bool down = end.y < start.y;
    for (const Floor& f : floors) {
        if (start.x < f.minX || start.x > f.maxX) continue;
        const bool between = down ? f.y <= start.y && f.y >= end.y : f.y >= start.y && f.y <= end.y;
        if (!between) continue;
        const float d = std::fabs(start.y - f.y);
        // From height 10, a floor at 4 (36) beats one at 0 (100) in either order. A floor exactly
        // at the limit is a miss.
        if (d * d >= std::min(hit.distanceSquared, limitSquared)) continue;
        hit.distanceSquared = d * d;
        hit.point = {start.x, f.y, start.z};
        hit.contents = f.contents;
        hit.surfaceType = f.contents >> 12;
        hit.normal = {0, down ? 1.0f : -1.0f, 0};
    }
    return hit;
}

int FloorWorld::BoxTest(const GVector& centre, float radius, float, float, uint32_t, float& d2, GVector& point) {
    d2 = 1e8f;
    const float gap = wallX - centre.x;
    // With radius 12 and the wall at 100, a centre at 90 hits with d2 = 100, and one at 88 misses.
    if (gap >= radius || gap < -radius) return 0;
    d2 = gap * gap;
    point = {wallX, centre.y, centre.z};
    return 1;
}

TestConsole::TestConsole() : interpreter(std::make_unique<ConsoleInterpreter>(*this, *this, *this)) {
    SetGameConsole(interpreter.get());
}

TestConsole::~TestConsole() {
    // Runs before the members are destroyed, so the global never points to a freed interpreter.
    SetGameConsole(nullptr);
}

void CharacterTest::SetUp() {
    EntityTest::SetUp();
    SetWorldCollision(&world);
    SetMissionQueries(&queries);
    // Reset at both ends, so that no test inherits another's gravity.
    actor::ResetGravitySetting();
}

void CharacterTest::TearDown() {
    actor::ResetGravitySetting();
    SetMissionQueries(nullptr);
    SetWorldCollision(nullptr);
    EntityTest::TearDown();
}

actor* CharacterTest::SpawnActor(Keys keys, const char* className) {
    GameEntity* entity = server.Spawn(className, std::move(keys));
    return AsActor(entity);
}

GameEntity* CharacterTest::ClientCopyOf(GameEntity& serverEntity) {
    EntityRecord* record = serverEntity.Record();
    // The copy takes the server's index and serial, which makes both records name the same entity.
    EntityRecord* copy = client.CreateFromUpdate(record->listIndex, record->serial, serverEntity.GetClassName());
    return copy ? copy->entity : nullptr;
}
