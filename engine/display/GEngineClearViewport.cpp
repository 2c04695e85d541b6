// GEngine::ClearViewport: the 3-D view's rectangle cleared through the Direct3D viewport.
#include "engine/DirectXError.h"
#include "engine/GEngine.h"
#include "engine/display/Adapters.h"
#include "platform/device3d.h"

// Clears the rectangle held in the viewport fields to the given colour, to depth 1.0, or to both.
// Depth is skipped without a z-buffer, and the call does nothing when no flag remains or no
// viewport exists.
void GEngine::ClearViewport(uint32_t colour, int clearColour, int clearDepth) {
    uint32_t flags = clearColour ? plat::D3DCLEAR_TARGET : 0;
    if (clearDepth && zBuffer) flags |= plat::D3DCLEAR_ZBUFFER;
    if (!flags || !viewport3D) return;
    const plat::Rect rect{viewportLeft, viewportTop, viewportLeft + viewportWidth, viewportTop + viewportHeight};
    VESK_DX(viewport3D->Clear2(1, &rect, flags, colour, 1.0f, 0));
}
