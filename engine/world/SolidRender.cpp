// Drawing entry points of the solids. Render takes the camera's render
// context, which the render library provides; until it exists Render draws
// nothing, and the parts that stand on a face view alone are here.
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/world/GDSolid.h"
#include "engine/world/GWSolid.h"
#include "engine/world/GWorldScene.h"
#include "engine/world/SolidDrawing.h"

void GWSolid::Render(GRenderContext*, GRenderable**, int32_t) {}

void GDSolid::Render(GRenderContext*, GRenderable**, int32_t) {}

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
