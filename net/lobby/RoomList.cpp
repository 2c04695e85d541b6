/*
 * Keeps chat rooms in a sortable list, finds them by name and builds their listing text. A column
 * name is turned into a comparison function, and the list then sorts twice, by name and by that
 * column, so that ties come out alphabetically. The selected room is followed by its pointer,
 * since its index changes as entries move.
 */
#include "net/lobby/RoomList.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/SortedIndex.h"

namespace lobby {

int CompareRoomName(const RoomEntry& a, const RoomEntry& b) {
    return CompareNoCase(a.name.Text(), b.name.Text());
}

int CompareRoomDesc(const RoomEntry& a, const RoomEntry& b) {
    return CompareNoCase(a.description.Text(), b.description.Text());
}

int CompareRoomClients(const RoomEntry& a, const RoomEntry& b) {
    // Compared, never subtracted: two u32 counts do not fit a difference.
    return a.memberCount < b.memberCount ? -1 : a.memberCount > b.memberCount ? 1 : 0;
}

// Two closed rooms tie, as do two open ones, so the sort leaves such pairs in their earlier order.
int CompareRoomStatus(const RoomEntry& a, const RoomEntry& b) {
    if (a.closed && !b.closed) return -1;
    if (b.closed && !a.closed) return 1;
    return 0;
}

RoomCompare RoomColumnCompare(const char* column) {
    static const struct {
        const char* name;
        RoomCompare compare;
    } kColumns[] = {{"name", CompareRoomName},
                    {"desc", CompareRoomDesc},
                    {"clients", CompareRoomClients},
                    {"status", CompareRoomStatus}};
    if (!column) return nullptr;
    for (const auto& c : kColumns)
        if (CompareNoCase(column, c.name) == 0) return c.compare;
    return nullptr;
}

RoomEntry* RoomList::Append(RoomEntry* entry) {
    entries_.Add(entry);
    return entry;
}

// A null name is searched as empty text, so it matches only an entry whose name is empty.
RoomEntry* RoomList::Find(const char* name) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (CompareNoCase(At(i)->name.Text(), name ? name : "") == 0) return At(i);
    return nullptr;
}

// An index outside the list, such as -1, means no selection, and newIndex is then left untouched.
void RoomList::Sort(int32_t selected, int32_t* newIndex) {
    SortFollowing(selected >= 0 && selected < Count() ? At(selected) : nullptr, newIndex);
}

// Sorts a copy of the pointers, then writes them back slot by slot; the entries themselves stay
// where they are in memory, so remembered remains valid.
void RoomList::SortFollowing(const RoomEntry* remembered, int32_t* newIndex) {
    std::vector<RoomEntry*> order;
    order.reserve(static_cast<size_t>(Count()));
    for (int32_t i = 0; i < Count(); ++i)
        order.push_back(At(i));
    const RoomCompare compare = compare_;
    std::stable_sort(order.begin(), order.end(),
                     [compare](const RoomEntry* a, const RoomEntry* b) { return compare(*a, *b) < 0; });
    for (int32_t i = 0; i < Count(); ++i) {
        entries_.SetAt(i, order[static_cast<size_t>(i)]);
        if (remembered && newIndex && order[static_cast<size_t>(i)] == remembered) *newIndex = i;
    }
}

bool RoomList::SortByColumn(const char* column, int32_t selected, int32_t* newIndex) {
    const RoomCompare compare = RoomColumnCompare(column);
    // Checked before anything moves, so an unknown column leaves both order and comparison alone.
    if (!compare) return false;
    // The selection is the room the player picked, wherever the name order puts it first.
    const RoomEntry* remembered = selected >= 0 && selected < Count() ? At(selected) : nullptr;
    // Name order must come first. With Zoo closed, Ant open and Bee closed, this pass gives Ant,
    // Bee, Zoo, and the "status" pass then gives Bee, Zoo, Ant.
    compare_ = CompareRoomName;
    SortFollowing(nullptr, nullptr);
    compare_ = compare;
    SortFollowing(remembered, newIndex);
    return true;
}

std::string RoomInfoText(int32_t roomNumber, const char* name, const char* description) {
    char number[16];
    // Two digits are a minimum: 7 becomes "07", 123 stays "123". Sixteen bytes hold any int32_t
    // with sign and zero.
    std::snprintf(number, sizeof number, "%02d", roomNumber);
    return std::string("~") + number + "~" + (name ? name : "") + "~" + (description ? description : "") + "~";
}

} // namespace lobby
