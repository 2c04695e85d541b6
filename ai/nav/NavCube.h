#pragma once
// One navigation cube: 24 by 36 by 24 grid units over a room, with nine stand
// points 8 apart, their floors, usability and the step masks between them.
// The first 72 bytes are the persistent record of the ".ccm" file.
#include <cstdint>
#include <string>

#include "ai/nav/Compass.h"
#include "ai/nav/GridPoint.h"

class CubeCell;

inline constexpr uint8_t kNoFloor = 255;
inline constexpr int kCubeRecordSize = 72;
// The usable-points pair every reader consults.
inline constexpr int kUsableSet = 2;

// Cover per level row and compass direction: a 3-bit value and a low-cover flag.
struct CoverRecord {
    uint32_t words[3] = {};
    // dir 0..7, level row 0..2; others read 0.
    int Get(const DirStep& s, bool& flag) const;
    void Set(const DirStep& s, int value, bool flag);
};

class NavCube {
public:
    uint8_t upMask[9] = {};
    uint8_t downMask[9] = {};
    uint8_t levelMask[9] = {};
    uint8_t floorHeight[9] = {};
    uint8_t settleHeight[9] = {};
    uint8_t crossMask[9] = {};
    uint8_t usable[6] = {}; // three {compass mask, centre flag} pairs
    CoverRecord cover;

    GridPoint centre;
    uint16_t cellIndex = 65535;
    int16_t ix = 0, iy = 0, iz = 0;
    uint32_t linearIndex = 0;
    uint8_t specialFloor = 0;

    // In the header: the walks ask these of every cube they pass.
    bool IsPointUsable(int p, int = kUsableSet) const {
        if (p == 9) {
            for (int i = 0; i <= 8; ++i)
                if (IsPointUsable(i)) return true;
            return false;
        }
        p = Idx(p);
        return HasUsableBit(p, kUsableSet) & (settleHeight[p] == floorHeight[p]) & (floorHeight[p] != kNoFloor);
    }
    bool HasUsableBit(int p, int set) const {
        if (set < 0 || set > 2) set = kUsableSet;
        if (p == 9) return usable[2 * set] != 0 || usable[2 * set + 1] != 0;
        p = Idx(p);
        return p == 8 ? usable[2 * set + 1] != 0 : ((usable[2 * set] >> p) & 1) != 0;
    }
    void SetPointUsable(int p, bool on);
    void GetStandPoint(int p, GridPoint& out) const {
        out = centre;
        out.x = centre.x + 8 * DirDx(Idx(p));
        out.z = centre.z + 8 * DirDz(Idx(p));
        out.y = StandHeight(p);
    }
    // The y of stand point p: the centre's, raised by the point's floor when it has one.
    int32_t StandHeight(int p) const {
        p = Idx(p);
        return floorHeight[p] != kNoFloor ? centre.y + floorHeight[p] : centre.y;
    }
    int GetExtraHeight(int p) const;
    bool HasAnyFloor(int p) const;
    void NearestPoint(GridPoint& g, int8_t& out) const;
    bool ContainsPoint(const GridPoint& g, int p) const;
    bool CanStepUp(int p, int e) const;
    bool CanStepDown(int p, int e) const;
    bool CanCross(int s, int e) const;
    bool CanCrossFrom(int s, int e, int a) const;
    double CornerCoverValue(const DirStep& a, const DirStep& b, bool& flag) const;
    double CoverValue(const DirStep& a, const DirStep& b, bool& flag) const;
    double CoverToward(const GridPoint& target) const;
    bool CanLeave(int e, int set = kUsableSet) const;
    // The centre when usable, else the first usable compass point; false when none.
    // PickStandPoint's answer without the point.
    bool HasStandPoint() const {
        if (IsPointUsable(8)) return true;
        for (int p = 0; p < 8; ++p)
            if (IsPointUsable(p)) return true;
        return false;
    }
    bool PickStandPoint(GridPoint& out) const {
        if (IsPointUsable(8)) {
            GetStandPoint(8, out);
            return true;
        }
        for (int p = 0; p < 8; ++p)
            if (IsPointUsable(p)) {
                GetStandPoint(p, out);
                return true;
            }
        out.Clear();
        return false;
    }
    // Bit e of crossMask[s] for every side pair.
    void ComputeCrossMasks();

    void WriteRecord(uint8_t (&out)[kCubeRecordSize]) const;
    void ReadRecord(const uint8_t (&in)[kCubeRecordSize]);

    // The debug characters of point p; 9 stands for the whole cube.
    void DumpPoint(const CubeCell& cell, int p, std::string& out) const;
    void DumpCover(int p, std::string& out) const;

    // The walk of the crossing test, depth-capped.
    bool Walk(int a, int b, int e, bool up, bool down, int previous, int depth = 0) const;

private:
    static int Idx(int p) { return p >= 0 && p <= 8 ? p : 0; }
    bool AnyUp(int e) const;
    bool AnyDown(int e) const;
};

// The point reached inside one cube by a same-level step, or -1 when it leaves the cube.
int StepInsideCube(int p, int dir);
