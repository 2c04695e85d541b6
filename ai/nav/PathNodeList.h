#pragma once
// A path as a doubly linked chain of grid points with cumulative step costs
// and a cursor, and the set of up to 25 partial paths of one cube search.
#include <cstdint>

#include "ai/nav/GridPoint.h"
#include "engine/Memory.h"

class CubeCell;

struct PathNode : TrackedObject {
    GridPoint point;
    uint16_t cost = 0;
    PathNode* next = nullptr;
    PathNode* prev = nullptr;
    int32_t estimate = 0;
};

class PathNodeList {
public:
    PathNodeList() = default;
    ~PathNodeList();
    PathNodeList(const PathNodeList&) = delete;
    PathNodeList& operator=(const PathNodeList&) = delete;

    void Clear();
    PathNode* Append(const GridPoint& point, uint16_t stepCost, int32_t estimate);
    // Null anchor: after the head. Nothing (null) when the anchor is not in the list.
    PathNode* InsertAfter(const GridPoint& point, uint16_t stepCost, int32_t estimate, PathNode* anchor);
    // Returns the node that followed.
    PathNode* Remove(PathNode* node);
    void RemoveCursor();
    PathNode* GetCurrentPoint(GridPoint& out) const;
    PathNode* PeekNextPoint(GridPoint& out) const;
    PathNode* Advance(GridPoint& out);
    PathNode* AdvanceCursor();
    PathNode* StepBack();
    void SetCursor(PathNode* node) { cursor = node ? node : head; }
    int16_t GetCost(const PathNode* node) const;
    int32_t GetTailEstimate() const { return tail ? tail->estimate : -1; }
    void AppendCopy(const PathNodeList& other);
    void GetLastStep(GridPoint& previous, GridPoint& last) const;
    int32_t Length();
    bool IsEmpty() const { return head == nullptr; }
    bool Holds(const PathNode* node) const;
    // Average cover cost of the segments from the cursor on, sampled every 24 units; 0 without cover points.
    int32_t Exposure(const CubeCell& cell, const GridPoint& cover1, const GridPoint& cover2);

    PathNode* head = nullptr;
    PathNode* tail = nullptr;
    PathNode* cursor = nullptr;

private:
    // Nodes of earlier paths, chained by next, that the next appends take instead of new blocks:
    // searches and plans clear and refill their lists many times a think.
    PathNode* NewNode();
    void Recycle(PathNode* node);
    PathNode* spare_ = nullptr;
};

class PathListSet {
public:
    static constexpr int kSlots = 25;
    ~PathListSet() { Clear(); }

    // An empty slot for a new partial path; kSlots when none.
    int NewList(int spareSlot);
    void RemoveList(int slot);
    int First();
    int Next();
    void Clear();
    PathNodeList& List(int slot) { return lists[slot]; }

    PathNodeList lists[kSlots];
    uint16_t count = 0;
    uint16_t iterator = 65535;
};
