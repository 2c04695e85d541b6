#include "ai/nav/PathPoint.h"

#include <new>

#include "ai/nav/GridQueries.h"

PathPointArray::PathPointArray(int cap) { Resize(cap); }

PathPointArray::~PathPointArray() { Free(); }

void PathPointArray::Resize(int cap) {
    Free();
    if (cap <= 0) return;
    if (cap > 255) cap = 255;
    void* block = TrackedNew(sizeof(PathPoint) * cap);
    if (!block) return;
    points = static_cast<PathPoint*>(block);
    for (int i = 0; i < cap; ++i) new (&points[i]) PathPoint();
    capacity = static_cast<uint8_t>(cap);
}

void PathPointArray::Free() {
    TrackedDelete(points);
    points = nullptr;
    count = 0;
    capacity = 0;
}

bool PathPointArray::InsertSorted(const PathPoint& p) {
    for (int i = 0; i < count; ++i)
        if (GridPointsNear(points[i].point, p.point)) return false;
    if (!points || capacity == 0) return false;
    PathPoint place = p;
    bool stored = false;
    for (int i = 0; i < capacity; ++i) {
        if (i == count) {
            points[i] = place;
            ++count;
            return true;
        }
        const PathPoint& q = points[i];
        bool before = sortMode == 1 ? (q.score < place.score || (q.score == place.score && place.rank < q.rank))
                                    : (place.rank < q.rank || (place.rank == q.rank && q.score < place.score));
        if (before) {
            PathPoint held = q;
            points[i] = place;
            place = held;
            stored = true;
        }
    }
    return stored;
}

void PathPointArray::CopyFrom(const PathPointArray& other) {
    int n = other.count < capacity ? other.count : capacity;
    for (int i = 0; i < n; ++i) points[i] = other.points[i];
    count = static_cast<uint8_t>(n);
}

void PathPointArray::MarkNextVisited() {
    for (int i = 0; i < count; ++i)
        if (!points[i].visited) {
            points[i].visited = 1;
            return;
        }
}

bool PathPointArray::AllVisited() const { return FirstUnvisited() < 0; }

int PathPointArray::FirstUnvisited() const {
    for (int i = 0; i < count; ++i)
        if (!points[i].visited) return i;
    return -1;
}

int PathPointArray::IndexOf(const GridPoint& g) const {
    for (int i = 0; i < count; ++i)
        if (GridPointsMatch(points[i].point, g)) return i;
    return -1;
}

int PathPointArray::FindVisibleWithin(const GridPoint& g, int32_t r) {
    uint64_t limit = uint64_t(int64_t(r) * r);
    for (int i = 0; i < count; ++i) {
        if (UpdateDistanceSq(points[i].point, g) <= limit && IsGridLineClear(points[i].point, g, false, true))
            return i;
    }
    return -1;
}

void PathPointArray::MarkOtherSide(const GridPoint& c, const GridPoint& a, const GridPoint& b) {
    int s = GetSideOfLine(c, a, b);
    if (s == 0) return;
    for (int i = 0; i < count; ++i) {
        int t = GetSideOfLine(points[i].point, a, b);
        if ((s < 0 && t >= 0) || (s > 0 && t <= 0)) points[i].visited = 1;
    }
}

bool PathPointArray::MarkVisitedWithin(const GridPoint& g, int32_t r) {
    uint64_t limit = uint64_t(int64_t(r) * r);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        if (points[i].visited) continue;
        if (UpdateDistanceSq(points[i].point, g) < limit) {
            points[i].visited = 1;
            any = true;
        }
    }
    return any;
}

bool PathPointArray::SamePoints(const PathPointArray& other) const {
    if (count != other.count) return false;
    for (int i = 0; i < count; ++i)
        if (!GridPointsMatch(points[i].point, other.points[i].point)) return false;
    return true;
}
