#pragma once
// A recipe for drawing a texture and its lightmap in one pass on a device with
// two or more texture stages: it sets the stage states, switches the lightmap
// stage on and off, and tests whether the device takes it. The device set-up
// keeps the first one that passes as the engine's shader.
#include "engine/Memory.h"

namespace plat {
class Direct3DDevice;
}

class GMultitextureShader : public TrackedObject {
public:
    virtual ~GMultitextureShader() = default;
    // Sets the stage states and validates them on the device; the lightmap stage is off afterwards.
    virtual bool Test(plat::Direct3DDevice* device) = 0;
    virtual void Enable(plat::Direct3DDevice* device) = 0;
    virtual void Disable(plat::Direct3DDevice* device) = 0;
    // The set-up's note when it is chosen.
    virtual const char* ChosenNote() const = 0;
};
