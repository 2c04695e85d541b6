/*
 * Answers how a walker can enter, cross and leave one cube of the lattice, and how much cover the
 * cube gives. A cube has nine points: 0 to 7 around the rim by direction, even ones on the sides
 * and odd ones at the corners, and 8 in the centre. Walk searches from point to point over the
 * step masks, CanCross runs it between two sides, and ComputeCrossMasks stores the answers that
 * CanCrossFrom later reads. The step masks and usable points must therefore be final before
 * ComputeCrossMasks runs, unless ReadRecord loads the stored masks.
 */
#include "ai/nav/NavCube.h"

#include <cstdio>
#include <cstring>

namespace {

// Walk keeps no record of visited points, so this limit is what guarantees that its recursion
// ends.
constexpr int kMaxWalkDepth = 16;

// The second modulo is needed because % keeps the sign: -1 becomes 7.
int Wrap(int v) { return ((v % 8) + 8) % 8; }
// Direction 8 has no bit, so asking for it gives false.
bool Bit(uint8_t mask, int e) { return e >= 0 && e < 8 && (mask >> e) & 1; }

} // namespace

// Each level has one word with four bits per direction: the value 0..7 in the low three and the
// flag in the top one. An invalid step reads as 0 with the flag cleared.
int CoverRecord::Get(const DirStep& s, bool& flag) const {
    flag = false;
    if (s.dir < 0 || s.dir > 7 || s.level < 0 || s.level > 2) return 0;
    uint32_t nibble = (words[s.level] >> (4 * s.dir)) & 0xF;
    flag = (nibble & 8) != 0;
    return static_cast<int>(nibble & 7);
}

// Direction 2 with value 5 and the flag stores 13 in bits 8..11. Values above 7 lose their high
// bits, and an invalid step changes nothing.
void CoverRecord::Set(const DirStep& s, int value, bool flag) {
    if (s.dir < 0 || s.dir > 7 || s.level < 0 || s.level > 2) return;
    uint32_t nibble = static_cast<uint32_t>((flag ? 8 : 0) + (value & 7));
    words[s.level] = (words[s.level] & ~(0xFu << (4 * s.dir))) | (nibble << (4 * s.dir));
}

namespace {

// The point a same-level step reaches inside the cube, -1 when it leaves it; built once.
struct InsideSteps {
    int8_t to[9][9];
    InsideSteps() {
        for (int p = 0; p <= 8; ++p)
            for (int d = 0; d <= 8; ++d) {
                // Points and directions share one set of offsets, so a step is a plain sum; a sum
                // beyond -1..1 on either axis has left the cube.
                int sx = DirDx(p) + DirDx(d), sz = DirDz(p) + DirDz(d);
                int8_t q = -1;
                if (sx >= -1 && sx <= 1 && sz >= -1 && sz <= 1) {
                    q = 8;
                    DirFromOffsets(q, sx, sz);
                }
                to[p][d] = q;
            }
    }
};
const InsideSteps kInside;

} // namespace

int StepInsideCube(int p, int dir) {
    if (p < 0 || p > 8 || dir < 0 || dir > 8) return -1;
    return kInside.to[p][dir];
}

// Writes the point into all three usable sets alike. Each set has two bytes: a bit mask for points
// 0..7, then 0 or 1 for the centre.
void NavCube::SetPointUsable(int p, bool on) {
    p = Idx(p);
    for (int k = 0; k < 3; ++k) {
        if (p == 8) usable[2 * k + 1] = on ? 1 : 0;
        else if (on) usable[2 * k] = static_cast<uint8_t>(usable[2 * k] | (1u << p));
        else usable[2 * k] = static_cast<uint8_t>(usable[2 * k] & ~(1u << p));
    }
}

int NavCube::GetExtraHeight(int p) const { return p >= 0 && p < 9 ? settleHeight[p] : 0; }

bool NavCube::HasAnyFloor(int p) const {
    // Here 9 stands for the whole cube: one point with a floor is enough.
    if (p == 9) {
        for (int i = 0; i <= 8; ++i)
            if (floorHeight[i] != kNoFloor) return true;
        return false;
    }
    return floorHeight[Idx(p)] != kNoFloor;
}

