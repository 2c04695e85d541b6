#pragma once
// Brains and their characters in the test building, with the navigation of
// the three-room fixture (its fake world and golden cell map) laid over the
// hall: the lobby x 0..107, the office 110..181, the store 184..255, z 0..71.
// The clocks are the test's: each Tick runs the body ticks at the game time, then
// steps the world one 0.04 s frame; the platform clock, which the manager's time
// slices and the searches' deadlines read, stands still unless a test moves it,
// so a pass never stops early on a busy machine.
#include <memory>
#include <vector>

#include "TestWorld.h"
#include "ThreeRoomFixture.h"
#include "ai/core/AICharacter.h"
#include "ai/nav/AIPath.h"
#include "ai/nav/AITuning.h"
#include "engine/render/GTexture.h"
#include "game/characters/Char.h"
#include "game/characters/CharMoveTo.h"
#include "game/data/Random.h"
#include "platform/headless.h"

class MotionWorldTest : public testworld::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        plat::headless::FreezeClock(100000);
        plat::headless::SetClockReadStep(0);
        ASSERT_TRUE(LoadScene()) << "the build makes testworld.scn";
        MarkOfficerTexturesLoaded();
        ResetAITuning();
        ResetPointTowardCache();
        ResetResolveDestinationReport();
        ResetPathFailureReport();
        nav = std::make_unique<FakeNavWorld>();
        nav->mapName = "test";
        ThreeRoomTest::BuildThreeRooms(*nav);
        navFiles = new NavMemoryFiles;
        files->Add(navFiles);
        ASSERT_TRUE(ThreeRoomTest::LoadGolden(navFiles, map));
        GameSrand(1);
        // Characters keep to the rooms: the whole fixture lies in the building's hall.
        if (GameEntity* hall = FindServer("cell", "hall")) server.cells.push_back({1, hall});
        app.sceneCell = [](const GVector& p) { return p.x < 260.0f ? 1 : 0; };
    }
    void TearDown() override {
        gCubeCellMap = nullptr;
        nav.reset();
        TestWorld::TearDown();
    }

    // A character standing at a world point of the fixture (feet on the hall's floor).
    Char* Spawn(const char* body, int type, float x, float z, const char* name = "someone") {
        char origin[64];
        std::snprintf(origin, sizeof origin, "%g 36 %g", x, z);
        const char* skin = type == 1 ? "officer" : "default";
        char typeText[8];
        std::snprintf(typeText, sizeof typeText, "%d", type);
        Char* c = AsChar(SpawnServer(body, {{"TargetName", name},
                                            {"Origin", origin},
                                            {"Skin", skin},
                                            {"BoundRadius", "12"},
                                            {"BoundHeight", "36"},
                                            {"HeightOffGround", "36"},
                                            {"CollideWorld", "1"},
                                            {"Type", typeText}}));
        EXPECT_NE(c, nullptr);
        // Speaker ids below 10 are the roster's.
        if (c && type != 1) c->mCharID.value = static_cast<uint8_t>(10 + spawned++);
        return c;
    }

    // One frame: the brains' body ticks at the game time, then the world. The
    // building's bodies have no walking rows, so a walking character is carried
    // along its move-to controller's direction at walking speed.
    void Tick(std::initializer_list<AICharacter*> brains) {
        now = app.gameTime;
        for (AICharacter* b : brains) b->UpdateMovement(now, 0);
        for (AICharacter* b : brains) {
            Char* c = b->character;
            if (!c || c->MoveToController().GetMode() != CharMoveTo::kWalking) continue;
            const GVector& d = c->MoveToController().GetDirection();
            const float step = kWalkSpeed * testworld::kFrame;
            c->mPos.value = {c->mPos.value.x + d.x * step, c->mPos.value.y, c->mPos.value.z + d.z * step};
        }
        Step();
    }
    static constexpr float kWalkSpeed = 80.0f;

    static GridPoint G(int32_t x, int32_t y, int32_t z) { return MakeGridPoint(x, y, z); }
    static GridPoint GridOf(const Char& c) {
        GridPoint g;
        WorldToGrid(c.mCharPos.value, g);
        return g;
    }
    const WaypointNodeRecord& Node(int index) const { return map.waypointNodes[index]; }

    std::unique_ptr<FakeNavWorld> nav;
    NavMemoryFiles* navFiles = nullptr;
    CubeCellMap map;
    float now = 0.0f;
    int spawned = 0;
};

// How many numbers the shared generator gave out while the call ran.
template <class F> int DrawsDuring(F&& call) {
    constexpr uint32_t kSeed = 77;
    std::vector<int32_t> sequence;
    GameSrand(kSeed);
    for (int i = 0; i < 32; ++i) sequence.push_back(GameRand());
    GameSrand(kSeed);
    call();
    const int32_t next = GameRand();
    for (int i = 0; i < 32; ++i)
        if (sequence[size_t(i)] == next) return i;
    return -1;
}
