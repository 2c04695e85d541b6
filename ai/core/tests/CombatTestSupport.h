#pragma once
// Armed brains bound to characters of the test building, standing on the
// three-room fixture, with the helpers the item, shooting and engagement
// tests share: the item in hand, its state, a gun's rounds.
#include "MotionTestSupport.h"
#include "ai/nav/GridDistance64.h"
#include "game/characters/CharInventory.h"
#include "game/characters/GunAmmoModels.h"
#include "game/characters/GunItem.h"
#include "game/data/GunDataTable.h"
#include "game/level/Cell.h"
#include "platform/clock.h"

class CombatWorldTest : public MotionWorldTest {
protected:
    void SetUp() override {
        MotionWorldTest::SetUp();
        map.searchDeadline = plat::GetTickCount() + 100000000u;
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

    std::vector<std::pair<GunData*, int32_t>> bursts_;
    PathPointArray none{20};
    const GridPoint unset{};
};
