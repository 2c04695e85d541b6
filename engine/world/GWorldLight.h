#pragma once
// The part of a scene light that solids, cells and light links use: what it
// is, where it reaches, and its links to faces. The scene's light class adds
// its making from entity keys and its changes at run time.
#include <cstdint>

#include "engine/GRenderable.h"
#include "engine/PtrArray.h"
#include "engine/math/GVector.h"
#include "engine/world/GLightLink.h"

class GWorldLight : public TrackedObject {
public:
    // Flag bits.
    static constexpr uint32_t kOn = 0x1;
    static constexpr uint32_t kDynamic = 0x2;
    static constexpr uint32_t kSkipsFaces = 0x4;
    static constexpr uint32_t kSwitchable = 0x8000;

    GWorldLight();
    // Detaches and deletes every link, and leaves every cell.
    virtual ~GWorldLight();
    GWorldLight(const GWorldLight&) = delete;
    GWorldLight& operator=(const GWorldLight&) = delete;

    void AddLink(GLightLink* link) { links.Add(link); }
    bool IsOn() const { return (flags & kOn) != 0; }
    // The light's colour as the 6-bit bytes of the light scaling table.
    void UpdateColourBytes();

    uint32_t type = 0; // 0 point, 1 spot, 2 ambient
    uint32_t flags = 0;
    GVector origin{0, 0, 0};
    GVector aim{0, 0, 0};
    float colour[3] = {0, 0, 0};
    uint8_t colourBytes[3] = {0, 0, 0};
    GVector boxMin{0, 0, 0};
    GVector boxMax{0, 0, 0};
    float hotspot = 0, falloff = 0;
    float startRange = 0, endRange = 0;
    float endRangeSquared = 0, inverseEndRangeSquared = 0;
    ObjectPtrArray<GLightLink> links{100}; // owned
    GCellList cells{20};
};
