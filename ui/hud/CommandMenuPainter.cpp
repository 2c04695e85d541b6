/*
 * Draws the command menu through the engine's sprites. Each line of text is rendered into an
 * off-screen sprite of its own, found by name, and copied to the screen separately, so text stays
 * in its sprite until ClearLines blanks it. The drawing calls do nothing while there is no engine.
 * A painter set from outside takes the place of this one for callers of TheCommandMenuPainter.
 */
#include "ui/hud/CommandMenuPainter.h"

#include <algorithm>
#include <cstdio>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/2d/GSprite.h"
#include "game/data/GameFont.h"
#include "ui/hud/CommandGame.h"

namespace {

constexpr uint32_t kTransparent = 0xff00ff;

class EnginePainter : public CommandMenuPainter {
public:
    void FrameRect(const plat::Rect& rect, uint32_t colour) override {
        if (GEngine* engine = Engine()) engine->FrameSpriteRect(engine->screenSprite, colour, &rect);
    }
    void ClearLines() override {
        GEngine* engine = Engine();
        if (!engine) return;
        for (int32_t i = 0; i < kLineSprites; ++i)
            engine->FillSprite(Line(*engine, i), kTransparent, nullptr, 1.0f);
    }
    void DrawLineText(int32_t slot, const char* fontName, const char* text, int32_t x) override {
        GEngine* engine = Engine();
        Font* font = TheCommandGame().GetFont(fontName);
        // A slot outside 0 to 19 is dropped, because Line would make a sprite for it under a new
        // name that ClearLines does not reach.
        if (!engine || !font || slot < 0 || slot >= kLineSprites) return;
        const plat::Point origin{x, 0};
        const plat::Rect box{0, 0, 250, 30};
        font->DrawTextBox(text, Line(*engine, slot), &origin, &box, 0, 0, 0, nullptr);
    }
    void BlitLine(int32_t slot, int32_t x, int32_t y) override {
        GEngine* engine = Engine();
        if (!engine || slot < 0 || slot >= kLineSprites) return;
        const plat::Point at{x, y};
        engine->BlitSprite(engine->screenSprite, Line(*engine, slot), &at, nullptr);
    }
    void MeasureText(Font* font, const char* text, int32_t& width, int32_t& height) override {
        width = height = 0;
        if (!font || !text) return;
        // Each glyph's width and the font's spacing after it (1 in the classic fonts).
        const int32_t spacing = std::max(1, font->GetSpacing());
        for (const char* p = text; *p; ++p) {
            // Unsigned, so that characters above 127 do not become negative glyph numbers.
            const auto c = static_cast<uint8_t>(*p);
            // The last glyph's spacing counts too: widths 5 and 7 with spacing 1 measure 14.
            width += font->GetCharWidth(c) + spacing;
            height = std::max(height, font->GetSpriteHeight());
        }
    }

private:
    static GEngine* Engine() { return gEngineGlobals ? gEngineGlobals->game : nullptr; }
    // "UICommandMenuEntry_%d", given its pixels on first use with its colour key on.
    static ResourceHandle Line(GEngine& engine, int32_t slot) {
        char name[40];
        std::snprintf(name, sizeof name, "UICommandMenuEntry_%d", static_cast<int>(slot));
        const ResourceHandle handle = engine.FindOrCreateSprite(name, false);
        GSprite* sprite = engine.GetSprite(handle);
        if (sprite && !sprite->bitmap) {
            sprite->CreateSized(kLineWidth, kLineHeight);
            sprite->SetColorKey(true);
            sprite->Fill(kTransparent, nullptr, 1.0f);
        }
        return handle;
    }
};

EnginePainter sEnginePainter;
CommandMenuPainter* sPainter = nullptr;

} // namespace

// Only the pointer is kept, so the painter must live until another one or null is set.
void SetCommandMenuPainter(CommandMenuPainter* painter) {
    sPainter = painter;
}

CommandMenuPainter& TheCommandMenuPainter() {
    return sPainter ? *sPainter : sEnginePainter;
}
