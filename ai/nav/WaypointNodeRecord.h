#pragma once
// The compact records the navigation database keeps of the map's waypoint
// and threat nodes.
#include <cstdint>
#include <functional>

#include "ai/nav/GridPoint.h"

struct WaypointNodeRecord {
    GridPoint point;
    WaypointNodeRecord* links[9] = {};
    uint16_t cell = 65535;
    uint8_t slot = 0;
    uint16_t index = 0;
    uint8_t isStop = 0;
    int32_t stopRadius = 0;
    uint8_t isEscape = 0;
    uint8_t isCover = 0;
    uint8_t reached[2] = {};
    uint8_t explicitLinks = 0;
    uint8_t ignoreMask = 0;

    // Links to the nearest visible records per direction (nothing with explicit links).
    void BuildNodeLinks();
    // The first two linked records in other cells; true when a was found.
    bool FindLinksToOtherCells(WaypointNodeRecord*& a, WaypointNodeRecord*& b) const;
    // Some link leads into another cell.
    bool IsPassage() const;
};

struct ThreatNodeRecord {
    GridPoint point;
    uint16_t cell = 65535;
};

// Whether a node reaches another of its cell; installed by the cell search (none: unchecked).
using WaypointPathCheck = std::function<bool(const WaypointNodeRecord& from, const WaypointNodeRecord& to)>;
extern WaypointPathCheck gWaypointPathCheck;

// False when the user cancelled during the progress display.
bool ValidateWaypointNodes(bool full);
