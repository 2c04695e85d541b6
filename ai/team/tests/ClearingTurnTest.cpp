// A clearing turn of four officers in a pillared hall, pinned whole: the point
// each takes from the team, where it stands, where it looks, and which of the
// room's points it ticks off, over two turns (the second from where the first
// sent them) and each side a member may favour.
#include <cstdio>
#include <memory>
#include <string>

#include "ClearingHall.h"
#include "NavTestSupport.h"

namespace {

// Twelve points in a hall of four pillars, the team at its west wall.
const ClearingHallLayout kHall{539, 2, 12, 4, {60, 20, 90}, 140, 160, {270, 20, 270}, {20, 20, 270}, {20, 20, 250}};

class ClearingTurnTest : public NavMapTest {
protected:
    void SetUp() override {
        NavMapTest::SetUp();
        BuildClearingHall(world, kHall);
        gCubeCellMap = &map;
        ASSERT_TRUE(map.Load(true));
        ASSERT_EQ(map.cellCount, 1);
    }

    // A fresh team of four at the hall's entry, with the hall's points to clear.
    void Seat(const uint8_t (&sideMasks)[4]) {
        team = std::make_unique<OfficerTeam>(kTeamElement);
        officers = std::make_unique<AIOfficer[]>(4);
        SeatClearingTeam(map, *team, officers.get(), kHall);
        for (int i = 0; i < 4; ++i) officers[i].clearSideMask = sideMasks[i];
    }

    // One turn of the four, as a line of text per officer and the room's ticks.
    std::string Turn(uint8_t limit) {
        std::string out;
        char line[200];
        SidePointList& points = map.GetCubeCell(0).SidePoints(0);
        for (int i = 0; i < 4; ++i) {
            AIOfficer& o = officers[i];
            GridPoint roomPoint;
            PathPoint clearing;
            if (!team->ChooseClearPoint(o.position, roomPoint, &o, clearing)) {
                out += "none;";
                continue;
            }
            o.clearPoint = clearing;
            o.commandState = CmdState::Clear;
            int8_t side = 0;
            o.ChooseClearStandPoint(clearing, limit, side);
            GridPoint look;
            o.ChooseClearLookPoint(o.position, o.holdPoint, clearing.point, look);
            DirStep facing;
            DirStep::FromPoints(facing.dir, o.holdPoint, clearing.point);
            GridPoint at = o.holdPoint;
            points.MarkSeen(at, facing, GridPoint{});
            std::snprintf(line, sizeof line, "c%d,%d,%d r%d s%g h%d,%d,%d side%d l%d,%d,%d;", clearing.point.x,
                          clearing.point.y, clearing.point.z, clearing.rank, clearing.score, o.holdPoint.x,
                          o.holdPoint.y, o.holdPoint.z, side, look.x, look.y, look.z);
            out += line;
        }
        out += " seen:";
        for (int i = 0; i < points.points.Count(); ++i)
            out += points.points.At(i).visited ? '1' : '0';
        return out;
    }

    std::unique_ptr<OfficerTeam> team;
    std::unique_ptr<AIOfficer[]> officers;
};

TEST_F(ClearingTurnTest, TheTurnsStayAsTheyWere) {
    struct Case {
        const char* name;
        uint8_t sideMasks[4];
        uint8_t limit;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"every side, limited",
         {31, 31, 31, 31},
         1,
         "c40,13,167 r27 s4 h36,18,180 side-1 l-1388,13,1595;"
         "c40,13,167 r23 s4 h23,13,183 side0 l40,13,167;"
         "c40,13,167 r33 s4 h36,18,180 side-1 l-1960,13,167;"
         "c40,13,167 r50 s4 h36,18,204 side1 l-1388,13,1595;"
         " seen:010000000000",
         "c40,13,167 r13 s4 h36,18,180 side0 l40,13,167;"
         "c40,13,167 r23 s4 h23,13,183 side0 l40,13,167;"
         "c40,13,167 r13 s4 h36,18,180 side0 l40,13,167;"
         "c40,13,167 r37 s4 h60,18,180 side-1 l1468,13,1595;"
         " seen:010000000000"},
        {"right and left favoured",
         {3, 12, 3, 12},
         1,
         "c40,13,167 r27 s4 h36,18,156 side1 l-1388,13,-1261;"
         "c40,13,60 r124 s3 h12,18,156 side-1 l2040,13,60;"
         "c133,13,273 r123 s3 h60,18,204 side1 l133,13,-1727;"
         "c133,13,273 r106 s3 h60,18,228 side0 l-1295,13,1701;"
         " seen:011001000000",
         "c40,13,60 r96 s3 h12,18,132 side1 l-1388,13,1488;"
         "c40,13,60 r100 s3 h12,18,132 side-1 l2040,13,60;"
         "c133,13,273 r100 s3 h84,18,204 side1 l133,13,-1727;"
         "c133,13,273 r85 s3 h60,18,276 side-2 l-1867,13,273;"
         " seen:011001000000"},
        {"no side, cover distance",
         {0, 0, 0, 0},
         0,
         "c40,13,167 r27 s4 h36,18,180 side-1 l-1388,13,1595;"
         "c40,13,167 r23 s4 h36,18,180 side-1 l40,13,2167;"
         "c40,13,167 r33 s4 h12,18,180 side1 l-1388,13,1595;"
         "c133,13,273 r106 s3 h60,18,204 side2 l-1295,13,-1155;"
         " seen:011001000000",
         "c40,13,60 r120 s3 h36,18,156 side0 l40,13,-1940;"
         "c40,13,60 r120 s3 h36,18,156 side0 l40,13,-1940;"
         "c40,13,60 r123 s3 h12,18,156 side-1 l40,13,-1940;"
         "c133,13,273 r100 s3 h60,18,204 side0 l133,13,273;"
         " seen:011001000000"},
    };
    for (const Case& c : cases) {
        Seat(c.sideMasks);
        const std::string first = Turn(c.limit);
        for (int i = 0; i < 4; ++i)
            officers[i].position = officers[i].holdPoint; // they walked there
        const std::string second = Turn(c.limit);
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(second, c.second) << c.name;
    }
}

} // namespace
