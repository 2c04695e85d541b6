// Each kind of sprite a player sees most, drawn by the Direct3D rasteriser on
// the reference device: a facing glow, a lit corona, a placed panel and a label.
#include "SpriteVarsSupport.h"
#include "engine/display/tests/Golden.h"
#include "game/entity/NetVarSprite.h"

TEST_F(SpriteVarTest, FourSpriteKindsDrawnTogether) {
    UseFont("Baz_12pt_WHITE");
    NetVarSprite glow, corona, panel, label;
    glow.SetSprite(Row("glow"));
    glow.SetPosition({-5, 2, 20});
    glow.SetColor(1.0f, 0.8f, 0.6f);
    corona.SetSprite(Row("corona"));
    corona.SetPosition({2.5f, 2, 9});
    corona.SetColor(1.0f, 0.9f, 0.5f);
    GTransform tilted = kIdentityTransform;
    tilted.RotateY(0.6f);
    tilted.Translate(-4, -3, 18);
    panel.SetSprite(Row("panel"));
    panel.SetTransform(tilted);
    label.SetSprite(Row("label"));
    label.SetPosition({4, -3, 16});
    label.Object()->SetText("Exit\nhere");

    gEngineGlobals->frameNumber = 100;
    game->BeginFrame();
    game->ClearViewport(0xFF203040, 1, 1);
    GRenderContext& view = Context();
    // The corona traces clear on its first draw and is lit in full by the next.
    corona.Object()->Render(&view, nullptr, 0);
    app.gameTime = 0.5f;
    corona.Update(0.5f, false);
    GRenderable* objects[4];
    int count = 0;
    for (NetVarSprite* var : {&panel, &glow, &label, &corona})
        count += var->GetRenderObject(objects + count, 4 - count);
    ASSERT_EQ(count, 4);
    for (GRenderable* object : objects)
        object->Render(&view, nullptr, 0);
    GRasterizer* r = CurrentRasterizer();
    EXPECT_GT(r->deferredCount, 0) << "the corona is blended";
    view.DrawDeferredList(r->deferred, r->deferredCount);
    r->deferredCount = 0;
    game->EndFrame();
    game->GEngine::PresentFrame();
    golden::ExpectLastFrameMatches(VESK_TEST_FIXTURES, "sprite_kinds.png");
}
