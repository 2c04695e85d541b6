#pragma once
// Chains of waypoint node records with their weighted route length, the
// owning array of chains, and the node search's state record.
#include <cstdint>

#include "ai/nav/PathNodeList.h"
#include "engine/PtrArray.h"

struct WaypointNodeRecord;

// Holds records owned by the navigation database: clearing frees none of them.
class NodeList : public PtrArray {
public:
    explicit NodeList(int32_t growStep = 50) : PtrArray(growStep) {}
    // Grow step 20; the other's entries and both counters.
    explicit NodeList(const NodeList* other);
    ~NodeList() override { Reset(); }
    void DeleteElement(void*) override {}

    void Assign(const NodeList* other);
    // side: true for the officers' camp; a leg out of a cell that camp has not cleared counts three times.
    void Add(WaypointNodeRecord* record, bool side);
    void AddAll(const NodeList& other, bool side);
    int InsertListAt(const NodeList& other, int index, bool side);
    bool LacksNode(const WaypointNodeRecord* record) const;
    bool LacksCell(const WaypointNodeRecord* record) const;
    void Reset();
    WaypointNodeRecord* Node(int i) const { return static_cast<WaypointNodeRecord*>(At(i)); }

    int32_t lastIndex = 0;
    int32_t length = 0;
};

class NodeListArray : public ObjectPtrArray<NodeList> {
public:
    explicit NodeListArray(int32_t growStep) : ObjectPtrArray<NodeList>(growStep) { SetOwnsElements(true); }
};

struct AIRoute {
    AIRoute() = default;
    ~AIRoute();
    AIRoute(const AIRoute&) = delete;
    AIRoute& operator=(const AIRoute&) = delete;

    // A new candidate: a copy of the chain (grow step 20), or empty; its index in `open`.
    int NewCandidate(const NodeList* chain);
    // Extends candidate i (or, once extended, a copy of the snapshot) by w and X; true when X is in the goal cell.
    bool ExtendCandidate(const NodeList& snapshot, int i, WaypointNodeRecord* w, WaypointNodeRecord* X,
                         uint16_t goalCell, const GridPoint& goal, bool side, bool extended);
    static void RouteFromNodeList(PathNodeList& list, const NodeList& chain);
    // Drops the route's current node when the line from p passes it; p becomes the route's new start.
    static void TrimRouteStart(PathNodeList& list, GridPoint& p);
    // Drops the tail when the line from p reaches the node before it; p becomes the route's end.
    static void TrimRouteEnd(PathNodeList& list, GridPoint& p);
    void DeleteCandidate(int i);
    void ClearCandidates();

    PathNodeList route;
    NodeList best;
    NodeListArray open{20};
    // Candidates done with, kept with their storage for the next ones: a search makes and drops
    // many, and a route kept between searches makes none afresh.
    NodeListArray spare{20};
    // The candidate being extended, copied before its first extension.
    NodeList snapshot{20};
    uint32_t ownsOpen = 1;
    uint8_t* visitedCells = nullptr;
    int32_t bestLength = 9999999;
    uint32_t found = 0;
    int32_t visitedCount = 0;
};

// A route the thread keeps for searches whose answer is read at once: its lists and flags are
// reused by each search instead of made afresh. Only an answer of 1 leaves a route to read.
AIRoute& ScratchRoute();

// The route of waypoint nodes between two cells: 1 found (in route.route, cursor on its head), 0 not
// begun or stopped at the deadline (ContinueNodeSearch finishes it), -1 none.
int8_t SearchNodePath(AIRoute& route, uint16_t startCell, uint16_t goalCell, const GridPoint& start,
                      const GridPoint& goal, bool side, bool useDeadline);
int8_t ContinueNodeSearch(AIRoute& route, uint16_t startCell, uint16_t goalCell, const GridPoint& start,
                          const GridPoint& goal, bool side);
// Links inside one cell from the chain's last node to the target; the chain then ends with it.
bool SearchWithinCell(NodeList& chain, WaypointNodeRecord* target, bool side);
