#pragma once
// The points of a room to be watched from one entry, sorted by threat, with
// the point the list is measured from.
#include <memory>
#include <vector>

#include "ai/nav/Compass.h"
#include "ai/nav/PathPoint.h"

// The fixed threat value that marking never touches.
inline constexpr double kFixedThreat = 6.8;

class CubeCellMap;
class NavWorld;

struct SidePointList {
    PathPointArray points{20};
    GridPoint reference;

    // Refused within 24 of the reference unless forced.
    bool Insert(const GridPoint& v, double value, bool force);
    void MarkSeen(GridPoint& v, const DirStep& facing, const GridPoint& excluded);
    void CopyFrom(const SidePointList& other);
    // The map's CellOfGridPoint of point i (set), kept beside it while the point, the map and the
    // world stay: every member choosing a clearing point asks it of every point.
    uint16_t CellOfPoint(int i, const CubeCellMap& map) const;

private:
    struct KeptCell {
        int32_t x = 0, y = 0, z = 0;
        const CubeCellMap* map = nullptr;
        const NavWorld* world = nullptr;
        uint16_t cell = 0xFFFF;
    };
    mutable std::vector<KeptCell> keptCells;
};

// Cover probe of a stand point along a step: 0..7.
int ComputeCoverValue(const GridPoint& p, const DirStep& s, int h);

// Every cover probe of one stand point, sharing the work of its lines.
class NavWorld;
class CoverProbe {
public:
    explicit CoverProbe(const GridPoint& p);
    ~CoverProbe();
    // ComputeCoverValue at h 1 into high and h 0 into low, in that order;
    // s.dir 0..7 and s.level 0..2.
    void Values(const DirStep& s, int& high, int& low) const;

private:
    struct Lines;
    std::unique_ptr<Lines> lines;
    NavWorld& world;
    int rise = 0;
};
