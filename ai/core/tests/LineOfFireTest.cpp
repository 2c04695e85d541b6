#include <cmath>
#include <vector>

#include "SightTestSupport.h"
#include "ai/core/AILineOfFire.h"
#include "game/characters/Char.h"

namespace {

class LineOfFireTest : public SightRoomsTest {
protected:
    // A shooter in the lobby and a target further along the same line, with the
    // target's chest and the shooter's eye.
    struct CharacterLine {
        LineEnd from, to;
        GridPoint chest, eye;
    };
    CharacterLine LobbyLine() {
        CharacterLine l{{Floor(10, 24), 0, nullptr, false}, {Floor(60, 24), 0, nullptr, false}, {}, {}};
        EyePointAt(l.to.point, 0, true, l.chest);
        EyePointAt(l.from.point, 0, false, l.eye);
        return l;
    }
};

// Eye height over a floor point of the lobby.
int32_t EyeY(const GridPoint& p, uint16_t cell, bool crouch) {
    GridPoint eye;
    EyePointAt(p, cell, crouch, eye);
    return eye.y;
}

TEST_F(LineOfFireTest, EyesAreAtHeadOrChestHeightOverTheStandPoint) {
    const GridPoint p = Floor(10, 24);
    EXPECT_EQ(EyeY(p, 65535, false), 38);
    EXPECT_EQ(EyeY(p, 0, false), 38);
    EXPECT_EQ(EyeY(p, 65535, true), 34);
    // The height comes from the cube, not from the point's own height.
    EXPECT_EQ(EyeY(MakeGridPoint(10, 20, 24), 0, false), 38);
    world.rooms[0]->mustCrouch = 1;
    EXPECT_EQ(EyeY(p, 65535, false), 34);
    // Outside every cube the point is its own eye.
    GridPoint eye;
    EyePointAt(MakeGridPoint(-500, 7, -500), 65535, false, eye);
    EXPECT_EQ(eye.x, -500);
    EXPECT_EQ(eye.y, 7);
}

TEST_F(LineOfFireTest, TheEyeHeightIsThatOfTheNearestStandPointOnEveryCube) {
    // Level cubes take a short way; every cube of the building, with its walls
    // and doorways, must give what the nearest stand point gives.
    int uneven = 0;
    for (int c = 0; c < map.cellCount; ++c) {
        const CubeCell& cell = map.cells[c];
        for (int32_t k = 0; k < cell.cubeCount; ++k) {
            const NavCube& cube = cell.cubes[k];
            for (int p = 0; p < 8; ++p) uneven += cube.floorHeight[p] != cube.floorHeight[8];
            for (int dx = -11; dx <= 11; dx += 2)
                for (int dz = -11; dz <= 11; dz += 2) {
                    GridPoint g = cube.centre;
                    g.x += dx;
                    g.z += dz;
                    GridPoint probe = g, stand;
                    int8_t nearest = 8;
                    cube.NearestPoint(probe, nearest);
                    cube.GetStandPoint(nearest, stand);
                    ASSERT_EQ(EyeY(g, uint16_t(c), false), stand.y - 18 + gAITuning.FloorToHead)
                        << "cell " << c << " cube " << k << " at " << dx << "," << dz;
                }
        }
    }
    EXPECT_GT(uneven, 0) << "the building needs cubes whose stand points differ";
}

TEST_F(LineOfFireTest, TheTraceFlagsFollowTheModesAndTheDoor) {
    // From the lobby through the shut door into the office, at eye height.
    GridPoint eye, target;
    EyePointAt(Floor(60, 24), 0, false, eye);
    EyePointAt(Floor(90, 24), 1, false, target);
    Char source;
    struct Case {
        const char* name;
        LineModes modes;
        bool withSource;
        uint8_t doorState;
        bool paintball;
        std::vector<uint32_t> flags;
        bool clear;
    } cases[] = {
        {"sight", {false, false, false, true}, true, 1, false, {0x210080}, false},
        {"door mode looks through", {true, false, false, false}, false, 1, false, {0x210080, 0x10080}, true},
        {"an open door is a plain hit", {true, false, false, false}, false, 2, false, {0x210080}, false},
        {"door mode skipping the source", {true, false, false, false}, true, 1, false, {0x1310080, 0x10080}, true},
        {"characters", {false, true, false, false}, false, 1, false, {0x1310080}, false},
        {"characters, source kept", {false, true, false, true}, true, 1, false, {0x1310080}, false},
        {"skipping the source", {false, false, false, false}, true, 1, false, {0x1310080}, false},
        {"extra solid", {false, false, true, false}, false, 1, false, {0x210088}, false},
        {"paintball", {true, false, false, false}, false, 1, true, {0x210088, 0x10088}, true},
        {"paintball characters", {false, true, false, false}, false, 1, true, {0x1310088}, false},
    };
    world.recordFlags = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Door().state = c.doorState;
        state.setup.paintball = c.paintball ? 1 : 0;
        world.traceFlags.clear();
        EXPECT_EQ(TestLineOfFire(eye, c.withSource ? &source : nullptr, target, c.modes, nullptr), c.clear);
        EXPECT_EQ(world.traceFlags, c.flags);
    }
}

