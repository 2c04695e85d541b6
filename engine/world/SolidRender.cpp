// Drawing entry points of the solids. They need the camera's render context
// and the rasteriser; until those exist they draw nothing.
#include "engine/world/GDSolid.h"
#include "engine/world/GWSolid.h"

void GWSolid::Render(GRenderContext*, GRenderable**, int32_t) {}

void GDSolid::Render(GRenderContext*, GRenderable**, int32_t) {}
