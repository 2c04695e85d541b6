/*
 * Builds the rooms the grenade tests run in, with cover that can be raised, and places and finds
 * the entities in them. SetUp hands members of the fixture to global services, and TearDown takes
 * them back before the base world goes. Person and At both end in SpawnServer, with names numbered
 * from one shared counter so that they do not clash.
 */
#include "GrenadeTestSupport.h"

#include <algorithm>
#include <cstdio>

#include "EntityTestSupport.h"
#include "game/entity/EntityRecord.h"

namespace grenadetest {

// Starts from the building's own hit and replaces it only when the pane is nearer. From z = 40 to
// z = 190 with the pane at 100, t is 60 / 150 = 0.4. The pane has no limit in y.
GSolidHit PaneWorld::RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t mask) {
    GSolidHit hit = WorldCollision::RayCast(start, end, limitSquared, mask);
    const float dz = end.z - start.z;
    // A ray parallel to the pane cannot cross it, and would divide by zero below.
    if (!up || dz == 0.0f) return hit;
    const float t = (paneZ - start.z) / dz;
    if (t < 0.0f || t > 1.0f) return hit;
    const GVector p{start.x + t * (end.x - start.x), start.y + t * (end.y - start.y), paneZ};
    if (p.x < minX || p.x > maxX) return hit;
    const float d2 = DistanceSquared(p, start);
    if (d2 >= hit.distanceSquared || d2 >= limitSquared) return hit;
    hit.distanceSquared = d2;
    hit.point = p;
    hit.contents = 0x88;
    hit.surfaceType = 0;
    hit.startSolid = 0;
    // The normal points back toward the side the ray came from.
    hit.normal = {0, 0, dz > 0 ? -1.0f : 1.0f};
    return hit;
}

void GrenadeWorld::SetUp() {
    ItemWorld::SetUp();
    SetAIManagerService(&ai);
    // Has to come before LoadRooms, so that the building is loaded with the tests' own table
    // lines.
    AddTables();
    ASSERT_TRUE(LoadRooms());
    SetWorldCollision(&pane);
    SetEntityPhysics(&physics);
}

void GrenadeWorld::TearDown() {
    SetEntityPhysics(nullptr);
    SetWorldCollision(nullptr);
    SetAIManagerService(nullptr);
    ItemWorld::TearDown();
}

Char* GrenadeWorld::Person(const char* body, uint8_t type, const GVector& at, int id) {
    char origin[96];
    std::snprintf(origin, sizeof origin, "%g %g %g", at.x, at.y, at.z);
    const std::string name = std::string(body) + std::to_string(nextName++);
    Char* c = AsChar(SpawnServer(body, {{"TargetName", name},
                                        {"Position", std::to_string(id)},
                                        {"Type", std::to_string(type)},
                                        {"Skin", "figure"},
                                        {"Mass", "50"},
                                        {"BoundHeightA", "16"},
                                        {"BoundHeightB", "20"},
                                        {"BoundBoxHeight", "30"},
                                        {"BoundRadius", "18"},
                                        {"CollideWorld", "1"},
                                        {"CollideActors", "1"},
                                        {"HeightOffGround", "36"},
                                        {"Visible", "1"},
                                        {"Origin", origin}}));
    if (!c) return nullptr;
    // The skin where the traces meet it.
    c->PlaceSkins();
    c->mSkins[0].Deform();
    return c;
}

GameEntity* GrenadeWorld::At(const char* className, const GVector& at, Keys keys) {
    char origin[96];
    std::snprintf(origin, sizeof origin, "%g %g %g", at.x, at.y, at.z);
    keys.insert(keys.begin(), {"Origin", origin});
    // A generated name is added only when the caller gave none.
    if (std::none_of(keys.begin(), keys.end(), [](const auto& k) { return k.first == "TargetName"; }))
        keys.insert(keys.begin(), {"TargetName", std::string(className) + std::to_string(nextName++)});
    return SpawnServer(className, std::move(keys));
}

void GrenadeWorld::Listen(GameEntity& entity) {
    const char* on[] = {"log", "on"};
    entity.GameEntity::HandleCommand(on, 2, nullptr);
}

bool GrenadeWorld::Logged(const std::string& line) {
    for (const std::string& l : LogLines())
        if (l.find(line) != std::string::npos) return true;
    return false;
}

// Compares addresses only, so a pointer to an entity already removed may be passed.
bool GrenadeWorld::IsGone(const GameEntity* entity) const {
    for (int32_t slot = 0; slot < server.main.Count(); ++slot)
        if (EntityRecord* r = server.main.At(slot); r && r->entity == entity && !r->deleted) return false;
    return true;
}

} // namespace grenadetest
