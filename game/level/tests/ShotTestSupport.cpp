/*
 * Gives shots a world in which only chosen slabs and characters can stop them. SetUp puts the
 * slabs, a recording server, a recording AI manager and settable mission queries in place of the
 * usual services, and TearDown puts those back. Tests then place characters, adjust the one
 * ammunition entry they fire, run a shot and read its message from the recording server.
 */
#include "ShotTestSupport.h"

#include <cstdio>

namespace shottest {

// Finds the nearest face crossed. Tracing back from x = 108 to 100 at a slab of 100 to 105 takes
// the face at 105, with t = -3 / -8 = 0.375 and the normal facing +x.
GSolidHit SlabWorld::RayCast(const GVector& start, const GVector& end, float limitSquared, uint32_t) {
    GSolidHit hit;
    const float dx = end.x - start.x;
    for (const Slab& s : slabs) {
        // A start exactly on a face counts as outside, so it can still hit that face at distance
        // 0.
        if (start.x > s.minX && start.x < s.maxX) {
            hit.startSolid = 1;
            hit.distanceSquared = 0;
            hit.point = start;
            return hit;
        }
        // A trace without movement in x can't cross a slab, and would divide by zero below.
        if (dx == 0.0f) continue;
        const float face = dx > 0 ? s.minX : s.maxX;
        const float t = (face - start.x) / dx;
        if (t < 0.0f || t > 1.0f) continue;
        const GVector p{face, start.y + t * (end.y - start.y), start.z + t * (end.z - start.z)};
        const float d2 =
            (p.x - start.x) * (p.x - start.x) + (p.y - start.y) * (p.y - start.y) + (p.z - start.z) * (p.z - start.z);
        if (d2 >= hit.distanceSquared || d2 >= limitSquared) continue;
        hit.distanceSquared = d2;
        hit.point = p;
        hit.contents = s.material << 12;
        hit.surfaceType = s.material;
        hit.normal = {dx > 0 ? -1.0f : 1.0f, 0, 0};
    }
    return hit;
}

void ShotWorld::SetUp() {
    TestWorld::SetUp();
    ASSERT_TRUE(LoadScene()) << "the build makes testworld.scn";
    ASSERT_NE(GetAmmoTable(), nullptr);
    ASSERT_GT(GetAmmoTable()->Count(), 1);
    SetAmmo(0.05f);
    SetWorldCollision(&walls);
    recording = new RecordingServer(server);
    SetEntityServerGame(recording);
    SetAIManagerService(&ai);
    SetMissionQueries(&game);
}

void ShotWorld::TearDown() {
    SetMissionQueries(&queries);
    SetAIManagerService(nullptr);
    SetEntityServerGame(&server);
    // Deleted only once the plain server is back in place. If SetUp stopped early this is still
    // null, which delete accepts.
    delete recording;
    SetWorldCollision(nullptr);
    TestWorld::TearDown();
}

Char* ShotWorld::Person(const char* body, float x, uint8_t type, uint8_t id, const char* name) {
    char origin[64];
    std::snprintf(origin, sizeof origin, "%g 40 %g", x, kLaneZ);
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "person%u", id);
    Char* c =
        AsChar(SpawnServer(body, {{"TargetName", name ? name : fallback}, {"Origin", origin}, {"Skin", "figure"}}));
    if (!c) return nullptr;
    c->mCharType.value = type;
    c->mCharID.value = id;
    // The role equals the id, so ids must differ between characters for a replay to find the right
    // one.
    c->mCharRole.value = id;
    c->PlaceSkins();
    c->mSkins[0].Deform();
    return c;
}

void ShotWorld::SetAmmo(float k, float closeFactor, float piercing, int32_t lessLethal) {
    // Changes the table's own entry, so the values hold for every later shot with this type until
    // the next call.
    AmmoData* ammo = GetAmmoTable()->GetEntry(ammoType);
    // Stored as the table stores its percentages: as fractions.
    for (AmmoRecord& m : ammo->materials)
        m.a = k;
    for (AmmoRecord& b : ammo->body) {
        b.a = 1.0f;
        b.b = 0.1f;
    }
    ammo->body[0].a = 1.2f; // the head
    ammo->damage = closeFactor;
    ammo->fraction = piercing / 100.0f;
    ammo->lessLethal = lessLethal;
}

ShotPath ShotWorld::Shot(float height, Char* shooter) {
    ignore[0] = shooter;
    return ShotPath({20, 40 + height, kLaneZ}, {1, 0, 0}, 100.0f, static_cast<uint32_t>(ammoType), 2, ignore,
                    shooter ? 1 : 0, shooter, 0);
}

const std::vector<uint8_t>* ShotWorld::LastShotMessage() const {
    // Searches from the newest back. The pointer returned goes stale when another message is
    // recorded, since the vector may move its elements.
    for (auto it = recording->sent.rbegin(); it != recording->sent.rend(); ++it)
        if (it->type == 88) return &it->bytes;
    return nullptr;
}

} // namespace shottest
