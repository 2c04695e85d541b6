#pragma once
// Armed brains bound to characters of the test building, standing on the
// three-room fixture, with the helpers the item, shooting and engagement
// tests share: the item in hand, its state, a gun's rounds.
#include <algorithm>
#include <cmath>

#include "MotionTestSupport.h"
#include "ai/nav/NavWorld.h"
#include "ai/nav/GridDistance64.h"
#include "game/characters/CharInventory.h"
#include "game/characters/GunAmmoModels.h"
#include "game/characters/GunItem.h"
#include "game/data/GunDataTable.h"
#include "game/level/Cell.h"
#include "platform/clock.h"

// The fixture's world with people in it: a trace that characters may stop
// meets the boxes of the characters placed here when they are nearer than a wall.
class PeopleNavWorld : public FakeNavWorld {
public:
    NavTraceResult Trace(const GVector& s, const GVector& e, GameEntity* ignore, uint32_t flags) override {
        NavTraceResult r = FakeNavWorld::Trace(s, e, ignore, flags);
        if (!(flags & 0x1000000)) return r;
        for (const auto& [box, who] : people) {
            if (who == ignore) continue;
            const float t = Entry(s, e, box);
            if (t < 0) continue;
            const GVector d{(e.x - s.x) * t, (e.y - s.y) * t, (e.z - s.z) * t};
            const float dist = d.x * d.x + d.y * d.y + d.z * d.z;
            if (dist >= r.distance) continue;
            r.distance = dist;
            r.hitEntity = who;
            r.door = nullptr;
        }
        return r;
    }
    // A character around the world point, 24 wide and 72 above and below it.
    void AddPerson(GameEntity* who, const GVector& at) {
        people.push_back({FakeBox{{at.x - 12, at.y - 72, at.z - 12}, {at.x + 12, at.y + 72, at.z + 12}}, who});
    }
    std::vector<std::pair<FakeBox, GameEntity*>> people;

private:
    static float Entry(const GVector& s, const GVector& e, const FakeBox& b) {
        const float so[3] = {s.x, s.y, s.z}, eo[3] = {e.x, e.y, e.z};
        const float lo[3] = {b.min.x, b.min.y, b.min.z}, hi[3] = {b.max.x, b.max.y, b.max.z};
        float t0 = 0.0f, t1 = 1.0f;
        for (int i = 0; i < 3; ++i) {
            const float d = eo[i] - so[i];
            if (std::fabs(d) < 1e-9f) {
                if (so[i] < lo[i] || so[i] > hi[i]) return -1.0f;
                continue;
            }
            float a = (lo[i] - so[i]) / d, c = (hi[i] - so[i]) / d;
            if (a > c) std::swap(a, c);
            t0 = std::max(t0, a);
            t1 = std::min(t1, c);
            if (t0 > t1) return -1.0f;
        }
        return t0;
    }
};

class CombatWorldTest : public MotionWorldTest {
protected:
    void SetUp() override {
        MotionWorldTest::SetUp();
        map.searchDeadline = plat::GetTickCount() + 100000000u;
        // The same rooms, walls and doors, in a world that knows where people stand.
        auto withPeople = std::make_unique<PeopleNavWorld>();
        FakeNavWorld* old = nav.release();
        withPeople->boxes = std::move(old->boxes);
        withPeople->rooms = std::move(old->rooms);
        withPeople->doors = std::move(old->doors);
        withPeople->waypoints = std::move(old->waypoints);
        withPeople->threats = std::move(old->threats);
        withPeople->mapName = old->mapName;
        delete old;
        SetNavWorld(withPeople.get());
        people = withPeople.get();
        nav = std::move(withPeople);
    }
    void TearDown() override {
        for (auto& [data, burst] : bursts_) data->value13 = burst;
        MotionWorldTest::TearDown();
    }

    // A brain bound to a new character standing at the grid point's world image.
    template <class Brain> Char* Bind(Brain& b, const char* body, int type, int8_t kind, const GridPoint& at) {
        GVector w;
        GridToWorld(at, w);
        Char* c = Spawn(body, type, w.x, w.z);
        if (!c) return nullptr;
        b.Init(c, kind, 0);
        b.position = GridOf(*c);
        b.cell = map.CellOfGridPoint(b.position);
        return c;
    }
    static CharInventory& Inv(AICharacter& b) { return b.character->Inventory(); }
    static int32_t Index(AICharacter& b, const char* name) { return Inv(b).IndexOfItem(name); }
    // The item is in the hand and the inventory is in the state.
    static void Hold(AICharacter& b, int32_t index, uint8_t state) {
        Inv(b).mCurrentItem.value = static_cast<uint8_t>(index);
        Inv(b).mNextItem.value = kNoNextItem;
        Inv(b).mState.value = state;
    }
    // The gun of the inventory index, with its AI burst size changed for this test only.
    GunItem* Gun(AICharacter& b, int32_t index, int32_t burst = -1) {
        GunItem* g = AsGunItem(Inv(b).GetGunAt(index));
        if (g && burst >= 0 && g->Data()) {
            bursts_.emplace_back(g->Data(), g->Data()->value13);
            g->Data()->value13 = burst;
        }
        return g;
    }
    // A primary gun in the hand with these rounds in it, the spare magazines empty.
    GunItem* ArmWith(AICombatant& b, int32_t rounds, int32_t burst) {
        const int32_t primary = b.character->mPrimaryItem.value ? b.character->mPrimaryItem.value : Index(b, "mp5");
        b.character->mPrimaryItem.value = static_cast<uint8_t>(primary);
        GunItem* g = Gun(b, primary, burst);
        if (auto* m = dynamic_cast<MagazineGun*>(g)) m->FillMagazines(rounds, 0);
        Hold(b, primary, kInvReady);
        b.hasWeapon = 1;
        return g;
    }
    // The cell entity of the hall, where the fixture lies.
    cell* Hall() { return static_cast<cell*>(FindServer("cell", "hall")); }

    PeopleNavWorld* people = nullptr;
    std::vector<std::pair<GunData*, int32_t>> bursts_;
    PathPointArray none{20};
    const GridPoint unset{};
};
