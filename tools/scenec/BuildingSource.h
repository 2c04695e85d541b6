#pragma once
// The text description of a building that scenec compiles: rooms as boxes,
// doorways through the walls between them, closable doors, and entities.
//
//   # comment                     (to the end of the line)
//   texscale 64                   world units per texture repeat (default 64)
//   solid 0x80 0                  contents class bits and surface type of the walls' solid (default 0x80 0:
//                                 a wall to every trace, and cover to the AI's grid trace)
//   surface <texture> <type>      the surface type (0 to 15, or a material name such as Carpet) of the
//                                 solid behind that texture; a floor's texture wins over a wall's
//   room <name>                   a cell; its box is the space inside its walls
//       box <x0> <y0> <z0> <x1> <y1> <z1>
//       texture <sides> <name>    sides: all walls floor ceiling north south east west
//       colour <r> <g> <b>        vertex colour of its faces, 0..255 (default 255 255 255)
//       sky <name>                optional sky box
//   end
//   doorway <name> <room> <room>  a passage whose two ends lie on facing walls of the rooms
//       box ... / texture ... / colour ...
//   end
//   door <name>                   a movable solid, placed as it rests (shut)
//       box ... / texture ... / colour ...
//       key <key> <value>         keys of the entity that moves it; its tag names this solid
//   end
//   volume <name>                 a movable solid that is never lit, anywhere in a room, for an
//       box ... / key ...         entity that is not drawn (a trigger): it only collides
//   end
//   entity
//       key <key> <value>         values with blanks are quoted: key origin "64 0 64"
//   end
//
// North is +z, east +x, up +y. Names of rooms and textures hold at most 31 characters.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace scenec {

enum Side : int { kWest = 0, kEast, kFloor, kCeiling, kSouth, kNorth, kSideCount };

// The side facing the given axis (0 x, 1 y, 2 z) at its low (false) or high end.
inline Side SideOf(int axis, bool high) {
    return static_cast<Side>(axis * 2 + (high ? 1 : 0));
}

struct Box {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};

struct Surface {
    std::string texture[kSideCount] = {"default", "default", "default", "default", "default", "default"};
    uint32_t colour = 0xFFFFFFFF; // ARGB
};

using KeyValues = std::vector<std::pair<std::string, std::string>>;

struct Room {
    std::string name;
    Box box;
    Surface surface;
    std::string sky;
    int line = 0;
};

struct Doorway {
    std::string name, roomA, roomB;
    Box box;
    Surface surface;
    int line = 0;
    // Filled by the check: the rooms' indices, the axis it runs along, and
    // whether room A lies at the low end of that axis.
    int a = -1, b = -1, axis = 0;
    bool aAtLow = true;
};

struct Door {
    std::string name;
    Box box;
    Surface surface;
    KeyValues keys;
    int line = 0;
    // A volume: no lightmap, no texture of its own.
    bool volume = false;
};

struct Entity {
    KeyValues keys;
    int line = 0;
};

struct Building {
    float texScale = 64.0f;
    uint16_t solidContents = 0x80;
    // Texture name (any case) and surface type.
    std::vector<std::pair<std::string, int>> surfaces;
    std::vector<Room> rooms;
    std::vector<Doorway> doorways;
    std::vector<Door> doors;
    std::vector<Entity> entities;
};

// Parses the text; on failure returns false with "<sourceName>:<line>: <what>" in error.
bool ParseBuilding(const std::string& text, const std::string& sourceName, Building& out, std::string& error);
// Resolves doorways and checks that the rooms, doorways and doors fit together.
bool CheckBuilding(Building& building, const std::string& sourceName, std::string& error);

} // namespace scenec
