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

    PathNodeList route;
    NodeList best;
    NodeListArray open{20};
    uint32_t ownsOpen = 1;
    uint8_t* visitedCells = nullptr;
    int32_t bestLength = 9999999;
    uint32_t found = 0;
};