// Also refreshes g.distSq when both points are set; otherwise the distance already in g decides.
void NavCube::NearestPoint(GridPoint& g, int8_t& out) const {
    if (IsGridPointSet(g) && IsGridPointSet(centre)) g.distSq = HorizontalDistanceSq(centre, g);
    const uint32_t sq = g.distSq;
    // Within 4 of the centre both limits hold, so the direction is not needed.
    if (sq < 16) {
        out = 8;
        return;
    }
    int8_t d = kDirNone;
    DirStep::FromPoints(d, centre, g);
    // Corners lie further out than sides, so the centre reaches further toward them: at a squared
    // distance of 25 an odd direction still gives 8, an even one gives itself.
    if ((d & 1) && sq < 36) out = 8;
    else out = d;
}

bool NavCube::ContainsPoint(const GridPoint& g, int p) const {
    if (!IsGridPointSet(g) || !IsGridPointSet(centre)) return false;
    // The sums are made in 64 bits so that coordinates near the integer limits cannot wrap.
    int64_t cx = centre.x, cz = centre.z, half = 12;
    if (p >= 0 && p <= 8) {
        cx += 8 * DirDx(p);
        cz += 8 * DirDz(p);
        // Point squares do not touch: with the centre at x 100 its square spans 97..103 and the
        // next one 105..111, so 104 is in the cube (88..112) but at no point.
        half = 3;
    }
    return g.x >= cx - half && g.x <= cx + half && g.z >= cz - half && g.z <= cz + half &&
           g.y >= int64_t(centre.y) - 18 && g.y <= int64_t(centre.y) + 18;
}

bool NavCube::AnyUp(int e) const {
    uint8_t all = 0;
    for (int p = 0; p <= 8; ++p) all = static_cast<uint8_t>(all | upMask[p]);
    return Bit(all, e);
}

bool NavCube::AnyDown(int e) const {
    uint8_t all = 0;
    for (int p = 0; p <= 8; ++p) all = static_cast<uint8_t>(all | downMask[p]);
    return Bit(all, e);
}

bool NavCube::CanStepUp(int p, int e) const { return p == 9 ? AnyUp(e) : Bit(upMask[Idx(p)], e); }
bool NavCube::CanStepDown(int p, int e) const { return p == 9 ? AnyDown(e) : Bit(downMask[Idx(p)], e); }

// Tries to get from point a to point b and leave there in direction e, with the step up or down
// that the caller expects. Callers pass 8 as previous, which matches no direction and so leaves
// the first move free.
bool NavCube::Walk(int a, int b, int e, bool up, bool down, int previous, int depth) const {
    if (depth >= kMaxWalkDepth) return false;
    a = Idx(a);
    b = Idx(b);
    int t = StandPointDirection(a, b);
    if (t == 8) {
        // On arrival both step bits must equal the request, so a level exit fails when a step up
        // was asked for.
        if (e != 8 && !Bit(levelMask[a], e)) return false;
        return Bit(upMask[b], e) == up && Bit(downMask[b], e) == down;
    }
    // A step toward e met before b settles the walk at once: it succeeds only if that kind of step
    // was asked for.
    if (Bit(upMask[a], e)) return up;
    if (Bit(downMask[a], e)) return down;
    int r = Wrap(t - 1 + 4);
    if (previous == r) return false;
    // Only the direction to b and its two neighbours are tried, such as 1, 2 and 3 when b lies
    // toward 2.
    for (int c : {Wrap(t - 1), t, Wrap(t + 1)}) {
        int q = StepInsideCube(a, c);
        if (q < 0) continue;
        if (Bit(levelMask[a], c) || c == 8 || Bit(downMask[q], r) || Bit(upMask[q], r)) {
            if (Walk(q, b, e, up, down, c, depth + 1)) return true;
        }
    }
    return false;
}

// Succeeds as soon as one walk links an entry point on side s with an exit point on side e. A side
// has three points and a corner one, so from 0 to 4 the entries are 7, 0, 1 and the exits 3, 4, 5.
bool NavCube::CanCross(int s, int e) const {
    if (s == 8) return true;
    if (s < 0 || s > 7 || e < 0 || e > 7) return false;
    // Taken over the whole cube, so a single step toward e at one point sets what each walk must
    // find at its exit.
    bool upAny = AnyUp(e), downAny = AnyDown(e);
    bool sideAny = AnyUp(s) || AnyDown(s);
    int entries[3], exits[3];
    int ne = 0, nx = 0;
    if (s % 2 == 0) {
        entries[ne++] = Wrap(s - 1);
        entries[ne++] = s;
        entries[ne++] = Wrap(s + 1);
    } else {
        entries[ne++] = s;
    }
    if (e % 2 == 0) {
        exits[nx++] = Wrap(e - 1);
        exits[nx++] = e;
        exits[nx++] = Wrap(e + 1);
    } else {
        exits[nx++] = e;
    }
    for (int i = 0; i < ne; ++i) {
        int a = entries[i];
        // Unusable points still count when there are steps on the sides concerned.
        if (!IsPointUsable(a) && !(upAny || downAny || sideAny)) continue;
        for (int j = 0; j < nx; ++j) {
            int b = exits[j];
            if (!IsPointUsable(b) && !(upAny || downAny)) continue;
            if (Walk(a, b, e, upAny, downAny, 8)) return true;
        }
    }
    return false;
}

