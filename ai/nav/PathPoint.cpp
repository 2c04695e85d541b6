#include "ai/nav/PathPoint.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "ai/nav/GridDistance64.h"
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

namespace {

// The same test as GridPointsNear, kept here where the insertion scans every held point.
inline bool SamePlace(const GridPoint& a, const GridPoint& b) {
    if (a.x != b.x || a.z != b.z) return false;
    const int64_t dy = int64_t(a.y) - b.y;
    return dy < 18 && dy > -18;
}

} // namespace

namespace {


static_assert(std::is_trivially_copyable_v<PathPoint>, "points are moved as blocks");

template <bool kByScore> bool InsertInOrder(PathPoint* points, uint8_t& count, uint8_t capacity, const PathPoint& p) {
    // One pass from the back finds a point already in the same place (which refuses the new one)
    // and, as its last choice, the first point the new one sorts before; no early way out, so that
    // the pass is one run of the same steps.
    const PathPoint place = p;
    int at = count;
    for (int i = count - 1; i >= 0; --i) {
        if (SamePlace(points[i].point, place.point)) return false;
        const bool before = SortsBefore(place, points[i], kByScore);
        at = before ? i : at;
    }
    if (at == count) {
        if (count >= capacity) return false;
        points[count++] = place;
        return true;
    }
    // The displaced point travels on, taking the place of the next point it
    // sorts strictly before; among equal points it passes over the rest.
    int chain[256];
    int links = 0;
    int carried = at;
    for (int j = at + 1; j < count; ++j)
        if (SortsBefore(points[carried], points[j], kByScore)) carried = chain[links++] = j;
    if (links == count - 1 - at) {
        // Each later point sorts after the one before it, so all move up one place: one block move.
        if (count < capacity) points[count] = points[count - 1], ++count;
        std::memmove(static_cast<void*>(points + at + 1), points + at, sizeof(PathPoint) * (links));
        points[at] = place;
        return true;
    }
    if (count < capacity) points[count++] = points[carried];
    for (int k = links - 1; k >= 0; --k) points[chain[k]] = points[k > 0 ? chain[k - 1] : at];
    points[at] = place;
    return true;
}

} // namespace

bool PathPointArray::InsertSorted(const PathPoint& p) {
    if (!points || capacity == 0) return false;
    return sortMode == 1 ? InsertInOrder<true>(points, count, capacity, p)
                         : InsertInOrder<false>(points, count, capacity, p);
}

FirstOfRanked::FirstOfRanked(int capacity) : capacity_(capacity < 0 ? 0 : capacity > 255 ? 255 : capacity) {
    if (capacity_ > kHeld) list_ = std::make_unique<PathPointArray>(capacity_);
}

bool FirstOfRanked::Insert(const PathPoint& p) {
    if (list_) return list_->InsertSorted(p);
    if (places_.Holds(p.point)) return false;
    if (count_ < capacity_) {
        if (count_ == 0 || SortsBefore(p, held_[best_].point, false)) best_ = count_;
        held_[count_++].point = p;
        places_.Add(p.point);
        return true;
    }
    // Full: from here the array's own rules decide what it keeps.
    list_ = std::make_unique<PathPointArray>(capacity_);
    for (int i = 0; i < count_; ++i) list_->InsertSorted(held_[i].point);
    return list_->InsertSorted(p);
}

RankedByArrival::RankedByArrival(int capacity)
    : capacity_(capacity < 0 ? 0 : capacity > 255 ? 255 : capacity) {
    if (capacity_ > kHeld) list_ = std::make_unique<PathPointArray>(capacity_);
}

bool RankedByArrival::InsertRest(const PathPoint& p) {
    if (list_) return list_->InsertSorted(p);
    if (places_.Holds(p.point)) return false;
    // A full array drops points, and a score that is not a number sorts unlike numbers: from either on
    // the array itself decides.
    if (count_ >= capacity_ || p.score != p.score) return Spill(p);
    held_[count_++].point = p;
    places_.Add(p.point);
    return true;
}

