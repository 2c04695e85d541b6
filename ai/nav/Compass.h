#pragma once
// The eight compass directions of the grid (0 +z, 2 +x, 4 -z, 6 -x, odd the
// diagonals, clockwise increasing, 8 none) and the step record of a direction
// with a level change.
#include <array>
#include <cstddef>
#include <cstdint>

struct GridPoint;

inline constexpr int8_t kDirNone = 8;
// Step levels.
inline constexpr int8_t kLevelDown = 0;
inline constexpr int8_t kLevelSame = 1;
inline constexpr int8_t kLevelUp = 2;

struct DirStep {
    int8_t dir = kDirNone;
    int8_t level = kLevelSame;

    // Compass direction from a toward b; the flags (written only when both are given)
    // tell on which side of the direction's band b lies.
    static void FromPoints(int8_t& out, const GridPoint& a, const GridPoint& b, bool* high = nullptr,
                           bool* low = nullptr);
    // FromPoints without the flags, as the sight and fire lines ask it for every pair.
    static int8_t Toward(const GridPoint& a, const GridPoint& b);
    // The direction and level from a to b, and the second-best direction.
    static void Between(DirStep& primary, const GridPoint& a, const GridPoint& b, DirStep& secondary);
    // T[a][b] of the stand-point table.
    static void BetweenStandPoints(int8_t& out, int a, int b);
};

// The stand-point direction table: the direction from point a to point b of one cube.
int8_t StandPointDirection(int a, int b);

void ClearDirArray(uint8_t (&array)[9]);
void RotateDirCW(int8_t& dir, int n);
void RotateDirCCW(int8_t& dir, int n);
int8_t RotatedDirCCW(int8_t dir, int n);
int8_t RotatedDirCW(int8_t dir, int n);
int8_t OppositeDir(int8_t dir);
// d is o + 1..3 clockwise; equal or opposite answers the flag; o of 8 only for d 8.
bool IsDirCWOf(int8_t d, int8_t o, bool equalResult);
bool IsDirCCWOf(int8_t d, int8_t o, bool equalResult);
bool DirsWithinOne(int8_t a, int8_t b);
// Other values leave the outputs unchanged.
void DirToOffsets(int dir, int16_t& dx, int16_t& dz);
void DirFromAngle(int8_t& dir, float angle);
void DirToAngle(int dir, float& out);
// True when the level rose without clamping.
bool RaiseLevel(int8_t& level, int n);
void LevelFromPoints(int8_t& out, const GridPoint& a, const GridPoint& b);
void LevelToDelta(int level, int16_t& out);
void LevelFromPitch(int8_t& out, float pitch);

// Offsets of the compass table without the output-keeping rule (0 for other values).
inline constexpr int8_t kCompassDx[9] = {0, 1, 1, 1, 0, -1, -1, -1, 0};
inline constexpr int8_t kCompassDz[9] = {1, 1, 0, -1, -1, -1, 0, 1, 0};
inline int DirDx(int dir) { return dir >= 0 && dir <= 8 ? kCompassDx[dir] : 0; }
inline int DirDz(int dir) { return dir >= 0 && dir <= 8 ? kCompassDz[dir] : 0; }

// The nine directions (8 none) cover every pair of offsets in -1..1 once;
// other offsets leave the direction unchanged. Inline: every neighbour step asks.
inline constexpr auto kDirByOffsets = [] {
    std::array<std::array<int8_t, 3>, 3> table{};
    for (int d = 0; d <= 8; ++d)
        table[std::size_t(kCompassDx[d] + 1)][std::size_t(kCompassDz[d] + 1)] = static_cast<int8_t>(d);
    return table;
}();
inline void DirFromOffsets(int8_t& dir, int dx, int dz) {
    if (dx < -1 || dx > 1 || dz < -1 || dz > 1) return;
    dir = kDirByOffsets[std::size_t(dx + 1)][std::size_t(dz + 1)];
}
