#pragma once
// The chat rooms the lobby client knows, in the order the rooms screen shows
// them. The list owns its records and keeps the comparison it was last
// sorted by; the sort is stable, so a tie keeps the order it had.
#include <cstdint>
#include <string>

#include "engine/PtrArray.h"
#include "game/data/Str.h"
#include "online/core/IPAddr.h"

namespace lobby {

inline constexpr uint16_t kNoGroup = 0xFFFF;

// One chat room: a fixed room of the directory, a group on a chat server, or both.
struct RoomEntry : TrackedObject {
    QenAPI::IPAddr server;
    uint32_t memberCount = 0;
    // Bit 2 of the group's flags; for a room made here, that it has a password.
    uint8_t closed = 0;
    // The fixed room's two-digit number; 0 for none.
    uint8_t roomNumber = 0;
    uint8_t captain = 0;
    uint16_t groupId = kNoGroup;
    Str name;
    Str description;
    // A room made here keeps its password in it.
    Str third;
};

// Negative: a goes first.
using RoomCompare = int (*)(const RoomEntry& a, const RoomEntry& b);
int CompareRoomName(const RoomEntry& a, const RoomEntry& b);
int CompareRoomDesc(const RoomEntry& a, const RoomEntry& b);
// Fewer members first.
int CompareRoomClients(const RoomEntry& a, const RoomEntry& b);
// Closed rooms first.
int CompareRoomStatus(const RoomEntry& a, const RoomEntry& b);
// The comparison of a column ("name", "desc", "clients", "status", any case); null for none.
RoomCompare RoomColumnCompare(const char* column);

class RoomList {
public:
    RoomList() { entries_.SetOwnsElements(true); }
    RoomList(const RoomList&) = delete;
    RoomList& operator=(const RoomList&) = delete;

    int32_t Count() const { return entries_.Count(); }
    RoomEntry* At(int32_t index) const { return entries_.At(index); }
    // Takes the entry; returns it.
    RoomEntry* Append(RoomEntry* entry);
    // Deletes every entry.
    void Clear() { entries_.Clear(false); }
    // The first entry of that name, without regard to case; null for none.
    RoomEntry* Find(const char* name) const;

    RoomCompare Compare() const { return compare_; }
    void SetCompare(RoomCompare compare) { compare_ = compare ? compare : CompareRoomName; }

    // Sorts with the list's comparison. When the selected index lies inside the
    // list and newIndex is given, the selected entry's new place goes there.
    void Sort(int32_t selected, int32_t* newIndex);
    // Name order first, then the column's; the column's comparison stays the
    // list's. An unknown column changes nothing and returns false.
    bool SortByColumn(const char* column, int32_t selected, int32_t* newIndex);

private:
    void SortFollowing(const RoomEntry* remembered, int32_t* newIndex);

    ObjectPtrArray<RoomEntry> entries_{16};
    RoomCompare compare_ = CompareRoomName;
};

// "~%02d~%s~%s~": a chat room's listing text, as its "ROOMINFO" object and the
// directory's fixed rooms carry it (sent with its zero).
std::string RoomInfoText(int32_t roomNumber, const char* name, const char* description);

} // namespace lobby
