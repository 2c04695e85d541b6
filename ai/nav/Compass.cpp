#include "ai/nav/Compass.h"

#include <cmath>

#include "ai/nav/GridPoint.h"

namespace {

constexpr const int8_t* kDx = kCompassDx;
constexpr const int8_t* kDz = kCompassDz;

constexpr int8_t kStandPointTable[9][9] = {
    {8, 2, 3, 4, 4, 4, 5, 6, 4}, {6, 8, 4, 4, 4, 5, 6, 6, 5}, {7, 0, 8, 4, 5, 6, 6, 6, 6},
    {0, 0, 0, 8, 6, 6, 6, 7, 7}, {0, 0, 1, 2, 8, 6, 7, 0, 0}, {0, 1, 2, 2, 2, 8, 0, 0, 1},
    {1, 2, 2, 2, 3, 4, 8, 0, 2}, {2, 2, 2, 3, 4, 4, 4, 8, 3}, {0, 1, 2, 3, 4, 5, 6, 7, 8},
};

constexpr double kPiD = 3.14159265358979323846;

int8_t Wrap8(int v) { return static_cast<int8_t>(((v % 8) + 8) % 8); }

// The cosines of k sixteenths of a half turn, k = 0..16.
struct Sixteenths {
    double cosine[17];
    Sixteenths() {
        for (int k = 0; k <= 16; ++k)
            cosine[k] = std::cos(k * kPiD / 16);
    }
};

const Sixteenths& TheSixteenths() {
    static const Sixteenths table;
    return table;
}

} // namespace


int8_t StandPointDirection(int a, int b) {
    if (a < 0 || a > 8) a = 0;
    if (b < 0 || b > 8) b = 0;
    return kStandPointTable[a][b];
}

void DirStep::BetweenStandPoints(int8_t& out, int a, int b) { out = StandPointDirection(a, b); }

namespace {

// The direction of a band within 22.5 degrees of the x axis (first index) or else of the z axis
// (second), or else of a diagonal, by the signs of dx and dz (dx >= 0, dz >= 0).
constexpr int8_t kSectorDirection[2][2][2][2] = {
    {{{5, 7}, {3, 1}}, {{4, 0}, {4, 0}}},
    {{{6, 6}, {2, 2}}, {{6, 6}, {2, 2}}},
};

// dx over the horizontal length, within -1..1: the cosine of the angle from the x axis.
inline double DirectionRatio(double dx, int32_t len) {
    double ratio = dx / len;
    if (ratio > 1.0) ratio = 1.0;
    if (ratio < -1.0) ratio = -1.0;
    return ratio;
}

// The angle t = acos(ratio) falls as the ratio rises, so each test of t
// against a sixteenth of a turn is the opposite test of the ratio against
// that angle's cosine; no arc cosine is needed.
inline bool AngleAbove(const Sixteenths& c, double ratio, int k) { return ratio < c.cosine[k]; } // t > k pi / 16
inline bool AngleBelow(const Sixteenths& c, double ratio, int k) { return ratio > c.cosine[k]; } // t < k pi / 16

// Picked from a table rather than by branches: the direction between two
// characters changes from one question to the next.
inline int8_t SectorDirection(const Sixteenths& c, double ratio, double dx, double dz) {
    const int horizontal = int(!AngleAbove(c, ratio, 2)) | int(AngleAbove(c, ratio, 14));
    const int vertical = int(AngleAbove(c, ratio, 6)) & int(AngleBelow(c, ratio, 10));
    return kSectorDirection[horizontal][vertical][dx >= 0][dz >= 0];
}

// The direction from a to b (apart, with b's horizontal length from a given), and whether it lies
// high or low within its eighth.
void DirectionOver(int8_t& out, const GridPoint& a, const GridPoint& b, int32_t len, bool* high, bool* low) {
    const bool flags = high && low;
    double dx = double(b.x) - a.x;
    double dz = double(b.z) - a.z;
    const double ratio = DirectionRatio(dx, len);
    const Sixteenths& c = TheSixteenths();
    auto above = [&](int k) { return AngleAbove(c, ratio, k); };
    auto below = [&](int k) { return AngleBelow(c, ratio, k); };
    out = SectorDirection(c, ratio, dx, dz);
    if (!flags) return;
    // The band (0 around +x, then every quarter turn, 4 around -x) by counting the bounds the angle
    // passed, then each flag's bound from a table: the bands change from one pair to the next. A band
    // without a flag asks a bound no ratio in -1..1 passes (the cosines of 0 and a half turn).
    const int band = int(above(2)) + int(above(6)) + int(!below(10)) + int(above(14));
    static constexpr int8_t kLowBound[5] = {0, 3, 7, 11, 15};
    static constexpr int8_t kHighBound[5] = {1, 5, 9, 13, 16};
    *low = below(kLowBound[band]);
    *high = above(kHighBound[band]);
}

// The level of the step from a to b, over b's horizontal length from a.
int8_t LevelOver(const GridPoint& a, const GridPoint& b, int32_t len) {
    if (len != 0 && len >= 2 * kGrid18) {
        double r = (double(b.y) - a.y) / len;
        if (r > 0.4) return kLevelUp;
        if (r < -0.4) return kLevelDown;
    }
    return kLevelSame;
}

int32_t HorizontalLength(const GridPoint& a, const GridPoint& b) {
    return IsGridPointSet(b) ? TruncatedRoot(HorizontalDistanceSq(a, b)) : 0;
}

} // namespace

