#pragma once
// One screen rectangle drawn over the 3-D picture: a sprite blitted to the
// back buffer, or a quad, textured or flat and tinted. Screen coordinates are
// pixels, y downwards. The game owns these; they are in no engine table.
#include <cstdint>

#include "engine/GResource.h"
#include "platform/types.h"

class GRenderContext;

class GPolySprite : public GResource {
public:
    explicit GPolySprite(const char* name) : GResource(name) {}
    ~GPolySprite() override = default;

    const char* TypeName() const override { return "polysprite"; }
    // No rectangle is the empty one (0, 0, 0, 0). Returns the texture handle.
    ResourceHandle Set(const plat::Point& position, const plat::Rect* rect, uint32_t colour, ResourceHandle sprite,
                       ResourceHandle texture);
    // With a sprite: the rectangle of the sprite blitted at the position. Else the
    // rectangle moved to the position, filled with the colour under the software
    // rasteriser when there is no texture, otherwise drawn as a quad.
    virtual void Render(GRenderContext* context);

    ResourceHandle sprite = 0;
    ResourceHandle texture = 0;
    plat::Point position;
    plat::Rect rect;
    uint32_t colour = 0; // ARGB, alpha in the top byte
};