void NavCube::ComputeCrossMasks() {
    // The masks depend only on the step masks and which points are usable, and
    // the cubes of a lattice share a few patterns of those (open floor, beside
    // a wall, at a step): recent answers are kept by their inputs.
    struct Inputs {
        // Whatever CanCross and Walk read has to be listed here and hashed below; an input left
        // out would let one cube receive another's masks.
        uint8_t up[9], down[9], level[9];
        uint16_t usablePoints;
        bool operator==(const Inputs&) const = default;
    };
    Inputs in{};
    std::memcpy(in.up, upMask, 9);
    std::memcpy(in.down, downMask, 9);
    std::memcpy(in.level, levelMask, 9);
    for (int p = 0; p <= 8; ++p)
        if (IsPointUsable(p)) in.usablePoints = static_cast<uint16_t>(in.usablePoints | (1u << p));
    struct Kept {
        bool valid = false;
        Inputs in;
        uint8_t masks[8];
    };
    constexpr size_t kKeptCount = 256;
    // One table per thread, so no lock is needed.
    thread_local Kept kept[kKeptCount];
    uint32_t hash = 2166136261u; // FNV-1a over the inputs
    auto mix = [&hash](const uint8_t* bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 16777619u;
    };
    mix(in.up, 9);
    mix(in.down, 9);
    mix(in.level, 9);
    const uint8_t usableBytes[2] = {static_cast<uint8_t>(in.usablePoints), static_cast<uint8_t>(in.usablePoints >> 8)};
    mix(usableBytes, 2);
    Kept& slot = kept[(hash ^ (hash >> 16)) % kKeptCount];
    // The full comparison keeps a hash collision from giving wrong masks; the newcomer just
    // replaces the older entry.
    if (slot.valid && slot.in == in) {
        std::memcpy(crossMask, slot.masks, 8);
        crossMask[8] = 0;
        return;
    }
    for (int s = 0; s < 8; ++s) {
        uint8_t m = 0;
        for (int e = 0; e < 8; ++e)
            if (CanCross(s, e)) m = static_cast<uint8_t>(m | (1u << e));
        crossMask[s] = m;
    }
    // Entry 8 stays empty because CanCrossFrom handles a start inside the cube with its own walks.
    crossMask[8] = 0;
    slot.in = in;
    std::memcpy(slot.masks, crossMask, 8);
    slot.valid = true;
}

// For a side s the stored mask answers and a is ignored. Otherwise a is the starting point, and
// the exits toward e are walked to in turn: 2, 3, 1 for direction 2.
bool NavCube::CanCrossFrom(int s, int e, int a) const {
    if (e < 0 || e > 7) return false;
    if (s >= 0 && s < 8) return Bit(crossMask[s], e);
    if (Bit(crossMask[e], e)) return true;
    bool upAny = AnyUp(e), downAny = AnyDown(e);
    if (Walk(a, e, e, upAny, downAny, 8)) return true;
    if (e % 2 == 0) {
        if (Walk(a, Wrap(e + 1), e, upAny, downAny, 8)) return true;
        if (Walk(a, Wrap(e - 1), e, upAny, downAny, 8)) return true;
    }
    return false;
}

double NavCube::CornerCoverValue(const DirStep& a, const DirStep& b, bool& flag) const {
    bool fa = false, fb = false;
    int va = cover.Get(a, fa);
    int vb = cover.Get(b, fb);
    flag = fa;
    // Direction a weighs twice as much as b, and its flag adds a third: values 3 with flag and 2
    // give (6 + 1 + 2) / 3 = 3.
    double s = (2.0 * va + (fa ? 1 : 0) + vb) / 3.0;
    DirStep left = a, right = a;
    RotateDirCW(left.dir, 2);
    RotateDirCCW(right.dir, 2);
    bool ignored = false;
    // Cover a quarter turn to one side adds 2 when the cube cannot be crossed toward it from the
    // opposite side.
    if (cover.Get(left, ignored) != 0 && !CanCrossFrom(right.dir, left.dir, 8)) return s + 2;
    if (cover.Get(right, ignored) != 0 && !CanCrossFrom(left.dir, right.dir, 8)) return s + 2;
    return s;
}