void DirStep::FromPoints(int8_t& out, const GridPoint& a, const GridPoint& b, bool* high, bool* low) {
    if (!(high && low)) {
        out = Toward(a, b);
        return;
    }
    *high = *low = false;
    if ((a.x == b.x && a.z == b.z) || !IsGridPointSet(b)) {
        out = kDirNone;
        return;
    }
    DirectionOver(out, a, b, TruncatedRoot(HorizontalDistanceSq(a, b)), high, low);
}

int8_t DirStep::Toward(const GridPoint& a, const GridPoint& b) {
    // Points one above the other (near or not) have no horizontal length, and an unset b none either;
    // any other pair is at least one unit apart.
    if ((a.x == b.x && a.z == b.z) || !IsGridPointSet(b)) return kDirNone;
    const int32_t len = TruncatedRoot(HorizontalDistanceSq(a, b));
    const double dx = double(b.x) - a.x, dz = double(b.z) - a.z;
    return SectorDirection(TheSixteenths(), DirectionRatio(dx, len), dx, dz);
}

void DirStep::Between(DirStep& primary, const GridPoint& a, const GridPoint& b, DirStep& secondary) {
    // The direction and the level share the nearness test and the horizontal length.
    bool high = false, low = false;
    primary.dir = kDirNone;
    primary.level = kLevelSame;
    if (!GridPointsNear(a, b)) {
        const int32_t len = HorizontalLength(a, b);
        if (len != 0) DirectionOver(primary.dir, a, b, len, &high, &low);
        primary.level = LevelOver(a, b, len);
    }
    secondary = primary;
    if (high) RotateDirCCW(secondary.dir, 1);
    else if (low) RotateDirCW(secondary.dir, 1);
}

void ClearDirArray(uint8_t (&array)[9]) {
    for (uint8_t& v : array) v = 0;
}

void RotateDirCW(int8_t& dir, int n) {
    if (dir >= 0 && dir < 8) dir = Wrap8(dir + n % 8);
}

void RotateDirCCW(int8_t& dir, int n) {
    if (dir >= 0 && dir < 8) dir = Wrap8(dir - n % 8);
}

int8_t RotatedDirCCW(int8_t dir, int n) {
    RotateDirCCW(dir, n);
    return dir;
}

int8_t RotatedDirCW(int8_t dir, int n) {
    RotateDirCW(dir, n);
    return dir;
}

int8_t OppositeDir(int8_t dir) { return dir >= 0 && dir < 8 ? Wrap8(dir + 4) : dir; }

bool IsDirCWOf(int8_t d, int8_t o, bool equalResult) {
    if (o < 0 || o >= 8) return d == 8;
    if (d < 0 || d >= 8) return false;
    if (d == o || d == OppositeDir(o)) return equalResult;
    int diff = Wrap8(d - o);
    return diff >= 1 && diff <= 3;
}

bool IsDirCCWOf(int8_t d, int8_t o, bool equalResult) {
    if (o < 0 || o >= 8) return d == 8;
    if (d < 0 || d >= 8) return false;
    if (d == o || d == OppositeDir(o)) return equalResult;
    int diff = Wrap8(o - d);
    return diff >= 1 && diff <= 3;
}

bool DirsWithinOne(int8_t a, int8_t b) {
    if (b < 0 || b >= 8) return a == 8;
    return a == b || a == Wrap8(b + 1) || a == Wrap8(b - 1);
}

void DirToOffsets(int dir, int16_t& dx, int16_t& dz) {
    if (dir < 0 || dir > 8) return;
    dx = static_cast<int16_t>(kDx[dir]);
    dz = static_cast<int16_t>(kDz[dir]);
}


void DirFromAngle(int8_t& dir, float angle) {
    if (angle < 0) angle += 6.2831855f;
    const float p = static_cast<float>(kPiD);
    for (int k = 0; k < 8; ++k)
        if (angle <= (2 * k + 1) * p / 8) {
            dir = static_cast<int8_t>(k);
            return;
        }
    dir = 0;
}

void DirToAngle(int dir, float& out) {
    out = dir >= 0 && dir < 8 ? static_cast<float>(dir * kPiD / 4) : 0.0f;
}

bool RaiseLevel(int8_t& level, int n) {
    if ((level == 0 && n == 1) || (level == 1 && n == 1)) {
        ++level;
        return true;
    }
    if (level == 0 && n == 2) {
        level = 2;
        return true;
    }
    level = 2;
    return false;
}

void LevelFromPoints(int8_t& out, const GridPoint& a, const GridPoint& b) {
    out = GridPointsNear(a, b) ? int8_t(kLevelSame) : LevelOver(a, b, HorizontalLength(a, b));
}

void LevelToDelta(int level, int16_t& out) {
    if (level == 0) out = -1;
    else if (level == 1) out = 0;
    else if (level == 2) out = 1;
}

void LevelFromPitch(int8_t& out, float pitch) {
    const float half = static_cast<float>(kPiD / 2);
    out = pitch > half ? 0 : pitch < -half ? 2 : 1;
}