TEST_F(LineOfFireTest, LinesFromOneCellAnswerAsEachLineAlone) {
    // From points all over the building (walls, doorway, uneven cubes) toward a point in the office
    // behind the shut door: the shared eye height and flags must give each line's own answer and traces.
    GridPoint target;
    EyePointAt(Floor(90, 24), 1, false, target);
    Char source;
    struct Case {
        const char* name;
        uint16_t cell; // 65535 and past the cells: each line is looked up alone
        bool crouch, mustCrouch, paintball, withSource;
        LineModes modes;
    } cases[] = {
        {"approach", 0, false, false, false, false, {true, false, false, true}},
        {"crouched", 0, true, false, false, false, {true, false, false, true}},
        {"the room makes everyone crouch", 0, false, true, false, false, {true, false, false, true}},
        {"paintball", 1, false, false, true, false, {true, false, false, true}},
        {"characters, skipping the source", 1, false, false, false, true, {false, true, false, false}},
        {"sight of the store", 2, false, false, false, true, {false, false, false, true}},
        {"no cell given", 65535, false, false, false, false, {true, false, false, true}},
        {"a cell past the map", 9, false, false, false, false, {true, false, false, true}},
    };
    world.recordFlags = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.rooms[0]->mustCrouch = c.mustCrouch ? 1 : 0;
        state.setup.paintball = c.paintball ? 1 : 0;
        Char* from = c.withSource ? &source : nullptr;
        const LinesFromCell lines(c.cell, from, c.crouch, target, c.modes);
        int clear = 0, tried = 0;
        for (int32_t x = -4; x <= 174; x += 7)
            for (int32_t z = -4; z <= 52; z += 7)
                for (int32_t y : {0, 20}) {
                    const GridPoint p = MakeGridPoint(x, y, z);
                    world.traceFlags.clear();
                    bool hitAlone = false;
                    const bool alone = CheckLineOfFireAt(p, c.cell, from, c.crouch, target, c.modes, &hitAlone);
                    const std::vector<uint32_t> flagsAlone = world.traceFlags;
                    world.traceFlags.clear();
                    bool hitShared = false;
                    ASSERT_EQ(lines.From(p, &hitShared), alone) << x << "," << y << "," << z;
                    EXPECT_EQ(hitShared, hitAlone) << x << "," << y << "," << z;
                    EXPECT_EQ(world.traceFlags, flagsAlone) << x << "," << y << "," << z;
                    clear += alone;
                    ++tried;
                }
        // Both answers occur, so the comparison means something.
        EXPECT_GT(clear, 0);
        EXPECT_LT(clear, tried);
    }
    world.rooms[0]->mustCrouch = 0;
}

