// The frame statistics overlay of GEngine: the frame rate and the current
// rasteriser's counters, redrawn every two seconds into a sprite that each
// frame copies onto the screen.
#include <cstdio>

#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/render/GRasterizer.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kRefreshMs = 2000;
constexpr int kStatsHeight = 200;
constexpr int kLineStep = 13;
constexpr uint32_t kWhite = 0xFFFFFF;

} // namespace

// Call this once per frame, because each call counts as one frame. The text is redrawn only on a
// refresh, so extra is read only then; on other frames the sprite keeps its older text.
void GEngine::DrawStats(const char* extra) {
    const EngineGlobals& g = *gEngineGlobals;
    ++stats.frames;
    const uint32_t now = plat::timeGetTime();
    if (stats.refreshTime == 0) stats.refreshTime = now;
    if (stats.sprite == 0) stats.sprite = CreateSprite("__stats__", g.gameWidth, kStatsHeight);

    // Unsigned subtraction survives the clock's wrap to zero: a start at 0xFFFFFFFB and a now of 5
    // give 10.
    const uint32_t elapsed = now - stats.refreshTime;
    if (elapsed > kRefreshMs) {
        // 150 frames in 2500 ms give 150 * 1000 / 2500 = 60. The real elapsed time is used, since
        // a refresh comes somewhat later than 2000 ms.
        stats.fps = static_cast<float>(stats.frames * 1000.0 / elapsed);
        stats.frames = 0;
        stats.refreshTime = now;
        stats.lineY = 0;
        FillSprite(stats.sprite, 0, nullptr, 1.0f);
        const GRasterizer* r = g.rasterizer;
        const int rebuilt = r ? r->lightmapsRebuilt : 0, inView = r ? r->polysInView : 0;
        const int clipped = r ? r->polysClipped : 0, unclipped = r ? r->polysUnclipped : 0;
        char line[256];
        std::snprintf(line, sizeof line,
                      "fps=%.1f, lmaps rebuilt=%d, map polys in pvs=%d, rendered clipped=%d, rendered unclipped=%d, "
                      "total rendered=%d",
                      static_cast<double>(stats.fps), rebuilt, inView, clipped, unclipped, clipped + unclipped);
        // lineY is both the pen and the height used so far: two lines leave it at 26, a third for
        // extra at 39.
        const auto drawLine = [this](const char* text) {
            const plat::Point at{0, stats.lineY};
            DrawSpriteText(stats.sprite, text, &at, kWhite, 0);
            stats.lineY += kLineStep;
        };
        drawLine(line);
        std::snprintf(line, sizeof line, "Total map polys=%d", r ? r->mapPolys : 0);
        drawLine(line);
        if (extra) drawLine(extra);
    }

    // Until the first refresh lineY is 0 and nothing is copied. Later only the written rows are,
    // not the full 200.
    if (stats.lineY > 0) {
        const plat::Rect rows{0, 0, g.gameWidth, stats.lineY};
        const plat::Point origin{0, 0};
        BlitSprite(screenSprite, stats.sprite, &origin, &rows);
    }
}
