/*
 * Keeps chains of waypoint records together with a running weighted length. Add is the step that
 * does the weighing, and appending or inserting another list goes through it, whereas Assign
 * copies the totals unchanged.
 */
#include "ai/nav/NodeList.h"

#include "ai/nav/CubeCellMap.h"
#include "ai/nav/WaypointNodeRecord.h"

NodeList::NodeList(const NodeList* other) : PtrArray(20) { Assign(other); }

void NodeList::Reset() {
    PtrArray::Reset(true);
    lastIndex = 0;
    length = 0;
}

void NodeList::Assign(const NodeList* other) {
    // The storage stays: lists are assigned over and over in the searches.
    PtrArray::Reset(false);
    lastIndex = length = 0;
    if (!other) return;
    // The base class's Add is used so that no leg is weighed again; the counters are copied below.
    for (int i = 0; i < other->Count(); ++i) PtrArray::Add(other->At(i));
    lastIndex = other->lastIndex;
    length = other->length;
}

void NodeList::Add(WaypointNodeRecord* record, bool side) {
    PtrArray::Add(record);
    lastIndex = Count() - 1;
    if (Count() < 2 || !record) return;
    WaypointNodeRecord* previous = Node(Count() - 2);
    if (!previous) return;
    // An unset point leaves the leg at 0, so the record joins the chain without adding length.
    int32_t d = 0;
    if (IsGridPointSet(record->point)) {
        GridPoint a = previous->point;
        d = TruncatedRoot(UpdateDistanceSqPlain(a, record->point));
    }
    if (previous->cell == 65535) return;
    CubeCellMap* map = gCubeCellMap;
    bool cleared = map && previous->cell < map->CellCount() && map->GetCubeCell(previous->cell).IsCleared(side ? 1 : 0);
    // A leg of 10 adds 10 when the previous node's cell is cleared for this side and 30 otherwise,
    // including when there is no map or the cell index is out of range.
    length += cleared ? d : 3 * d;
}

void NodeList::AddAll(const NodeList& other, bool side) {
    for (int i = 0; i < other.Count(); ++i) Add(other.Node(i), side);
}

int NodeList::InsertListAt(const NodeList& other, int index, bool side) {
    if (index < 0 || index >= Count()) {
        AddAll(other, side);
        return other.Count();
    }
    // Each leg's cost depends on the node before it, so the chain is rebuilt from a copy and its
    // length summed afresh. Inserting 3 nodes at index 1 puts them at 2 to 4 and returns 5.
    NodeList old(this);
    Reset();
    for (int i = 0; i <= index; ++i) Add(old.Node(i), side);
    AddAll(other, side);
    for (int i = index + 1; i < old.Count(); ++i) Add(old.Node(i), side);
    return index + 1 + other.Count();
}

bool NodeList::LacksNode(const WaypointNodeRecord* record) const { return IndexOf(record) < 0; }

bool NodeList::LacksCell(const WaypointNodeRecord* record) const {
    if (!record) return true;
    for (int i = 0; i < Count(); ++i)
        if (Node(i) && Node(i)->cell == record->cell) return false;
    return true;
}

AIRoute::~AIRoute() {
    delete[] visitedCells;
    if (!ownsOpen) open.Reset(true);
}