TEST_F(LineOfFireTest, ChestLinesFromOneCellAnswerAsEachLeanAlone) {
    // From points all over the building toward a character in the office behind the shut door: the
    // shared eye heights and flags must give each lean's own answer, aim point, side and traces.
    const GridPoint at = Floor(90, 24);
    GridPoint chest;
    EyePointAt(at, 1, true, chest);
    Char source, target;
    struct Case {
        const char* name;
        uint16_t cell; // 65535 and past the cells: each eye is looked up alone
        bool mustCrouch, paintball, withSource, targetCrouch;
        LineModes modes;
    } cases[] = {
        {"engaging", 0, false, false, true, false, {false, true, false, false}},
        {"a crouching target", 0, false, false, true, true, {false, true, false, false}},
        {"the room makes everyone crouch", 0, true, false, true, false, {false, true, false, false}},
        {"paintball", 1, false, true, true, false, {false, true, false, false}},
        {"without a source", 1, false, false, false, false, {false, false, false, true}},
        {"sight of the store", 2, false, false, true, false, {false, false, false, true}},
        {"no cell given", 65535, false, false, true, false, {false, true, false, false}},
        {"a cell past the map", 9, false, false, true, false, {false, true, false, false}},
    };
    world.recordFlags = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.rooms[0]->mustCrouch = c.mustCrouch ? 1 : 0;
        state.setup.paintball = c.paintball ? 1 : 0;
        Char* from = c.withSource ? &source : nullptr;
        const LineEnd to{at, 1, &target, c.targetCrouch};
        const ChestLinesFromCell lines(c.cell, from, c.modes);
        int clear = 0, tried = 0;
        for (int32_t x = -4; x <= 174; x += 7)
            for (int32_t z = -4; z <= 52; z += 7)
                for (bool crouch : {false, true}) {
                    // At eye height: past the map the point is its own eye.
                    const GridPoint p = MakeGridPoint(x, 38, z);
                    world.traceFlags.clear();
                    world.traceLines.clear();
                    GridPoint aimAlone;
                    bool hitAlone = false;
                    int8_t sideAlone = 0;
                    const bool alone = TraceToChestLean(LineEnd{p, c.cell, from, crouch}, to, chest, aimAlone, c.modes,
                                                        &hitAlone, sideAlone);
                    const std::vector<uint32_t> flagsAlone = world.traceFlags;
                    const auto linesAlone = world.traceLines;
                    world.traceFlags.clear();
                    world.traceLines.clear();
                    GridPoint aimShared;
                    bool hitShared = false;
                    int8_t sideShared = 0;
                    ASSERT_EQ(lines.Lean(p, crouch, to, chest, aimShared, &hitShared, sideShared), alone)
                        << x << "," << z << (crouch ? " crouched" : "");
                    EXPECT_TRUE(GridPointsMatch(aimShared, aimAlone) && aimShared.y == aimAlone.y) << x << "," << z;
                    EXPECT_EQ(hitShared, hitAlone) << x << "," << z;
                    EXPECT_EQ(sideShared, sideAlone) << x << "," << z;
                    EXPECT_EQ(world.traceFlags, flagsAlone) << x << "," << z;
                    ASSERT_EQ(world.traceLines.size(), linesAlone.size()) << x << "," << z;
                    for (size_t i = 0; i < linesAlone.size(); ++i) {
                        const auto& [s0, e0] = linesAlone[i];
                        const auto& [s1, e1] = world.traceLines[i];
                        EXPECT_TRUE(s0.x == s1.x && s0.y == s1.y && s0.z == s1.z && e0.x == e1.x && e0.y == e1.y &&
                                    e0.z == e1.z)
                            << x << "," << z << " line " << i;
                    }
                    clear += alone;
                    ++tried;
                }
        // Both answers occur, so the comparison means something.
        EXPECT_GT(clear, 0);
        EXPECT_LT(clear, tried);
    }
    world.rooms[0]->mustCrouch = 0;
}

