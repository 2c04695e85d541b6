// Drawing entry points of the solids: the world from the camera's cell (or
// from the void), and a movable solid in the full view through its transform.
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/math/GBounds.h"
#include "engine/render/GRasterizer.h"
#include "engine/render/GRenderContext.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldScene.h"
#include "engine/world/SolidDrawing.h"
#include "engine/world/WorldRender.h"

namespace {

// Every program that can draw a world has its hooks in place, as the render layer does with its own.
const bool kWorldRenderHooksInstalled = (InstallWorldRenderHooks(), true);

// In seconds, as every renderable keeps its last draw time (skins freeze on it).
float GameTime() {
    GEngine* game = gEngineGlobals->game;
    return game ? static_cast<float>(game->GetTime() * 0.001) : 0.0f;
}

} // namespace

void GWSolid::Render(GRenderContext* context, GRenderable** renderables, int32_t count) {
    GRasterizer* r = CurrentRasterizer();
    drawTime = GameTime();
    if (!context || !r || !context->transform) return;
    if (GCell* cell = FindCellAt(context->eye)) return RenderFromCell(*cell, *context, renderables, count);
    GFaceView view = FaceViewOf(*context);
    RenderFaceRasterizer faces(*r, *context, context->transform);
    DrawFromTheVoid(view, faces);
}

void GDSolid::Render(GRenderContext* context, GRenderable**, int32_t) {
    GRasterizer* r = CurrentRasterizer();
    if (!context || !r || !context->parent || !context->parent->transform) return;
    if (context->CullBox(GBounds{boundsMin, boundsMax}) == 0) return;
    // The whole view, not the portal's window: the solid may reach through the doorway.
    GRenderContext& root = *context->parent;
    const GTransform* kept = root.transform;
    if (!transform.IsIdentity()) {
        // Deferred faces keep the placed view until the list is drawn.
        auto* placed = static_cast<GTransform*>(r->AllocScratch(sizeof(GTransform)));
        if (!placed) return;
        *placed = transform;
        placed->Multiply(*root.transform);
        kept = placed;
    }
    GFaceView view = FaceViewOf(root);
    RenderFaceRasterizer faces(*r, root, kept);
    DrawInView(view, faces, GameTime());
}

void GWSolid::DrawFromTheVoid(GFaceView& view, GFaceRasterizer& rasterizer) {
    GEngine* game = gEngineGlobals->game;
    const int32_t mode = game ? game->lightingMode : 3;
    if (game && mode == 4) game->lightingMode = 2;
    const uint32_t light = view.lightColour;
    // (1, 0.25, 0.25), each channel truncated to a byte.
    view.lightColour = 0xFF3F3F;
    const GFaceView* one = &view;
    for (uint32_t i = 0; i < CellCount(); ++i)
        DrawCollisionTree(&one, 1, Cell(i)->CollisionTree(), true, rasterizer);
    view.lightColour = light;
    ++vertexStamp;
    if (game) game->lightingMode = mode;
}

void GDSolid::DrawInView(GFaceView& root, GFaceRasterizer& rasterizer, float gameTime) {
    const GEngine* game = gEngineGlobals->game;
    const GWSolid* world = Scene() ? Scene()->World() : nullptr;
    if (game && game->lightingMode == 4 && world && world->lightmapsLoaded && drawTime != gameTime) UpdateLighting();
    drawTime = gameTime;
    if (root.mirror)
        drawMirrorPass = gEngineGlobals->mirrorPassNumber;
    else
        drawViewPass = gEngineGlobals->viewPassNumber;
    const GFaceView* one = &root;
    if (transform.IsIdentity()) {
        DrawCollisionTree(&one, 1, collision, true, rasterizer);
    } else {
        const GTransform view = root.transform;
        const GVector eye = root.eye;
        GTransform placed = transform;
        placed.Multiply(view);
        root.transform = placed;
        inverse.TransformPoint(root.eye, eye);
        DrawCollisionTree(&one, 1, collision, true, rasterizer);
        root.transform = view;
        root.eye = eye;
    }
    ++vertexStamp;
}