bool RankedByArrival::Spill(const PathPoint& p) {
    list_ = std::make_unique<PathPointArray>(capacity_);
    if (!list_->points) return false;
    // The held points in the array's order: sorted, the order of arrival among equals, each run of
    // equals turned as FirstUnvisited replays it.
    int order[kHeld];
    for (int i = 0; i < count_; ++i) {
        int at = i;
        while (at > 0 && SortsBefore(held_[i].point, held_[order[at - 1]].point, false)) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = i;
    }
    for (int s = 0; s < count_;) {
        int e = s + 1;
        while (e < count_ && !SortsBefore(held_[order[s]].point, held_[order[e]].point, false)) ++e;
        if (e - s > 1) ReplayRun(held_[order[s]].point, order + s);
        s = e;
    }
    for (int i = 0; i < count_; ++i) list_->points[i] = held_[order[i]].point;
    list_->count = static_cast<uint8_t>(count_);
    return list_->InsertSorted(p);
}

// The array keeps its points sorted; a point inserted before a run of equal points moves the run's
// first to the run's end. So a run, in arrival order, turns once for each lower point that came after
// it began.
int RankedByArrival::ReplayRun(const PathPoint& b, int* run) const {
    int n = 0;
    for (int i = 0; i < count_; ++i) {
        const PathPoint& p = held_[i].point;
        if (SortsBefore(p, b, false)) {
            if (n > 1) {
                const int first = run[0];
                for (int j = 1; j < n; ++j) run[j - 1] = run[j];
                run[n - 1] = first;
            }
        } else if (!SortsBefore(b, p, false)) {
            run[n++] = i;
        }
    }
    return n;
}

bool RankedByArrival::MarkVisitedWithin(const GridPoint& g, int32_t r) {
    if (list_) return list_->MarkVisitedWithin(g, r);
    const uint64_t limit = uint64_t(int64_t(r) * r);
    bool any = false;
    for (int i = 0; i < count_; ++i) {
        PathPoint& p = held_[i].point;
        if (p.visited) continue;
        if (UpdateDistanceSq(p.point, g) < limit) {
            p.visited = 1;
            any = true;
        }
    }
    return any;
}

const PathPoint* RankedByArrival::FirstUnvisited() const {
    if (list_) {
        const int i = list_->FirstUnvisited();
        return i >= 0 ? &list_->At(i) : nullptr;
    }
    int best = -1;
    for (int i = 0; i < count_; ++i)
        if (!held_[i].point.visited && (best < 0 || SortsBefore(held_[i].point, held_[best].point, false))) best = i;
    if (best < 0) return nullptr;
    int run[kHeld];
    const int n = ReplayRun(held_[best].point, run);
    for (int j = 0; j < n; ++j)
        if (!held_[run[j]].point.visited) return &held_[run[j]].point;
    return nullptr;
}

TwoRankFill::TwoRankFill(PathPointArray& list, int32_t rankA, int32_t rankB)
    : list_(list), low_(rankA < rankB ? rankA : rankB), high_(rankA < rankB ? rankB : rankA),
      exact_(list.points && list.count == 0) {}

bool TwoRankFill::InsertSorted(const GridPoint& g, int32_t rank) {
    // From here the array's own rules decide; what it holds is what they would have made.
    exact_ = false;
    PathPoint p;
    p.point = g;
    p.point2 = g;
    p.rank = rank;
    return list_.InsertSorted(p);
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
    const uint64_t limit = uint64_t(int64_t(r) * r);
    const bool set = IsGridPointSet(g);
    for (int i = 0; i < count; ++i) {
        GridPoint& p = points[i].point;
        // UpdateDistanceSq, worked out in place: a position rating asks this of every place it tries.
        if (set) {
            const int64_t d = PathDistanceSq64(p, g);
            p.distSq = d > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(d);
        }
        if (p.distSq <= limit && IsGridLineClear(p, g, false, true)) return i;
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
