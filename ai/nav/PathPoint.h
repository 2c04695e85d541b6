#pragma once
// Candidate positions of the searches and side lists: the point record and
// its fixed-capacity sorted array.
#include <cstdint>
#include <memory>

#include "ai/nav/GridPoint.h"
#include "engine/Memory.h"

struct PathPoint {
    GridPoint point;
    GridPoint point2;
    double score = 0.0;
    int32_t rank = 0;
    uint8_t visited = 0;
    uint8_t kind = 0;

    static uint32_t UpdateDistanceSqPlain(GridPoint& a, const GridPoint& b) { return ::UpdateDistanceSqPlain(a, b); }
    static uint32_t UpdateDistanceSq(GridPoint& a, const GridPoint& b) { return ::UpdateDistanceSq(a, b); }
};

// The array's order: a sorts strictly before b.
inline bool SortsBefore(const PathPoint& a, const PathPoint& b, bool byScore) {
    return byScore ? (b.score < a.score || (b.score == a.score && a.rank < b.rank))
                   : (a.rank < b.rank || (a.rank == b.rank && b.score < a.score));
}

class PathPointArray : public TrackedObject {
public:
    explicit PathPointArray(int capacity);
    ~PathPointArray();
    PathPointArray(const PathPointArray&) = delete;
    PathPointArray& operator=(const PathPointArray&) = delete;

    // New storage of fresh points, count 0; without storage on failure.
    void Resize(int capacity);
    void Free();
    // 0: rank ascending, then score descending; 1: score descending, then rank ascending.
    bool InsertSorted(const PathPoint& p);
    void CopyFrom(const PathPointArray& other);
    void MarkNextVisited();
    bool AllVisited() const;
    int FirstUnvisited() const;
    int IndexOf(const GridPoint& g) const;
    int FindVisibleWithin(const GridPoint& g, int32_t radius);
    void MarkOtherSide(const GridPoint& c, const GridPoint& a, const GridPoint& b);
    bool MarkVisitedWithin(const GridPoint& g, int32_t radius);
    bool SamePoints(const PathPointArray& other) const;

    int Count() const { return count; }
    int Capacity() const { return capacity; }
    PathPoint& At(int i) { return points[i]; }
    const PathPoint& At(int i) const { return points[i]; }
    void SetCount(int n) { count = static_cast<uint8_t>(n); }

    PathPoint* points = nullptr;
    uint8_t count = 0;
    uint8_t capacity = 0;
    uint8_t sortMode = 0;
};

// The first point a rank-sorted PathPointArray of this capacity would hold after the same inserts,
// with the same answers: while it is not full it keeps every point, so only the earliest of those
// that sort first matters, and the array is made only once it fills.
class FirstOfRanked {
public:
    explicit FirstOfRanked(int capacity);
    bool Insert(const PathPoint& p);
    int Count() const { return list_ ? list_->Count() : count_; }
    const PathPoint& First() const { return list_ ? list_->At(0) : held_[best_]; }

private:
    static constexpr int kHeld = 20;
    PathPoint held_[kHeld];
    int count_ = 0, best_ = 0, capacity_;
    std::unique_ptr<PathPointArray> list_;
};
