/*
 * Edits and walks paths whose nodes store the cost summed from the head, so a change in the middle
 * shifts the costs of the nodes behind it. Removed nodes go to a spare chain that later appends
 * draw from, so a pointer to a removed node may soon name another point. The cursor is set by the
 * first append and moves on when its node is removed. A set of fixed slots hands out such lists
 * for partial paths and steps through the non-empty ones.
 */
#include "ai/nav/PathNodeList.h"

#include <cmath>

// Clear moves the live nodes onto the spare chain, so the one loop below frees them all.
PathNodeList::~PathNodeList() {
    Clear();
    for (PathNode* n = spare_; n;) {
        PathNode* next = n->next;
        delete n;
        n = next;
    }
}

PathNode* PathNodeList::NewNode() {
    PathNode* n = spare_;
    if (!n) return new PathNode;
    spare_ = n->next;
    *n = PathNode{};
    return n;
}

void PathNodeList::Recycle(PathNode* node) {
    node->next = spare_;
    spare_ = node;
}

void PathNodeList::Clear() {
    if (tail) {
        tail->next = spare_;
        spare_ = head;
    }
    head = tail = cursor = nullptr;
}

bool PathNodeList::Holds(const PathNode* node) const {
    for (PathNode* n = head; n; n = n->next)
        if (n == node) return true;
    return false;
}

PathNode* PathNodeList::Append(const GridPoint& point, uint16_t stepCost, int32_t estimate) {
    PathNode* n = NewNode();
    if (!n) return nullptr;
    n->point = point;
    n->estimate = estimate;
    // Costs wrap at 16 bits, yet their differences stay right: 65530 + 10 is stored as 4, and 4 -
    // 65530 cast back to 16 bits gives 10.
    n->cost = static_cast<uint16_t>(tail ? tail->cost + stepCost : stepCost);
    n->prev = tail;
    if (tail) tail->next = n;
    else head = n;
    tail = n;
    if (!cursor) cursor = n;
    return n;
}

PathNode* PathNodeList::InsertAfter(const GridPoint& point, uint16_t stepCost, int32_t estimate, PathNode* anchor) {
    if (!anchor) anchor = head;
    if (!anchor || !Holds(anchor)) return nullptr;
    if (anchor == tail) return Append(point, stepCost, estimate);
    PathNode* n = NewNode();
    if (!n) return nullptr;
    n->point = point;
    n->estimate = estimate;
    n->cost = static_cast<uint16_t>(anchor->cost + stepCost);
    n->prev = anchor;
    n->next = anchor->next;
    anchor->next->prev = n;
    anchor->next = n;
    // The new step lengthens the rest of the path: costs 0, 10, 20 with a step of 5 inserted after
    // the 10 become 0, 10, 15, 25.
    for (PathNode* later = n->next; later; later = later->next)
        later->cost = static_cast<uint16_t>(later->cost + stepCost);
    if (!cursor) cursor = n;
    return n;
}

PathNode* PathNodeList::Remove(PathNode* node) {
    if (!node || !Holds(node)) return nullptr;
    uint16_t own = static_cast<uint16_t>(node->prev ? node->cost - node->prev->cost : node->cost);
    PathNode* next = node->next;
    for (PathNode* later = next; later; later = later->next) later->cost = static_cast<uint16_t>(later->cost - own);
    if (node->prev) node->prev->next = next;
    else head = next;
    if (next) next->prev = node->prev;
    else tail = node->prev;
    if (cursor == node) cursor = next;
    // Also brings a cursor that had run off the end back to the last node.
    if (!cursor) cursor = tail;
    Recycle(node);
    return next;
}

void PathNodeList::RemoveCursor() {
    if (cursor) Remove(cursor);
}

PathNode* PathNodeList::GetCurrentPoint(GridPoint& out) const {
    if (cursor) out = cursor->point;
    else out.Clear();
    return cursor;
}

PathNode* PathNodeList::PeekNextPoint(GridPoint& out) const {
    PathNode* n = cursor ? cursor->next : nullptr;
    if (n) out = n->point;
    else out.Clear();
    return n;
}

PathNode* PathNodeList::Advance(GridPoint& out) {
    if (cursor) cursor = cursor->next;
    if (cursor) out = cursor->point;
    else out.Clear();
    return cursor;
}

PathNode* PathNodeList::AdvanceCursor() {
    if (cursor) cursor = cursor->next;
    return cursor;
}

PathNode* PathNodeList::StepBack() {
    if (cursor && cursor->prev) cursor = cursor->prev;
    return cursor;
}

// Null asks for the cost of the whole path. The result is signed, so a stored cost above 32767
// comes out negative.
int16_t PathNodeList::GetCost(const PathNode* node) const {
    if (node) return static_cast<int16_t>(node->cost);
    return tail ? static_cast<int16_t>(tail->cost) : 0;
}

// other must be a different list, since appending to the one being walked would never end.
void PathNodeList::AppendCopy(const PathNodeList& other) {
    for (PathNode* n = other.head; n; n = n->next) {
        uint16_t step = static_cast<uint16_t>(n->prev ? n->cost - n->prev->cost : n->cost);
        PathNode* copy = Append(n->point, step, n->estimate);
        if (copy && n == other.cursor) cursor = copy;
    }
}

void PathNodeList::GetLastStep(GridPoint& previous, GridPoint& last) const {
    if (!tail || !tail->prev) return;
    last = tail->point;
    previous = tail->prev->point;
}

int32_t PathNodeList::Length() {
    if (!cursor) return 0;
    int32_t sum = 0;
    for (PathNode* n = cursor; n->next; n = n->next) {
        GridPoint a = n->point;
        sum += TruncatedRoot(UpdateDistanceSqPlain(a, n->next->point));
    }
    return sum;
}

// spare names a slot that must not be emptied for reuse. A returned slot counts as free until
// something is appended to it, so a second call before that returns it again.
int PathListSet::NewList(int spare) {
    for (int i = 0; i <= count && i < kSlots; ++i) {
        if (!lists[i].IsEmpty()) continue;
        if (i == count) ++count;
        return i;
    }
    int best = kSlots;
    int32_t bestEstimate = 0;
    for (int i = 0; i < kSlots; ++i) {
        if (i == spare) continue;
        int32_t e = lists[i].GetTailEstimate();
        if (e > bestEstimate) {
            bestEstimate = e;
            best = i;
        }
    }
    // With the slots all in use, the path with the highest positive tail estimate gives way; among
    // equals the lowest slot does.
    if (best < kSlots) lists[best].Clear();
    return best;
}

void PathListSet::RemoveList(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    lists[slot].Clear();
    while (count > 1 && lists[count - 1].IsEmpty()) --count;
}

int PathListSet::First() {
    iterator = 65535;
    if (count == 0) return -1;
    return Next();
}

// After the last list the iterator is 65535 again, so a further call starts over from slot 0.
int PathListSet::Next() {
    int start = iterator == 65535 ? 0 : iterator + 1;
    for (int i = start; i < count && i < kSlots; ++i)
        if (!lists[i].IsEmpty()) {
            iterator = static_cast<uint16_t>(i);
            return i;
        }
    iterator = 65535;
    return -1;
}

// RemoveList trims count to 1 and no further, so a set that was in use keeps count 1 after this,
// and First still returns -1.
void PathListSet::Clear() {
    for (int i = count - 1; i >= 0; --i) RemoveList(i);
    if (count > 0 && lists[0].IsEmpty()) {
    }
}