double NavCube::CoverValue(const DirStep& a, const DirStep& b, bool& flag) const {
    bool fa = false;
    int va = cover.Get(a, fa);
    flag = fa;
    double vb = 0;
    if (b.dir != a.dir || b.level != a.level) {
        bool fb = false;
        vb = cover.Get(b, fb);
        flag = flag || fb;
    } else {
        // With no distinct second direction, the mean of the two neighbours of a takes its place:
        // 3 with neighbours 2 and 1, unflagged, gives (6 + 1.5) / 3 = 2.5.
        DirStep cw = a, ccw = a;
        RotateDirCW(cw.dir, 1);
        RotateDirCCW(ccw.dir, 1);
        bool f1 = false, f2 = false;
        vb = (cover.Get(cw, f1) + cover.Get(ccw, f2)) / 2.0;
        flag = flag || f1 || f2;
    }
    return (2.0 * va + vb + (flag ? 1 : 0)) / 3.0;
}

double NavCube::CoverToward(const GridPoint& target) const {
    GridPoint p;
    GetStandPoint(8, p);
    DirStep a, b;
    DirStep::Between(a, p, target, b);
    bool flag = false;
    return CoverValue(a, b, flag);
}

// A step up or down toward e is enough by itself, whatever the usable set says. Otherwise a usable
// point on that side needs a level way out; for 8 a usable centre will do.
bool NavCube::CanLeave(int e, int set) const {
    if (e < 0 || e > 8) return false;
    if (AnyUp(e) || AnyDown(e)) return true;
    if (e % 2 == 1) return HasUsableBit(e, set) && Bit(levelMask[e], e);
    if (HasUsableBit(e, set) && (e == 8 || Bit(levelMask[e], e))) return true;
    if (e == 8) return false;
    int r = Wrap(e + 1), l = Wrap(e - 1);
    if (HasUsableBit(r, set) && Bit(levelMask[r], e)) return true;
    return HasUsableBit(l, set) && Bit(levelMask[l], e);
}

// The offsets here and in ReadRecord must change together. Cover words go out low byte first, so
// the record does not depend on the machine's byte order.
void NavCube::WriteRecord(uint8_t (&out)[kCubeRecordSize]) const {
    std::memcpy(out + 0, upMask, 9);
    std::memcpy(out + 9, downMask, 9);
    std::memcpy(out + 18, levelMask, 9);
    std::memcpy(out + 27, floorHeight, 9);
    std::memcpy(out + 36, settleHeight, 9);
    std::memcpy(out + 45, crossMask, 9);
    std::memcpy(out + 54, usable, 6);
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 4; ++i) out[60 + 4 * w + i] = static_cast<uint8_t>(cover.words[w] >> (8 * i));
}

void NavCube::ReadRecord(const uint8_t (&in)[kCubeRecordSize]) {
    std::memcpy(upMask, in + 0, 9);
    std::memcpy(downMask, in + 9, 9);
    std::memcpy(levelMask, in + 18, 9);
    std::memcpy(floorHeight, in + 27, 9);
    std::memcpy(settleHeight, in + 36, 9);
    std::memcpy(crossMask, in + 45, 9);
    std::memcpy(usable, in + 54, 6);
    for (int w = 0; w < 3; ++w) {
        cover.words[w] = 0;
        // Widened before the shift, since a byte moved up by 24 could overflow a signed int.
        for (int i = 0; i < 4; ++i) cover.words[w] |= uint32_t(in[60 + 4 * w + i]) << (8 * i);
    }
    // The record does not hold this, so a value from before the load must not survive.
    specialFloor = 0;
}

// Appends the cover values of levels 0, 1 and 2, without flags or a trailing separator.
void NavCube::DumpCover(int p, std::string& out) const {
    if (p < 0 || p > 7 || !IsPointUsable(9)) return;
    char text[48];
    bool f = false;
    int a = cover.Get(DirStep{int8_t(p), 0}, f), b = cover.Get(DirStep{int8_t(p), 1}, f),
        c = cover.Get(DirStep{int8_t(p), 2}, f);
    std::snprintf(text, sizeof text, "%d,%d,%d", a, b, c);
    out += text;
}
