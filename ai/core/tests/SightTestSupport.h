#pragma once
// The three-room building of the navigation tests with a game state the test
// sets (game type, paintball, cheats), and grid helpers for its rooms: the
// lobby spans grid x 0..71, the office 73..120 and the store 122..170, all
// with z 0..47; the shut door between lobby and office lies at grid x 71..73,
// z 16..31.
#include "ThreeRoomFixture.h"
#include "game/app/GameQueries.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"

class SightState : public GameStateSource {
public:
    const GameSetup& GetQuerySetup() const override { return setup; }
    const Preferences& GetQueryPrefs() const override { return prefs; }
    int32_t GetDisplayDevice() const override { return 2; }
    bool IsChangeTrackingOn() const override { return true; }
    bool IsCustomCampaignPlaying() const override { return false; }

    Preferences prefs;
    GameSetup setup;
};

class SightRoomsTest : public ThreeRoomTest {
protected:
    void SetUp() override {
        ThreeRoomTest::SetUp();
        SetGameStateSource(&state);
    }
    void TearDown() override {
        SetGameStateSource(nullptr);
        ThreeRoomTest::TearDown();
    }
    // A full-height pillar over world x and z ranges.
    void Pillar(float x0, float z0, float x1, float z1, float top = 100.0f) {
        world.AddBox({x0, 0.2f, z0}, {x1, top, z1}, 128);
    }
    // A point on the floor of the building (grid y 0).
    static GridPoint Floor(int32_t x, int32_t z) { return MakeGridPoint(x, 0, z); }

    SightState state;
};

// One open hall of 7 by 7 cubes (grid 0..167 in x and z), built at the start
// of each test, with one waypoint node in its middle.
class HallTest : public NavMapTest {
protected:
    void SetUp() override {
        NavMapTest::SetUp();
        SetGameStateSource(&state);
        FloorRoom("hall", 0, 0, 251, 251);
        world.AddWaypoint("middle", {126.2f, 16.7f, 126.2f});
        gCubeCellMap = &map;
        ASSERT_TRUE(map.Load(true));
        ASSERT_EQ(map.cellCount, 1);
    }
    void TearDown() override {
        SetGameStateSource(nullptr);
        NavMapTest::TearDown();
    }
    CubeCell& Hall() { return map.cells[0]; }
    // The stand point of the cube that holds a grid point.
    GridPoint StandPointAt(const GridPoint& g) {
        GridPoint s;
        Hall().cubes[Hall().CubeIndexAt(g)].PickStandPoint(s);
        return s;
    }
    void Pillar(float x0, float z0, float x1, float z1, float top = 100.0f) {
        world.AddBox({x0, 0.2f, z0}, {x1, top, z1}, 128);
    }
    // A place to stand (the height of the hall's stand points) and an eye over it.
    static GridPoint Spot(int32_t x, int32_t z) { return MakeGridPoint(x, 18, z); }
    static GridPoint Eye(int32_t x, int32_t z) { return MakeGridPoint(x, 38, z); }

    SightState state;
};
