// The navigation grid's conversions and the placement's usage list, which
// hold without a navigation database.
#include <gtest/gtest.h>

#include <limits>

#include "game/entity/CubeCellMapService.h"

TEST(GridConversion, WorldToGridRoundsHalvesAwayFromZero) {
    struct Case {
        float world;
        int32_t grid;
    };
    // One grid step is 1.5 world units: 0.75 / 1.5 = 0.5 goes out to 1, 0.74 / 1.5 = 0.493 goes to
    // 0, and -2.25 / 1.5 = -1.5 goes to -2.
    const Case cases[] = {{0.0f, 0},  {0.74f, 0},   {0.75f, 1}, {-0.75f, -1}, {-0.74f, 0},
                          {2.25f, 2}, {-2.25f, -2}, {3.0f, 2},  {150.0f, 100}};
    for (const Case& c : cases) {
        GridPoint g;
        WorldToGrid({c.world, c.world, c.world}, g);
        EXPECT_EQ(g.x, c.grid) << c.world;
        EXPECT_EQ(g.z, c.grid) << c.world;
    }
}

TEST(GridConversion, UnsetPointsAndTheNoHitMarkerMapToEachOther) {
    GridPoint g{1, 2, 3};
    g.Clear();
    EXPECT_EQ(g.x, 9999999);
    EXPECT_EQ(g.y, 9999999);
    EXPECT_EQ(g.z, 9999999);
    GVector w;
    GridToWorld(g, w);
    EXPECT_EQ(w.x, 1e8f);
    EXPECT_EQ(w.z, 1e8f);

    // The argument first resets g to a set point, so only this call can have unset it. One bad
    // coordinate of the three is enough.
    WorldToGrid({1e8f, 0, 0}, g = GridPoint{0, 0, 0});
    EXPECT_FALSE(g.IsSet());
    // Far outside any grid, or not a number: unset rather than an overflowed integer.
    WorldToGrid({0, std::numeric_limits<float>::quiet_NaN(), 0}, g = GridPoint{0, 0, 0});
    EXPECT_FALSE(g.IsSet());
    WorldToGrid({0, 0, -3e9f}, g = GridPoint{0, 0, 0});
    EXPECT_FALSE(g.IsSet());

    // Back in the world each axis has 0.2 on top of its steps: 2 * 1.5 + 0.2 = 3.2 and -1 * 1.5 +
    // 0.2 = -1.3.
    GridToWorld(GridPoint{2, -1, 0}, w);
    EXPECT_FLOAT_EQ(w.x, 3.2f);
    EXPECT_FLOAT_EQ(w.y, -1.3f);
    EXPECT_FLOAT_EQ(w.z, 0.2f);
}

TEST(SpawnUsageList, EntriesStartEmptyAndTheListStopsAt99) {
    const SpawnUsageEntry fresh;
    EXPECT_EQ(fresh.side, 0);
    EXPECT_EQ(fresh.kind, 0);
    // Empty is not 0 here, because cell 0 and cube 0 are values an entry can hold, as the loop
    // below shows.
    EXPECT_EQ(fresh.cell, 65535);
    EXPECT_EQ(fresh.cube, 0xFFFFFFFFu);
    SpawnUsage usage;
    for (int i = 0; i < 120; ++i)
        usage.Add(1, 2, static_cast<uint16_t>(i), static_cast<uint32_t>(i * 10));
    // Of 120 adds the last 21 are dropped, not written over older ones: the last slot still has
    // cell 98 and cube 98 * 10 = 980.
    EXPECT_EQ(usage.Count(), 99);
    EXPECT_EQ(usage.At(98).cell, 98);
    EXPECT_EQ(usage.At(98).cube, 980u);
    EXPECT_EQ(usage.At(0).side, 1);
}

namespace {

// A map that knows no place and exists to be counted: constructor and destructor keep alive up to
// date, and cell lookups answer with the no-cell marker.
class CountingMap : public CubeCellMapService {
public:
    CountingMap() { ++alive; }
    ~CountingMap() override { --alive; }
    bool Load(int32_t) override { return true; }
    uint16_t FindCellByName(const char*) override { return kNoCubeCell; }
    int32_t CellCount() override { return 0; }
    int32_t CellSize(uint16_t) override { return 0; }
    void LocatePoint(const GridPoint&, uint16_t& cell, uint32_t& cube) override {
        cell = kNoCubeCell;
        cube = 0xFFFFFFFFu;
    }
    void PickBaseCells(uint16_t& a, uint16_t& b) override { a = b = kNoCubeCell; }
    uint16_t GetBaseCell(int32_t) override { return kNoCubeCell; }
    void SetBaseCell(int32_t, uint16_t) override {}
    void PickSpawnCell(int32_t, int32_t, const SpawnUsage&, GridPoint&, float&, uint16_t&, uint32_t&,
                       int32_t*) override {}
    void PickSpawnPoint(uint16_t, int32_t, const SpawnUsage&, GridPoint&, float&, uint32_t&) override {}
    static inline int alive = 0;
};

} // namespace

// The order matters: no maker gives null, a maker gives one object that later calls share, and
// freeing it clears the global pointer and runs the destructor.
TEST(NavigationDatabase, MadeOnceThroughTheMakerAndFreedWithIt) {
    EXPECT_EQ(MakeCubeCellMap(), nullptr) << "no maker: no database";
    SetCubeCellMapMaker([]() -> CubeCellMapService* { return new CountingMap; });
    CubeCellMapService* map = MakeCubeCellMap();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(MakeCubeCellMap(), map) << "made only when there is none";
    EXPECT_EQ(TheCubeCellMap(), map);
    EXPECT_EQ(CountingMap::alive, 1);
    FreeCubeCellMap();
    EXPECT_EQ(TheCubeCellMap(), nullptr);
    EXPECT_EQ(CountingMap::alive, 0);
    // Freeing again with none left must be harmless.
    FreeCubeCellMap();
    // The maker is global, so it is taken out again for tests that follow.
    SetCubeCellMapMaker(nullptr);
}
