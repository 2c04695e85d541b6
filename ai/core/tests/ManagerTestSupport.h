#pragma once
// The AI manager over the test building with the three-room navigation laid
// over it: officers, suspects and civilians placed by world point, the
// manager spawned as the server spawns it, and a recorder for the teams'
// start orders. The clock is frozen (a test may make every read advance it).
#include <string>
#include <vector>

#include "MotionTestSupport.h"
#include "ai/core/AISender.h"
#include "ai/core/AI_Entity.h"
#include "game/characters/GunAmmoModels.h"
#include "game/data/PluginRegistry.h"
#include "platform/headless.h"

// The teams' start orders as the teams were given them: a team that notes
// its stack and cover starts (the point in world units).
class RecordingStartOrders {
public:
    struct Order {
        std::string kind;
        int32_t team;
        uint16_t cell;
        GVector point;
    };
    class Team : public AITeam {
    public:
        using AITeam::AITeam;
        void BeginStack(uint16_t cell, const GridPoint& at, float, uint8_t) override { Note("stack", cell, at); }
        void BeginMoveToCover(const GridPoint& at, AICharacter*, float) override { Note("cover", 65535, at); }

    private:
        void Note(const char* kind, uint16_t cell, const GridPoint& at) {
            GVector w;
            GridToWorld(at, w);
            if (sRecorder) sRecorder->orders.push_back({kind, Number(), cell, w});
        }
    };
    void Install() {
        sRecorder = this;
        SetAITeamFactory([](int32_t number) -> std::unique_ptr<AITeam> { return std::make_unique<Team>(number); });
    }
    void Uninstall() {
        sRecorder = nullptr;
        SetAITeamFactory(nullptr);
    }
    std::vector<Order> orders;
    static inline RecordingStartOrders* sRecorder = nullptr;
};

class ManagerWorldTest : public MotionWorldTest {
protected:
    void SetUp() override {
        MotionWorldTest::SetUp();
        plat::headless::FreezeClock(100000);
        TheAISlices() = AISliceState{};
        startOrders.Install();
    }
    void TearDown() override {
        plat::headless::SetClockReadStep(0);
        startOrders.Uninstall();
        TheAISlices() = AISliceState{};
        MotionWorldTest::TearDown();
    }

    // Lobby x 0..107, office 110..181, store 184..255, all z 0..71 (world units).
    Char* Person(const char* body, int type, float x, float z, Keys extra = {}, const char* name = "someone") {
        char origin[64];
        std::snprintf(origin, sizeof origin, "%g 36 %g", x, z);
        Keys keys = {{"TargetName", name},     {"Origin", origin},         {"BoundRadius", "12"},
                     {"BoundHeight", "36"},    {"HeightOffGround", "36"},  {"CollideWorld", "1"},
                     {"Type", std::to_string(type)}};
        keys.insert(keys.end(), extra.begin(), extra.end());
        Char* c = AsChar(SpawnServer(body, keys));
        EXPECT_NE(c, nullptr);
        if (c) spawned.push_back(c);
        return c;
    }
    // An officer of roster position id; its role is also its current role.
    Char* Officer(int id, int role, float x, float z, Keys extra = {}) {
        extra.push_back({"Position", std::to_string(id)});
        extra.push_back({"CharRole", std::to_string(role)});
        extra.push_back({"friendly", "1"});
        return Person("VSK", 1, x, z, extra, ("officer" + std::to_string(id)).c_str());
    }
    Char* Suspect(float x, float z, Keys extra = {}) { return Person("BG1", 3, x, z, extra, "suspect"); }
    Char* Civilian(float x, float z, int type = 2) { return Person("BG2", type, x, z, {}, "civilian"); }

    AI_Entity* MakeManager() {
        manager = static_cast<AI_Entity*>(SpawnServer("AI_Entity", {{"TargetName", "AI"}}));
        if (manager) spawned.push_back(manager);
        if (manager && manager->status) spawned.push_back(manager->status);
        return manager;
    }

    // The fatal text of making the manager; its record stays with the server's list.
    std::string FatalManagerText() {
        EntityRecord* record = NewServerRecord();
        bool built = false;
        const std::string text = FatalTextOf([&] {
            CurrentRecordScope scope(record);
            CreatePlugin(kPluginEntity, "AI_Entity", 0);
            built = true;
        });
        // A constructor that stopped left the record naming freed memory.
        if (!built) record->entity = nullptr;
        return text;
    }

    // The next case of a table: the characters and the manager gone, the cells
    // not cleared, no orders, a co-op game and fresh slices.
    void StartOver() {
        for (GameEntity* e : spawned) server.DeleteEntity(*e->Record());
        server.EndTick();
        spawned.clear();
        manager = nullptr;
        map.ResetAllCleared(0);
        map.ResetAllCleared(1);
        startOrders.orders.clear();
        queries.gameType = 0;
        TheAISlices() = AISliceState{};
    }

    // The rooms as the map's cell entities, named as the navigation's cells.
    void Rooms() {
        for (const char* name : {"lobby", "office", "store"})
            if (GameEntity* e = SpawnServer("cell", {{"TargetName", name}})) spawned.push_back(e);
    }

    RecordingStartOrders startOrders;
    AI_Entity* manager = nullptr;
    std::vector<GameEntity*> spawned;
};

// A loaded gun in the hand, with spare magazines, so that no plan turns into fetching one.
inline void ArmWithLoadedGun(AICombatant& b) {
    Char& c = *b.character;
    const int32_t gun = c.Inventory().IndexOfItem("mp5");
    c.mPrimaryItem.value = static_cast<uint8_t>(gun);
    if (auto* m = dynamic_cast<MagazineGun*>(AsGunItem(c.Inventory().GetGunAt(gun)))) m->FillMagazines(120, 0);
    c.Inventory().mCurrentItem.value = static_cast<uint8_t>(gun);
    c.Inventory().mState.value = kInvReady;
    b.hasWeapon = 1;
}
