#pragma once
// The navigation database of the running game: the AI cells of the scene,
// the waypoint and threat node records, and the basic questions of where a
// point lies.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/nav/CubeCell.h"
#include "ai/nav/WaypointNodeRecord.h"
#include "game/entity/CubeCellMapService.h"

class NavRoom;

inline constexpr int kMaxAICells = 100;
inline constexpr uint32_t kCellMapTrailer = 0x3925348Fu;

class CubeCellMap : public CubeCellMapService {
public:
    CubeCellMap();
    ~CubeCellMap() override;
    CubeCellMap(const CubeCellMap&) = delete;
    CubeCellMap& operator=(const CubeCellMap&) = delete;

    // Everything for the current scene; true when the AI can run.
    bool Load(bool allowBuild);
    void Free();
    // 65535 gives cell 0; an index past the count gives one shared empty cell.
    CubeCell& GetCubeCell(uint16_t index) {
        if (index == 65535 && cellCount > 0) return cells[0];
        if (index >= cellCount) return EmptyCell();
        return cells[index];
    }
    const CubeCell& GetCubeCell(uint16_t index) const { return const_cast<CubeCellMap*>(this)->GetCubeCell(index); }
    int32_t CellCount() override { return cellCount; }

    uint16_t FindCellForPoint(float x, float y, float z) const;
    uint16_t FindCellByEntity(const NavRoom* room) const;
    uint16_t FindCellByName(const char* name) override;
    void LocatePoint(const GridPoint& g, uint16_t& cell, int32_t& cube) const;

    // The games' and the placement's view of the database.
    bool Load(int32_t flags) override { return Load(flags != 0); }
    // The number of cubes a character may stand on.
    int32_t CellSize(uint16_t cell) override { return GetCubeCell(cell).usableCubeCount; }
    void LocatePoint(const GridPoint& g, uint16_t& cell, uint32_t& cube) override;
    // The start-place choice: the two team start cells, kept.
    void PickBaseCells(uint16_t& outCellA, uint16_t& outCellB) override { PickTeamStartCells(outCellA, outCellB); }
    void PickTeamStartCells(uint16_t& first, uint16_t& second);
    // A cell drawn by size (over 15 usable cubes, outdoors four times), away from the excluded one and its
    // neighbours (-1: none); 0 when none qualifies, 65535 without cells.
    uint16_t PickWeightedCell(int32_t excluded);
    // The first start cell for slots 0-4, the second for 5-9, 65535 from 10 on.
    uint16_t GetTeamStartCell(int32_t slot) const;
    // Names of the large cells, not named and (with the flag) not next to a named one; a pass that
    // avoided neighbours and found nothing runs again without.
    void ListStartCells(const std::vector<std::string>& names, std::vector<std::string>& out, bool avoidNeighbours);
    uint16_t GetBaseCell(int32_t team) override { return team == 0 || team == 1 ? teamStartCells[team] : 65535; }
    void SetBaseCell(int32_t team, uint16_t cell) override {
        if (team == 0 || team == 1) teamStartCells[team] = cell;
    }
    void PickSpawnCell(int32_t side, int32_t mode, const SpawnUsage& usage, GridPoint& outPoint, float& outYaw,
                       uint16_t& inOutCell, uint32_t& outCube, int32_t* retries) override;
    void PickSpawnPoint(uint16_t cell, int32_t mode, const SpawnUsage& usage, GridPoint& outPoint, float& outYaw,
                        uint32_t& outCube) override;
    bool ResolveDestination(const GridPoint& from, GridPoint& to);
    bool AreCellsConnected(uint16_t a, uint16_t b, bool* same = nullptr) const;
    bool AreCellsConnectedAt(const GridPoint& p, const GridPoint& q, bool* same = nullptr) const;
    bool IsNearPassageNode(const GridPoint& g) const;
    bool IsNearEscapeNode(const GridPoint& g) const;
    bool FindNodeNear(const GridPoint& g, int32_t radius, bool& cover, bool& passage, bool& escape) const;
    bool IsNearThreatNode(const GridPoint& g, int32_t radius) const;
    void ResetAllCleared(uint8_t side);

