#pragma once
// Level geometry that moves at run time (doors, hatches, movers). Its
// geometry stays in its own frame; a rigid transform places it in the world,
// and every query goes through that transform.
#include <cstdint>

#include "engine/math/GTransform.h"
#include "engine/world/GCollisionNode.h"
#include "engine/world/GSolid.h"

class GFaceRasterizer;
struct GFaceView;

class GDSolid : public GSolid {
public:
    GDSolid(const char* name, GWorldScene* scene);
    ~GDSolid() override;

    uint32_t MemoryUsage(uint32_t& secondBytes) override;
    void Render(GRenderContext* context, GRenderable** renderables, int32_t count) override;
    void ComputeBounds() override;
    void ClearDynamicLights() override;
    int LoadFromStream(GStream& stream, uint32_t* header) override;
    int SphereTest(const GVector& centre, float radius, float& outDistanceSquared, GVector& outPoint) override;
    int BoxTest(const GVector& centre, float halfWidth, float above, float below, float& outDistanceSquared,
                GVector& outPoint) override;
    // No hit unless the segment enters the world bounds within the limit and
    // hits nearer than it.
    GSolidHit& RayCast(GSolidHit& out, const GVector& start, const GVector& end, float limitSquared,
                       uint32_t mask) override;
    int ReadLightmapPlacement(GStream& stream) override;

    // Places the solid; a transform within 0.001 of the current one in every
    // element, or one that cannot be inverted, changes nothing.
    void SetTransform(const GTransform& newTransform);
    // Links the dynamic lights of its cells to its faces and rebuilds the lit faces.
    void UpdateLighting();
    // Draws the solid in the root view (the whole view, not a portal's window) once the render context has
    // let its world bounds through: dynamic lights at most once per game time, the solid's transform put
    // before the view's and the eye taken into the solid's frame for the time of drawing.
    void DrawInView(GFaceView& root, GFaceRasterizer& rasterizer, float gameTime);

    GTransform transform = kIdentityTransform;
    GTransform inverse = kIdentityTransform;
    uint32_t dynamicLightsPresent = 0;
    GVector centre{0, 0, 0};
    GCollisionNode collision;
};
