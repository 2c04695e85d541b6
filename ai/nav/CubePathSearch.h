#pragma once
// The bounded best-first search over the cube lattice of one cell, which
// yields between calls, and the refinement of the path it finds.
#include <cstdint>
#include <memory>

#include "ai/nav/PathNodeList.h"
#include "ai/nav/PathPoint.h"

class CubeCell;

// The winners of one look around a path's tip.
struct NeighbourChoice {
    GridPoint bestPoint, secondPoint;
    int8_t bestDir = 8, secondDir = 8;
    int32_t bestScore = -1, secondScore = -1;
    int32_t bestCube = -1, secondCube = -1;
    // Re-entry bound for a dead end; 65535 none.
    int32_t bound = 65535;
};

class CubePathSearch {
public:
    explicit CubePathSearch(CubeCell* owner = nullptr) : cell(owner) {}
    ~CubePathSearch() = default;
    CubePathSearch(const CubePathSearch&) = delete;
    CubePathSearch& operator=(const CubePathSearch&) = delete;

    // Continues a search begun by SearchCubePath: 1 found, 0 call again, -1 none.
    int8_t Run(CubeCell* cell, const GridPoint& start, const GridPoint& goal, const GridPoint& cover1,
               const GridPoint& cover2, const PathPointArray* avoid, uint8_t viaMode, bool validation);
    // False when no neighbour of the tip can be entered (choice.bound then holds the dead end's bound).
    bool EvaluateNeighbours(const uint16_t* marks, int32_t nodeCost, const GridPoint& tip, const GridPoint& goal,
                            int8_t incoming, const GridPoint& cover1, const GridPoint& cover2,
                            NeighbourChoice& choice) const;
    bool TryAccept(int slot, GridPoint& tip, const GridPoint& goal);
    bool MarkAvoidCubes(uint16_t* marks, const PathPointArray* avoid) const;

    // Refinement of `result`.
    bool ExpandPath(bool quiet);
    void SmoothPath(uint8_t viaMode, const GridPoint& cover1, const GridPoint& cover2);

    // The step-cost sum of the path found.
    int32_t ResultCost() const { return result.tail ? result.tail->cost : 0; }

    PathNodeList result;
    CubeCell* cell = nullptr;
    std::unique_ptr<uint16_t[]> costs;
    PathListSet open;
    int16_t bestSlot = 0;
    uint8_t found = 0;
    uint8_t pruned = 0;
    uint16_t bestCost = 65535;
    uint16_t iterations = 0;
    uint8_t avoidBlocked = 0;

private:
    friend int8_t SearchCubePath(CubePathSearch&, CubeCell*, const GridPoint&, const GridPoint&, const GridPoint&,
                                 const GridPoint&, const PathPointArray*, uint8_t, bool, bool);
    // One step of the partial path in a slot; bestF is the pass's best value.
    void ExpandTip(int slot, const GridPoint& goal, const GridPoint& cover1, const GridPoint& cover2, int32_t& bestF);
    int8_t Finish(const GridPoint& goal, const GridPoint& cover1, const GridPoint& cover2, uint8_t viaMode,
                  bool validation);
    int FirstSlot() const;

    int32_t markCount = 0;
};

// Begins a search from start to goal in a cell: 1 found (in search.result), 0 not finished, -1 no path.
int8_t SearchCubePath(CubePathSearch& search, CubeCell* cell, const GridPoint& start, const GridPoint& goal,
                      const GridPoint& cover1, const GridPoint& cover2, const PathPointArray* avoid, uint8_t viaMode,
                      bool validation, bool useDeadline);

// The trade between length and exposure of a via mode; 0 for an unknown mode.
int32_t CombinePathCost(uint8_t viaMode, int32_t length, int32_t exposure);
