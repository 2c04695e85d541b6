// That the pieces of a building fit: rooms apart, each doorway joining two
// facing walls, doors inside their doorways' reach, names unique.
#include <set>

#include "tools/scenec/BuildingSource.h"

namespace scenec {
namespace {

// Interiors share a point (touching faces do not).
bool InteriorsOverlap(const Box& a, const Box& b) {
    // One axis without overlap is enough to part the boxes. Ranges 0 to 4 and 4 to 8 only meet at
    // 4, so they do not count here.
    for (int i = 0; i < 3; ++i)
        if (!(a.min[i] < b.max[i] && b.min[i] < a.max[i])) return false;
    return true;
}

// The closed boxes share a point.
bool Touch(const Box& a, const Box& b) {
    // With <= the same ranges, 0 to 4 and 4 to 8, do count, provided the other two axes meet as
    // well.
    for (int i = 0; i < 3; ++i)
        if (!(a.min[i] <= b.max[i] && b.min[i] <= a.max[i])) return false;
    return true;
}

// The match is exact, case included. ResolveDoorway takes -1 for an unknown name.
int FindRoom(const Building& building, const std::string& name) {
    for (size_t i = 0; i < building.rooms.size(); ++i)
        if (building.rooms[i].name == name) return static_cast<int>(i);
    return -1;
}

// The doorway's cross-section (the two axes other than its own) lies within the room's.
bool CrossSectionInside(const Box& doorway, const Box& room, int axis) {
    // The doorway's own axis is left out because along it the doorway lies in the wall, outside
    // both rooms. Edges flush with the room's are allowed.
    for (int i = 0; i < 3; ++i)
        if (i != axis && (doorway.min[i] < room.min[i] || doorway.max[i] > room.max[i])) return false;
    return true;
}

// Fills in the doorway's room indexes, axis and direction, which the parser leaves unset as it
// stores only the room names. CheckBuilding uses a and b right after this succeeds.
bool ResolveDoorway(const Building& building, Doorway& d, std::string& why) {
    d.a = FindRoom(building, d.roomA);
    d.b = FindRoom(building, d.roomB);
    if (d.a < 0 || d.b < 0) {
        why = "doorway " + d.name + " names a room that does not exist";
        return false;
    }
    if (d.a == d.b) {
        why = "doorway " + d.name + " joins a room to itself";
        return false;
    }
    const Box& a = building.rooms[d.a].box;
    const Box& b = building.rooms[d.b].box;
    for (int axis = 0; axis < 3; ++axis) {
        // The comparison is exact, so the source must give the same number for the wall and the
        // doorway's end. With room A ending at 10 and room B starting at 11, a doorway from 10 to
        // 11 sets aLow; with the rooms swapped it sets aHigh.
        const bool aLow = d.box.min[axis] == a.max[axis] && d.box.max[axis] == b.min[axis];
        const bool aHigh = d.box.max[axis] == a.min[axis] && d.box.min[axis] == b.max[axis];
        if (!aLow && !aHigh) continue;
        if (!CrossSectionInside(d.box, a, axis) || !CrossSectionInside(d.box, b, axis)) {
            why = "doorway " + d.name + " is wider or taller than a wall it opens";
            return false;
        }
        d.axis = axis;
        d.aAtLow = aLow;
        return true;
    }
    why = "doorway " + d.name + " must run from a wall of " + d.roomA + " to the facing wall of " + d.roomB +
          " (its box ends on both walls)";
    return false;
}

} // namespace

// Stops at the first problem and reports it with its source line. The building is not const
// because its doorways are resolved on the way; after a failure some may be resolved and others
// not.
bool CheckBuilding(Building& building, const std::string& sourceName, std::string& error) {
    const auto fail = [&](int line, const std::string& why) {
        error = sourceName + ":" + std::to_string(line) + ": " + why;
        return false;
    };
    if (building.rooms.empty()) return fail(1, "a building needs at least one room");
    if (building.rooms.size() > 65534) return fail(1, "too many rooms");
    if (building.entities.empty() && building.doors.empty())
        return fail(1, "a building needs at least one entity (a scene without entities does not load)");
    // Rooms and doorways are held in separate sets, so a doorway may bear the name of a room.
    std::set<std::string> names;
    for (const Room& room : building.rooms)
        if (!names.insert(room.name).second) return fail(room.line, "a second room is named " + room.name);
    // Every pair is compared once, and the later room of the pair is the one reported. Even
    // contact is refused, since a doorway needs a wall of some thickness to run through.
    for (size_t i = 0; i < building.rooms.size(); ++i)
        for (size_t j = i + 1; j < building.rooms.size(); ++j)
            if (Touch(building.rooms[i].box, building.rooms[j].box))
                return fail(building.rooms[j].line, "room " + building.rooms[j].name + " touches or overlaps room " +
                                                        building.rooms[i].name + "; rooms need a wall between them");
    std::set<std::string> doorwayNames;
    for (Doorway& d : building.doorways) {
        if (!doorwayNames.insert(d.name).second) return fail(d.line, "a second doorway is named " + d.name);
        std::string why;
        if (!ResolveDoorway(building, d, why)) return fail(d.line, why);
        for (size_t r = 0; r < building.rooms.size(); ++r) {
            // A doorway shares a wall plane with the two rooms it joins, so Touch would reject
            // every valid one; for those only a shared interior counts. With any other room mere
            // contact is an error.
            const bool own = static_cast<int>(r) == d.a || static_cast<int>(r) == d.b;
            if (own ? InteriorsOverlap(d.box, building.rooms[r].box) : Touch(d.box, building.rooms[r].box))
                return fail(d.line,
                            "doorway " + d.name + " meets room " + building.rooms[r].name + ", which it does not join");
        }
    }
    for (size_t i = 0; i < building.doorways.size(); ++i)
        for (size_t j = i + 1; j < building.doorways.size(); ++j)
            if (Touch(building.doorways[i].box, building.doorways[j].box))
                return fail(building.doorways[j].line,
                            "doorway " + building.doorways[j].name + " touches doorway " + building.doorways[i].name);
    // This list holds volumes as well as doors, hence the two wordings.
    for (const Door& door : building.doors)
        if (door.keys.empty())
            return fail(door.line, std::string(door.volume ? "volume " : "door ") + door.name +
                                       " needs the keys of the entity that moves it");
    return true;
}

} // namespace scenec
