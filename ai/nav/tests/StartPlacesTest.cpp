// Start places over the three-room building: which cell the usage and the team
// start cells leave, the cube and facing inside a cell, the two team start
// cells, and the named list of start cells.
#include <algorithm>
#include <map>
#include <set>

#include "ThreeRoomFixture.h"
#include "game/app/MissionQueries.h"
#include "game/data/Random.h"

namespace {

// The seed after which the generator's next value is the draw: its state must then
// hold the draw in bits 16-30, and the step is undone by the multiplier's inverse.
uint32_t SeedForDraw(int32_t draw) {
    constexpr uint32_t kMultiplier = 214013u, kIncrement = 2531011u;
    uint32_t inverse = kMultiplier;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - kMultiplier * inverse;
    return ((static_cast<uint32_t>(draw) << 16) - kIncrement) * inverse;
}

class GameTypeQueries : public MissionQueries {
public:
    int32_t GetGameType() override { return gameType; }
    int32_t gameType = 0;
};

class StartPlacesTest : public ThreeRoomTest {
protected:
    void SetUp() override {
        ThreeRoomTest::SetUp();
        SetMissionQueries(&queries);
    }
    void TearDown() override {
        SetMissionQueries(nullptr);
        ThreeRoomTest::TearDown();
    }
    // The cells chosen over many draws.
    std::map<uint16_t, int> Draws(int32_t side, const SpawnUsage& usage, uint16_t avoid = 65535, int n = 300) {
        std::map<uint16_t, int> seen;
        for (int seed = 1; seed <= n; ++seed) {
            GameSrand(static_cast<uint32_t>(seed));
            GridPoint point;
            float facing = 0;
            uint16_t cell = avoid;
            uint32_t cube = 0;
            map.PickSpawnCell(side, 2, usage, point, facing, cell, cube, nullptr);
            ++seen[cell];
        }
        return seen;
    }
    int Usable(int c) const { return map.cells[c].usableCubeCount; }
    // The weights read the cells' usable counts; the places still come from their real cubes.
    void Sizes(int lobby, int office, int store) {
        map.cells[0].usableCubeCount = lobby;
        map.cells[1].usableCubeCount = office;
        map.cells[2].usableCubeCount = store;
    }
    GameTypeQueries queries;
};

TEST_F(StartPlacesTest, TheUsageListKeeps99EntriesAndAnswersForCellAndCubeTogether) {
    SpawnUsage usage;
    for (int i = 0; i < 120; ++i)
        usage.Add(1, 0, 2, static_cast<uint32_t>(i));
    EXPECT_EQ(usage.Count(), SpawnUsage::kCapacity);
    EXPECT_TRUE(usage.Contains(2, 98));
    EXPECT_FALSE(usage.Contains(2, 99)) << "the hundredth is ignored";
    EXPECT_FALSE(usage.Contains(1, 5)) << "the cube of another cell";
}

TEST_F(StartPlacesTest, FreeCellsComeFirstThenTheLeastUsedAndTheAvoidedCellNever) {
    ASSERT_GT(Usable(0), 0);
    ASSERT_GT(Usable(1), 0);
    ASSERT_GT(Usable(2), 0);
    SpawnUsage usage;
    usage.Add(0, 0, 0, 0);
    auto seen = Draws(0, usage, 2);
    EXPECT_EQ(seen.count(0), 0u) << "a used cell while free ones remain";
    EXPECT_EQ(seen.count(2), 0u) << "the avoided cell";
    EXPECT_EQ(seen[1], 300);

    // The other team everywhere: the B weights, size less use (200, 100, 50), the fullest least.
    Sizes(300, 200, 150);
    SpawnUsage full;
    for (uint16_t c = 0; c < 3; ++c)
        full.Add(1, 0, c, 0);
    seen = Draws(0, full, 65535, 700);
    EXPECT_GT(seen[0], seen[1]);
    EXPECT_GT(seen[1], seen[2]);
    EXPECT_GT(seen[2], 0);
    // A cell whose use outweighs its size is never drawn while another has room.
    full.Add(1, 0, 1, 1);
    seen = Draws(0, full);
    EXPECT_EQ(seen.count(1), 0u) << "a score of 200 against 200 cubes";
}

TEST_F(StartPlacesTest, SameTeamPlayerEntriesWeighOneInTeamGamesAndAHundredOutside) {
    // Every cell holds own-team entries of players' characters (kind 1), the lobby three.
    Sizes(300, 300, 300);
    SpawnUsage usage;
    for (uint16_t c = 0; c < 3; ++c)
        usage.Add(0, 1, c, 0);
    usage.Add(0, 1, 0, 1);
    usage.Add(0, 1, 0, 2);
    struct Case {
        int32_t gameType;
        bool lobbyDrawn;
    } cases[] = {{0, true}, {2, true}, {1, false}, {3, false}};
    for (const Case& c : cases) {
        queries.gameType = c.gameType;
        // Outside team games each weighs 100: the lobby's 300 leaves it no weight.
        EXPECT_EQ(Draws(0, usage).count(0) != 0, c.lobbyDrawn) << c.gameType;
    }
}

TEST_F(StartPlacesTest, TheTeamsOwnStartCellIsNeverAFirstChoice) {
    map.teamStartCells[0] = 1;
    map.teamStartCells[1] = 2;
    SpawnUsage none;
    EXPECT_EQ(Draws(0, none).count(1), 0u);
    EXPECT_EQ(Draws(1, none).count(2), 0u);
}

TEST_F(StartPlacesTest, AFullCellFallsBackToCubeZeroMovedToAUsablePoint) {
    CubeCell& store = map.cells[2];
    SpawnUsage usage;
    for (int32_t i = 0; i < store.cubeCount && usage.Count() < SpawnUsage::kCapacity; ++i)
        usage.Add(0, 0, 2, static_cast<uint32_t>(i));
    ASSERT_LE(store.cubeCount, SpawnUsage::kCapacity) << "the fixture's store must fit the list";
    GridPoint point;
    float facing = 0;
    uint32_t cube = 7;
    store.PickSpawnPoint(2, usage, point, facing, cube);
    EXPECT_EQ(cube, 0u);
    ASSERT_TRUE(point.IsSet());
    GridPoint snapped = point;
    EXPECT_TRUE(store.SnapToUsable(snapped)) << "on a usable stand point";
}

TEST_F(StartPlacesTest, AStuckBoxIsTriedFiveTimesAndTheLastPlaceStands) {
    // Two solids meeting inside the store push every box back and forth: each test is stuck.
    world.AddBox({-2000, -2000, -2000}, {221, 2000, 2000}, 128);
    world.AddBox({219, -2000, -2000}, {2000, 2000, 2000}, 128);
    world.pushes = 0;
    SpawnUsage usage;
    GridPoint point;
    float facing = 0;
    uint32_t cube = 0xFFFFFFFFu;
    // Five draws, one per attempt: the generator stands where five calls leave it.
    GameSrand(3);
    for (int i = 0; i < 5; ++i)
        GameRand();
    const int32_t sixth = GameRand();
    GameSrand(3);
    map.cells[2].PickSpawnPoint(2, usage, point, facing, cube);
    EXPECT_TRUE(point.IsSet());
    EXPECT_LT(cube, static_cast<uint32_t>(map.cells[2].cubeCount));
    EXPECT_EQ(GameRand(), sixth);
    EXPECT_EQ(world.pushes, 5);
}

TEST_F(StartPlacesTest, TheFacingPointsAtTheLastWaypointTakenInRangeElseZero) {
    SpawnUsage usage;
    GridPoint point;
    float facing = 1.0f;
    uint32_t cube = 0;
    GameSrand(5);
    map.cells[2].PickSpawnPoint(2, usage, point, facing, cube);
    ASSERT_TRUE(point.IsSet());
    // The store's one node, s1; the angle of the compass direction toward it.
    const GridPoint s1 = map.waypointNodes[3].point;
    int8_t dir = kDirNone;
    DirStep::FromPoints(dir, point, s1);
    float want = 0;
    DirToAngle(dir, want);
    GridPoint from = point;
    if (UpdateDistanceSqPlain(from, s1) > 0) {
        EXPECT_FLOAT_EQ(facing, want);
    }
    // Out of range: no node is taken.
    gAITuning.MaxWaypointUseRange = 0;
    map.cells[2].PickSpawnPoint(2, usage, point, facing, cube);
    EXPECT_EQ(facing, 0.0f);
}

TEST_F(StartPlacesTest, TeamStartCellsAreTwoDifferentCellsAndSlotsMapToThem) {
    Sizes(20, 30, 40);
    for (uint32_t seed = 1; seed <= 3000; ++seed) {
        GameSrand(seed);
        uint16_t a = 0, b = 0;
        map.PickTeamStartCells(a, b);
        ASSERT_NE(a, b) << "seed " << seed;
        ASSERT_LT(a, 3);
        ASSERT_LT(b, 3);
    }
    map.teamStartCells[0] = 1;
    map.teamStartCells[1] = 2;
    const struct {
        int32_t slot;
        uint16_t cell;
    } slots[] = {{0, 1}, {4, 1}, {5, 2}, {9, 2}, {10, 65535}, {-1, 65535}};
    for (const auto& s : slots)
        EXPECT_EQ(map.GetTeamStartCell(s.slot), s.cell) << s.slot;
}

TEST_F(StartPlacesTest, TheStartListSkipsNamedCellsAndTheirNeighboursUnlessNothingElseIsLeft) {
    Sizes(20, 30, 10);
    std::vector<std::string> out;
    map.ListStartCells({}, out, false);
    std::vector<std::string> all;
    for (int c = 0; c < 3; ++c)
        if (Usable(c) > 15) all.emplace_back(map.cells[c].PrimaryName());
    EXPECT_EQ(out, all);
    map.ListStartCells({"LOBBY"}, out, false);
    EXPECT_EQ(std::count(out.begin(), out.end(), "lobby"), 0) << "named cells are skipped without regard to case";
    // The office neighbours both: avoiding them leaves nothing, so the second pass lists the rest.
    map.ListStartCells({"office"}, out, true);
    std::vector<std::string> rest;
    for (const auto& name : all)
        if (name != "office") rest.push_back(name);
    EXPECT_EQ(out, rest);
}

// Every value the generator can give, so every remainder of every roulette's total comes up,
// 0 among them: a weight of 0 (here always the first place) is never the answer.
TEST_F(StartPlacesTest, NoDrawOfAnyRouletteChoosesAPlaceOfWeightZero) {
    for (int32_t draw : {0, 1, 12345, kRandMax}) {
        GameSrand(SeedForDraw(draw));
        ASSERT_EQ(GameRand(), draw);
    }
    auto everyDraw = [](auto pick) {
        for (int32_t draw = 0; draw <= kRandMax; ++draw) {
            GameSrand(SeedForDraw(draw));
            if (!pick()) return draw;
        }
        return -1;
    };
    Sizes(10, 30, 40);
    SpawnUsage none;
    auto spawnCell = [&](const SpawnUsage& usage, uint16_t avoid) {
        GridPoint point;
        float facing = 0;
        uint16_t cell = avoid;
        uint32_t cube = 0;
        map.PickSpawnCell(0, 2, usage, point, facing, cell, cube, nullptr);
        return cell;
    };
    // Start cells: the lobby is too small, then it is the excluded cell and the office its neighbour.
    EXPECT_EQ(everyDraw([&] { return map.PickWeightedCell(-1) != 0; }), -1);
    EXPECT_EQ(everyDraw([&] { return map.PickWeightedCell(0) == 2; }), -1);
    // Free cells: the avoided lobby weighs 0.
    EXPECT_EQ(everyDraw([&] { return spawnCell(none, 0) != 0; }), -1);
    // No free cell: the lobby's use (300) leaves no room of its 300 cubes.
    Sizes(300, 200, 150);
    SpawnUsage full;
    for (uint16_t c = 0; c < 3; ++c)
        full.Add(1, 0, c, 0);
    full.Add(1, 0, 0, 1);
    full.Add(1, 0, 0, 2);
    EXPECT_EQ(everyDraw([&] { return spawnCell(full, 65535) != 0; }), -1);
    // Cubes: the store's first two are taken.
    const CubeCell& store = map.cells[2];
    ASSERT_GT(store.cubeCount, 2);
    SpawnUsage taken;
    taken.Add(0, 0, 2, 0);
    taken.Add(0, 0, 2, 1);
    EXPECT_EQ(everyDraw([&] {
                  GridPoint point;
                  float facing = 0;
                  uint32_t cube = 0;
                  store.PickSpawnPoint(2, taken, point, facing, cube);
                  if (cube < 2 || cube >= static_cast<uint32_t>(store.cubeCount)) return false;
                  for (int p = 0; p <= 8; ++p)
                      if (store.cubes[cube].IsPointUsable(p)) return true;
                  return false;
              }),
              -1);
}

TEST(StartPlacesEmptyMap, WithoutCellsThereIsNoPlace) {
    CubeCellMap empty;
    SpawnUsage usage;
    GridPoint point;
    float facing = 3.0f;
    uint16_t cell = 4;
    uint32_t cube = 0;
    empty.PickSpawnCell(0, 2, usage, point, facing, cell, cube, nullptr);
    EXPECT_FALSE(point.IsSet());
    EXPECT_EQ(cell, 65535);
    EXPECT_EQ(empty.PickWeightedCell(-1), 65535);
    uint16_t a = 0, b = 0;
    empty.PickTeamStartCells(a, b);
    EXPECT_EQ(a, 65535);
    EXPECT_EQ(b, 65535);
}

} // namespace