TEST_F(LineOfFireTest, LeaningFindsTheFirstOpenSide) {
    // Lobby, looking along +x: the anticlockwise side is +z.
    const GridPoint from = Floor(10, 24);
    GridPoint target;
    EyePointAt(Floor(60, 24), 0, false, target);
    struct Case {
        const char* name;
        float z0, z1; // a thin pillar just ahead of the shooter, world z
        bool clear;
        int8_t side;
    } cases[] = {
        {"open", 0, 0, true, 0},
        {"straight line blocked", 35.0f, 37.5f, true, -1},
        {"straight and anticlockwise blocked", 35.0f, 49.0f, true, 1},
        {"all three blocked", 23.0f, 49.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxes = world.boxes.size();
        if (c.z1 > c.z0) Pillar(20.0f, c.z0, 22.0f, c.z1);
        int8_t side = 7;
        EXPECT_EQ(CheckLineOfFireAtLean(from, 0, nullptr, false, target, {}, nullptr, side), c.clear);
        EXPECT_EQ(side, c.side);
        world.boxes.resize(boxes);
    }
}

TEST_F(LineOfFireTest, ACharacterLineTriesChestHeadAndBothSides) {
    // A wall just before the target, as high as its chest line there.
    auto [from, to, chest, eye] = LobbyLine();
    struct Case {
        const char* name;
        float top;        // wall height, world units (0: no wall)
        float z0, z1;     // its extent across the line, world z
        bool crouch;
        bool clear;
        int32_t aimY;     // where the aim ended
    } cases[] = {
        {"open: the chest", 0, 0, 0, false, true, chest.y},
        {"low wall: the head", 53.0f, 20.0f, 52.0f, false, true, chest.y + 4},
        {"low wall, crouching: the chest only", 53.0f, 20.0f, 52.0f, true, false, chest.y},
        {"narrow post: a side of the chest", 100.0f, 35.5f, 37.0f, true, true, chest.y},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxes = world.boxes.size();
        if (c.top > 0) Pillar(86.0f, c.z0, 88.0f, c.z1, c.top);
        to.crouch = c.crouch;
        GridPoint aim;
        EXPECT_EQ(TraceToCharacter(from, to, aim, {}, nullptr), c.clear);
        EXPECT_EQ(aim.y, c.aimY);
        world.boxes.resize(boxes);
    }
    // The side tries end 8 units across the line.
    Pillar(86.0f, 35.5f, 88.0f, 37.0f);
    GridPoint aim;
    ASSERT_TRUE(TraceToCharacter(from, to, aim, {}, nullptr));
    EXPECT_EQ(aim.x, chest.x);
    EXPECT_EQ(std::abs(aim.z - chest.z), 8);
}

// The character lines work out all their ends before tracing; PointToward's one
// entry must still end as the lines tried one by one leave it: refilled by the
// last line tried unless that line matched the entry (the head matches the chest).
TEST_F(LineOfFireTest, ACharacterLineLeavesThePointTowardEntryOfTheLinesTried) {
    auto [from, to, chest, eye] = LobbyLine();
    struct Case {
        const char* name;
        float top;      // wall height, world units (0: no wall)
        bool crouch;
        bool primed;    // the entry already holds a pair matching the chest line
        bool clear;
        bool entryAtAim; // else the entry's source is the chest (or the primed point)
    } cases[] = {
        {"open: the chest", 0, false, false, true, true},
        {"open, primed: the entry is kept", 0, false, true, true, false},
        {"low wall: the head matched the chest's entry", 53.0f, false, false, true, false},
        {"blocked: the last side", 200.0f, true, false, false, true},
        {"blocked, standing: the last side", 200.0f, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxes = world.boxes.size();
        if (c.top > 0) Pillar(86.0f, 10.0f, 88.0f, 60.0f, c.top);
        to.crouch = c.crouch;
        ResetPointTowardCache();
        GridPoint primedFrom = chest;
        primedFrom.y += 5;
        GridPoint scratch;
        if (c.primed) GridPoint::PointToward(primedFrom, eye, 2, scratch);
        GridPoint aim;
        EXPECT_EQ(TraceToCharacter(from, to, aim, {}, nullptr), c.clear);
        const GridPoint source = c.entryAtAim ? aim : c.primed ? primedFrom : chest;
        const gridpoint_detail::TowardCache& e = gridpoint_detail::towardCache;
        EXPECT_EQ(e.fromX, source.x);
        EXPECT_EQ(e.fromY, source.y);
        EXPECT_EQ(e.fromZ, source.z);
        EXPECT_EQ(e.toX, eye.x);
        EXPECT_EQ(e.toY, eye.y);
        EXPECT_EQ(e.toZ, eye.z);
        EXPECT_EQ(e.dx, int64_t(eye.x) - source.x);
        EXPECT_EQ(e.dy, int64_t(eye.y) - source.y);
        EXPECT_EQ(e.dz, int64_t(eye.z) - source.z);
        EXPECT_EQ(e.length, std::sqrt(double(e.dx * e.dx + e.dy * e.dy + e.dz * e.dz)));
        world.boxes.resize(boxes);
    }
}

// A line of fire works out each end only when its line's turn comes, a sight line all of them before
// the first trace: with the straight lines clear, the two agree on the answer, the aim, the lines
// traced and PointToward's entry; with them blocked, on the straight lines traced before the leans.
TEST_F(LineOfFireTest, ALineOfFireAnswersAsTheSightLineOfTheSamePair) {
    auto [from, to, chest, eye] = LobbyLine();
    struct Case {
        const char* name;
        float top, z0, z1; // a wall before the target (0: none), world units
        bool crouch, primed;
    } cases[] = {
        {"open", 0, 0, 0, false, false},
        {"open, primed", 0, 0, 0, false, true},
        {"low wall: the head", 53.0f, 20.0f, 52.0f, false, false},
        {"narrow post: a side", 100.0f, 35.5f, 37.0f, true, false},
        {"narrow post, standing, primed", 100.0f, 35.5f, 37.0f, false, true},
        {"blocked", 200.0f, 10.0f, 60.0f, false, false},
        {"blocked, crouching", 200.0f, 10.0f, 60.0f, true, true},
    };
    world.recordFlags = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxes = world.boxes.size();
        if (c.top > 0) Pillar(86.0f, c.z0, 88.0f, c.z1, c.top);
        to.crouch = c.crouch;
        // Copies: a structured binding cannot be captured by every compiler the tree builds with.
        const auto prime = [&c, chest = chest, eye = eye] {
            ResetPointTowardCache();
            GridPoint primedFrom = chest, scratch;
            primedFrom.y += 5;
            if (c.primed) GridPoint::PointToward(primedFrom, eye, 2, scratch);
        };
        prime();
        world.traceLines.clear();
        GridPoint sightAim;
        const bool sight = TraceToCharacter(from, to, sightAim, {}, nullptr);
        const auto sightLines = world.traceLines;
        const gridpoint_detail::TowardCache sightEntry = gridpoint_detail::towardCache;
        prime();
        world.traceLines.clear();
        GridPoint aim;
        int8_t side = 0;
        const bool fire = TraceToCharacterLean(from, to, aim, {}, nullptr, side);
        ASSERT_GE(world.traceLines.size(), sightLines.size());
        for (size_t i = 0; i < sightLines.size(); ++i) {
            const auto& [s0, e0] = sightLines[i];
            const auto& [s1, e1] = world.traceLines[i];
            EXPECT_TRUE(s0.x == s1.x && s0.y == s1.y && s0.z == s1.z && e0.x == e1.x && e0.y == e1.y && e0.z == e1.z)
                << "line " << i;
        }
        if (!sight) {
            // Only a lean can open the line then.
            EXPECT_EQ(fire, side != 0);
            world.boxes.resize(boxes);
            continue;
        }
        EXPECT_TRUE(fire);
        EXPECT_EQ(side, 0);
        EXPECT_EQ(world.traceLines.size(), sightLines.size());
        EXPECT_EQ(aim.x, sightAim.x);
        EXPECT_EQ(aim.y, sightAim.y);
        EXPECT_EQ(aim.z, sightAim.z);
        EXPECT_EQ(aim.distSq, sightAim.distSq);
        EXPECT_TRUE(gridpoint_detail::towardCache == sightEntry);
        world.boxes.resize(boxes);
    }
}

TEST_F(LineOfFireTest, TheShooterLeansWhenNoTargetLineIsClear) {
    LineEnd from{Floor(10, 24), 0, nullptr, false};
    LineEnd to{Floor(60, 24), 0, nullptr, false};
    // A wide wall just ahead of the shooter on its right (-z) and in front of it.
    Pillar(20.0f, 20.0f, 22.0f, 40.0f);
    GridPoint aim;
    int8_t side = 7;
    ASSERT_TRUE(TraceToCharacterLean(from, to, aim, {}, nullptr, side));
    EXPECT_EQ(side, -1);
    Pillar(20.0f, 40.0f, 22.0f, 52.0f);
    EXPECT_FALSE(TraceToCharacterLean(from, to, aim, {}, nullptr, side));
    EXPECT_EQ(side, 0);
}

} // namespace