    // Passages and side points over the whole database; side 1 the officers' camp.
    // Every passage of g's cell into the list (done nearby points marked), out the nearest.
    bool FindNearestDoorPoint(bool includeClosed, SidePointList& list, const GridPoint& g, GridPoint& out,
                              uint8_t side);
    // On the cell of the point; an unset point or one in no cell: nothing, done, done.
    void MarkSidePointsSeen(const GridPoint& g, const DirStep& facing, uint8_t side);
    bool IsSidePointDone(const GridPoint& g, uint8_t side);
    bool AreSidePointsDone(const GridPoint& g, uint8_t side);
    // A cleared cell next to an uncleared one, nearest the target; -1 when none.
    int32_t FindFrontierCell(int32_t target, uint8_t side);
    // A waypoint node's point of a random cell away from the points to avoid; unset when none.
    GridPoint PickRandomDoorPoint(PathPointArray& avoid);
    // The best of the eight points D around c, ranked by the distance from r (and cover from the threat).
    bool FindStandPoint(const GridPoint& r, const GridPoint& c, GridPoint& out, int32_t D, bool requireCleared,
                        bool lineSwitch, bool useCover, const GridPoint& threat);
    // A random cell weighted toward escape nodes and cleared rooms, never the current
    // point's, the threat's or the leader's cell: its escape node, else a random node.
    bool PickEscapePoint(const GridPoint& current, const GridPoint& threat, uint16_t leaderCell, GridPoint& out,
                         uint8_t side);
    // The cell of a grid point, 65535 when it is unset or in none.
    uint16_t CellOfGridPoint(const GridPoint& g) const;

    void LoadWaypointNodes();
    void LoadThreatNodes();
    // Reads the ".ccm" file or, when allowed and missing, builds and writes it.
    bool LoadOrBuildCellMap(const char* mapName, bool allowBuild);
    // The build's progress line; false when the user cancels.
    bool ShowBuildProgress(const NavRoom* room, int cellIndex, const char* activity);
    void DumpAll(int mode) const;
    // The node overlay lines of the cell holding the viewer's grid position.
    void ShowNodePaths(const GridPoint& viewer) const;

    // The file name the cubes are written to for a map.
    static std::string OutputPath(const char* mapName);

    std::unique_ptr<CubeCell[]> cells;
    int16_t cellCount = 0;
    uint8_t builtThisRun = 0;
    std::unique_ptr<WaypointNodeRecord[]> waypointNodes;
    int16_t waypointCount = 0;
    std::unique_ptr<ThreatNodeRecord[]> threatNodes;
    int16_t threatCount = 0;
    // Tick after which searches stop; compared so that it survives the clock's wrap.
    uint32_t searchDeadline = 0;
    uint16_t teamStartCells[2] = {65535, 65535};

private:
    // The shared answer for an index past the cells.
    static CubeCell& EmptyCell();
};

// The one database of the running game, null when none.
extern CubeCellMap* gCubeCellMap;
// The cell of a grid point in the loaded map; 65535 without a map, for an unset point or one in no cell.
inline uint16_t CellOfPoint(const GridPoint& g) { return gCubeCellMap ? gCubeCellMap->CellOfGridPoint(g) : 65535; }

// The games' maker: a new database, which becomes the running game's.
CubeCellMapService* MakeNavigationDatabase();
// Installs that maker for the games (MakeCubeCellMap, FreeCubeCellMap).
void InstallNavigationDatabaseMaker();

// The tick has reached the deadline, across the clock's wrap.
bool DeadlinePassed(uint32_t now, uint32_t deadline);

// Forgets the last point ResolveDestination reported (tests start clean).
void ResetResolveDestinationReport();

// Reachability of one stand point from another inside a cell, as the
// builder's validation asks it. The cube search installs its own; until then
// a walk over the step masks answers.
using CubeReachSearch =
    std::function<bool(const CubeCell& cell, const GridPoint& from, const GridPoint& to)>;
void SetCubeReachSearch(CubeReachSearch search);

// Debug lines of the node overlay: point, colour word.
struct NavDebugLine {
    GVector point;
    uint32_t colour;
};
using NavDebugLineSink = std::function<void(const NavDebugLine* points, int count, bool connected)>;
// Null: the engine's debug line list.
void SetNavDebugLineSink(NavDebugLineSink sink);

// One cube leg search of the path validation: from a stand point to a node's
// point inside the cell. The path requests install theirs; until then the
// builder's reachability answers.
using CubeLegSearch = std::function<bool(const CubeCell& cell, const GridPoint& from, const GridPoint& to)>;
void SetCubeLegSearch(CubeLegSearch search);

// Tries a path from every usable cube to every waypoint node of its cell;
// the failures go to the debug print. The search budget is lifted meanwhile.
void ValidateCubePaths(CubeCellMap& map);
