#pragma once
// The three-room building of the cell map's golden file, loaded from that
// file: the lobby (cell 0), the office (1) and the store (2) in a row; the
// lobby and the office share a doorway with a swing door, shut at the start,
// the office and the store an open doorway. Waypoint nodes l1 and l2 in the
// lobby, o1 (cover) in the office, s1 (escape) in the store; one threat node
// in the store; passage nodes ld | od at the door and os | sd at the open
// doorway.
#include <fstream>
#include <sstream>

#include "NavTestSupport.h"

#ifdef VESK_NAV_FIXTURES
inline constexpr const char* kFixtures = VESK_NAV_FIXTURES;
#else
inline constexpr const char* kFixtures = VESK_TEST_FIXTURES;
#endif

class ThreeRoomTest : public NavMapTest {
protected:
    void SetUp() override {
        NavMapTest::SetUp();
        BuildThreeRooms(world);
        ASSERT_TRUE(LoadGolden(files, map));
    }

public:
    static void BuildThreeRooms(FakeNavWorld& w) {
        const char* names[3] = {"lobby", "office", "store"};
        const float x0[3] = {0, 110, 184}, x1[3] = {107, 181, 255};
        for (int i = 0; i < 3; ++i) {
            w.AddBox({x0[i] - 40, -10, -40}, {x1[i] + 40, 0.2f, 71 + 40}, 0);
            w.AddRoom(names[i], {x0[i], 0, 0}, {x1[i], 100, 71});
        }
        w.AddBox({107, 0, -10}, {110, 100, 25}, 128);
        w.AddBox({107, 0, 47}, {110, 100, 81}, 128);
        w.AddBox({181, 0, -10}, {184, 100, 25}, 128);
        w.AddBox({181, 0, 47}, {184, 100, 81}, 128);
        w.AddBox({-10, 0, -5}, {265, 100, -1}, 128);
        w.AddBox({-10, 0, 72}, {265, 100, 77}, 128);
        w.AddDoor({107.5f, 0, 25}, {109.5f, 80, 47});
        w.AddWaypoint("l1", {36.2f, 16.7f, 36.2f});
        w.AddWaypoint("l2", {90.2f, 16.7f, 36.2f});
        w.AddWaypoint("o1", {145.2f, 16.7f, 36.2f}).cover = 1;
        w.AddWaypoint("s1", {220.2f, 16.7f, 36.2f}).escape = 1;
        w.threats.push_back({240.2f, 16.7f, 20.2f});
        // Passage nodes on both sides of each doorway (the file holds only the cubes).
        w.AddWaypoint("ld", {99.2f, 16.7f, 36.2f});
        w.AddWaypoint("od", {120.2f, 16.7f, 36.2f});
        w.AddWaypoint("os", {174.2f, 16.7f, 36.2f});
        w.AddWaypoint("sd", {192.2f, 16.7f, 36.2f});
    }

    // The golden ".ccm" served as the map's file; the database loads without a build.
    static bool LoadGolden(NavMemoryFiles* files, CubeCellMap& map) {
        std::ifstream in(std::string(kFixtures) + "/three_rooms.ccm", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (bytes.str().empty()) return false;
        files->files["test.ccm"] = bytes.str();
        gCubeCellMap = &map;
        return map.Load(false) && map.cellCount == 3;
    }

protected:
    FakeDoor& Door() { return *world.doors[0]; }
    static GridPoint G(int32_t x, int32_t y, int32_t z) { return MakeGridPoint(x, y, z); }
};
