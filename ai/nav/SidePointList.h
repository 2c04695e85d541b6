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
    // What is kept of the points, for a pass over all of them with one map: Keep checks the map, the
    // world and every point against what was kept once, and the pass then reads it without those
    // checks while the list stays as it is. Every member choosing a clearing point asks the cell of
    // every point.
    class Kept {
    public:
        // The map's CellOfGridPoint of point i (below the count), as it was kept.
        uint16_t CellOf(int i) const {
            const KeptPoint& k = list_.kept[static_cast<size_t>(i)];
            return k.known ? k.cell : list_.LookUpCell(i);
        }
        // No two points of the list lie in the same place (PathPointArray's test: x and z equal, y
        // less than 18 apart), so an array of them refuses none of them for another.
        bool PlacesDistinct() const { return list_.placesDistinct; }

    private:
        friend struct SidePointList;
        explicit Kept(const SidePointList& list) : list_(list) {}
        const SidePointList& list_;
    };
    Kept Keep(const CubeCellMap& map) const;

private:
    struct KeptPoint {
        int32_t x = 0, y = 0, z = 0;
        uint16_t cell = 0xFFFF;
        bool known = false; // cell is keptMap's answer for x, y, z in keptWorld
    };
    uint16_t LookUpCell(int i) const;
    mutable std::vector<KeptPoint> kept;
    mutable const CubeCellMap* keptMap = nullptr;
    mutable const NavWorld* keptWorld = nullptr;
    // The first keptCount points are the kept ones, and placesDistinct holds for them.
    mutable int keptCount = -1;
    mutable bool placesDistinct = false;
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
