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

// Fills an array that starts empty, as InsertSorted of each point in turn would, from points of
// score 0 whose ranks take one of two values: with equal scores both sort modes order by rank
// alone, so the array is a block of the lower rank before one of the higher. A lower point takes
// the place where the higher block starts, and the point it displaces passes over its equals to
// the end, or drops out of a full array. An array that was not empty, or a third rank, goes
// through InsertSorted.
class TwoRankFill {
public:
    TwoRankFill(PathPointArray& list, int32_t rankA, int32_t rankB);
    // InsertSorted's answer: false for a point in the same place as a held one, or for a full array.
    bool Insert(const GridPoint& g, int32_t rank) {
        if (!exact_ || (rank != low_ && rank != high_)) return InsertSorted(g, rank);
        PathPoint* points = list_.points;
        const int count = list_.count;
        const uint64_t key = (uint64_t(uint32_t(g.x)) << 32) | uint32_t(g.z);
        for (int i = 0; i < count; ++i)
            if (keys_[i] == key) {
                const int64_t dy = int64_t(points[i].point.y) - g.y;
                if (dy < 18 && dy > -18) return false;
            }
        const bool low = rank == low_ && low_ != high_;
        int at = count;
        if (low && lowCount_ < count) {
            // The first higher point goes to the end, or out of a full array.
            at = lowCount_;
            if (count < list_.capacity) {
                points[count] = points[at];
                keys_[count] = keys_[at];
                list_.count = static_cast<uint8_t>(count + 1);
            }
        } else {
            if (count >= list_.capacity) return false;
            list_.count = static_cast<uint8_t>(count + 1);
        }
        PathPoint& p = points[at];
        p.point = g;
        p.point2 = g;
        p.score = 0.0;
        p.rank = rank;
        p.visited = 0;
        p.kind = 0;
        keys_[at] = key;
        lowCount_ += low;
        return true;
    }

private:
    bool InsertSorted(const GridPoint& g, int32_t rank);

    PathPointArray& list_;
    int32_t low_, high_;
    bool exact_;
    int lowCount_ = 0;
    // Each held point's x and z, in the array's order, for the same-place test.
    uint64_t keys_[256];
};

// The places of a few held points, for the arrays' same-place test (x and z equal, y less than 18
// apart) without a scan of every held point.
class HeldPlaces {
public:
    bool Holds(const GridPoint& g) const { return FreeSlotUnlessHeld(Key(g), g.y) < 0; }
    // Holds, then Add when it does not: one pass over the slots for both.
    bool AddIfNotHeld(const GridPoint& g) {
        const uint64_t key = Key(g);
        const int i = FreeSlotUnlessHeld(key, g.y);
        if (i < 0) return false;
        Put(i, key, g.y);
        return true;
    }
    // At most kMost places.
    void Add(const GridPoint& g) {
        const uint64_t key = Key(g);
        int i = Slot(key);
        while (used_[i]) i = (i + 1) & (kSlots - 1);
        Put(i, key, g.y);
    }
    static constexpr int kMost = 20;

private:
    static constexpr int kSlots = 64;
    static uint64_t Key(const GridPoint& g) { return (uint64_t(uint32_t(g.x)) << 32) | uint32_t(g.z); }
    static int Slot(uint64_t key) { return static_cast<int>((key * 0x9E3779B97F4A7C15ull) >> 58); }
    // The free slot that ends the probe for a place, or -1 when a slot on the way holds it.
    int FreeSlotUnlessHeld(uint64_t key, int32_t y) const {
        int i = Slot(key);
        for (; used_[i]; i = (i + 1) & (kSlots - 1))
            if (keys_[i] == key) {
                const int64_t dy = int64_t(ys_[i]) - y;
                if (dy < 18 && dy > -18) return -1;
            }
        return i;
    }
    void Put(int i, uint64_t key, int32_t y) {
        used_[i] = 1;
        keys_[i] = key;
        ys_[i] = y;
    }
    uint8_t used_[kSlots] = {};
    uint64_t keys_[kSlots];
    int32_t ys_[kSlots];
};

// A point held in place without being made: a search makes a holder for each cell it rates and
// reads only the points it put in.
union HeldPoint {
    HeldPoint() {}
    PathPoint point;
};

// The first point a rank-sorted PathPointArray of this capacity would hold after the same inserts,
// with the same answers: while it is not full it keeps every point, so only the earliest of those
// that sort first matters, and the array is made only once it fills.
class FirstOfRanked {
public:
    explicit FirstOfRanked(int capacity);
    bool Insert(const PathPoint& p);
    int Count() const { return list_ ? list_->Count() : count_; }
    const PathPoint& First() const { return list_ ? list_->At(0) : held_[best_].point; }

private:
    static constexpr int kHeld = HeldPlaces::kMost;
    HeldPoint held_[kHeld]; // set only up to count_
    HeldPlaces places_;
    int count_ = 0, best_ = 0, capacity_;
    std::unique_ptr<PathPointArray> list_;
};

// The points a rank-sorted PathPointArray of this capacity would hold after the same inserts, with the
// same answers, kept in the order they came instead of sorted: a search that keeps one point in the end
// pays for no ordering. The array moves points that sort equal round as lower ones come in, so which
// of them it holds first is replayed from the order of arrival when asked. It is made only once full.
class RankedByArrival {
public:
    explicit RankedByArrival(int capacity);
    bool Insert(const PathPoint& p) {
        // The common case in place: room left, a score that is a number, a place not held.
        if (!list_ && count_ < capacity_ && p.score == p.score) {
            if (!places_.AddIfNotHeld(p.point)) return false;
            held_[count_++].point = p;
            return true;
        }
        return InsertRest(p);
    }
    int Count() const { return list_ ? list_->Count() : count_; }
    // PathPointArray::MarkVisitedWithin over the held points.
    bool MarkVisitedWithin(const GridPoint& g, int32_t radius);
    // The first point not visited that the array would hold; null when none.
    const PathPoint* FirstUnvisited() const;

private:
    bool InsertRest(const PathPoint& p);
    bool Spill(const PathPoint& p);
    // The held points that sort equal to b, in the array's order (their indices into run); their count.
    int ReplayRun(const PathPoint& b, int* run) const;

    static constexpr int kHeld = HeldPlaces::kMost;
    HeldPoint held_[kHeld]; // set only up to count_
    HeldPlaces places_;
    int count_ = 0, capacity_;
    std::unique_ptr<PathPointArray> list_;
};
