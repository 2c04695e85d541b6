/*
 * Keeps a scrolling history of measurements in one sprite and copies it to the screen.
 * Measurements arrive through SetClientNetGraphSample, which finds the registered graph, maps the
 * colour to a slot and overwrites that sample's value. Draw calls Step when enough time has
 * passed, and Step plots whatever values the samples hold then, so values that came and went
 * between two steps leave no trace.
 */
#include "ui/hud/UINetGraph.h"

#include "engine/2d/GSprite.h"
#include "engine/GEngine.h"
#include "game/app/GameClient.h"
#include "game/app/PromptBase.h"
#include "platform/clock.h"
#include "ui/hud/HudGame.h"

namespace {

const plat::Rect kTextBox{0, 0, 150, 21};
const plat::Point kNoOffset{0, 0};
constexpr char kSpriteName[] = "UINetGraphSprite";
constexpr uint32_t kTransparent = 0xff00ff;
constexpr uint32_t kBlack = 0x000000;
constexpr int32_t kBottomRow = UINetGraph::kHeight - 1;

UINetGraph* gRegistered = nullptr;

// The client game's four measurements: round trip, send and receive rates, the gap between updates.
constexpr uint32_t kClientColours[] = {GameClient::kBarPing, GameClient::kBarSendRate, GameClient::kBarReceiveRate,
                                       GameClient::kBarUpdateGap};
constexpr int32_t kClientSampleCount = sizeof kClientColours / sizeof kClientColours[0];
// Positions in the registered graph's sample list, in the order of kClientColours; -1 means no
// sample made yet.
int32_t gClientIndices[kClientSampleCount] = {-1, -1, -1, -1};

int32_t ClientSlot(uint32_t colour) {
    for (int32_t i = 0; i < kClientSampleCount; ++i)
        if (kClientColours[i] == colour) return i;
    return -1;
}

} // namespace

UINetGraph::UINetGraph(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile)
    : UIIndicator(root, id, kind, layoutFile, kTextBox, 2, kNoOffset) {
    // The list owns the samples that AddSample makes with new, so nothing else may delete them.
    samples_.SetOwnsElements(true);
    Show();
    if (GEngine* engine = TheHudGame().Resources()) {
        sprite_ = engine->FindOrCreateSprite(kSpriteName, false);
        GSprite* sprite = engine->GetSprite(sprite_);
        // The sprite is looked up by name and may already have a bitmap, which is then reused; the
        // fill and frame below wipe its old picture.
        if (sprite && !sprite->bitmap) sprite->CreateSized(kWidth, kHeight);
        engine->SetSpriteColorKey(sprite_, true);
        engine->FillSprite(sprite_, EngineColour(kTransparent), nullptr, 1.0f);
        engine->FrameSpriteRect(sprite_, EngineColour(kBlack), nullptr);
    }
    lastStep_ = static_cast<uint32_t>(TheHudGame().GameTime());
    if (!gRegistered) gRegistered = this;
}

UINetGraph::~UINetGraph() {
    if (gRegistered == this) gRegistered = nullptr;
    for (int32_t& index : gClientIndices)
        index = -1;
}

UINetGraph* UINetGraph::Registered() {
    return gRegistered;
}

int32_t UINetGraph::AddSample(uint8_t kind, uint32_t colour) {
    auto* sample = new NetGraphSample;
    sample->kind = kind;
    sample->colour = colour;
    return samples_.Add(sample);
}

NetGraphSample* UINetGraph::Sample(int32_t index) const {
    return index >= 0 && index < samples_.Count() ? samples_.At(index) : nullptr;
}

void UINetGraph::Step() {
    GEngine* engine = TheHudGame().Engine();
    if (!engine || !sprite_) return;
    // The picture moves over itself unkeyed, so its transparent part moves too.
    engine->SetSpriteColorKey(sprite_, false);
    // The right and bottom edges are exclusive: columns 1 to 97 move to 0 to 96, rows 1 to 47
    // only. Column 97 is then blackened for the new marks.
    const plat::Rect history{1, 1, kPlotColumn + 1, kBottomRow - 1};
    const plat::Point left{0, 1};
    engine->BlitSprite(sprite_, sprite_, &left, &history);
    engine->SetSpriteColorKey(sprite_, true);
    const plat::Rect column{kPlotColumn, 1, kPlotColumn + 1, kBottomRow - 1};
    engine->FillSprite(sprite_, EngineColour(kBlack), &column, 1.0f);
    for (int32_t i = 0; i < samples_.Count(); ++i) {
        const NetGraphSample* sample = samples_.At(i);
        if (!sample) continue;
        // Value 32768 gives 50 - 25 = 25 and a point in row 24; value 0 gives y 50 and row 49. The
        // product stays below 3.3 million, well within 32 bits.
        const int32_t y = kHeight - static_cast<int32_t>(sample->value) * kHeight / 65535;
        // Rows outside the sprite are clipped away (65535 reaches row -1).
        const plat::Rect mark{kPlotColumn, y - 1, kPlotColumn + 1, sample->kind == 1 ? kBottomRow : y};
        // A kind-1 sample of value 0 has top and bottom both at 49, an empty bar, and is skipped.
        if (mark.bottom > mark.top) engine->FrameSpriteRect(sprite_, EngineColour(sample->colour), &mark);
    }
}

void UINetGraph::Draw() {
    const uint32_t now = plat::timeGetTime();
    // Unsigned subtraction keeps the interval right when the millisecond clock wraps. A long gap
    // still gives a single step.
    if (now - lastStep_ >= kStepMs) {
        lastStep_ = now;
        Step();
    }
    GEngine* engine = TheHudGame().Engine();
    if (!engine || !sprite_) return;
    const plat::Point at{X(), Y()};
    engine->BlitSprite(engine->screenSprite, sprite_, &at, nullptr);
}

void SetClientNetGraphSample(uint32_t colour, uint16_t value) {
    UINetGraph* graph = UINetGraph::Registered();
    const int32_t slot = ClientSlot(colour);
    if (!graph || slot < 0) return;
    int32_t& index = gClientIndices[slot];
    // Index -1 finds no sample, so the first value for a colour adds one; later values reuse it.
    if (!graph->Sample(index)) index = graph->AddSample(0, colour);
    graph->Sample(index)->value = value;
}

int32_t ClientNetGraphSampleIndex(uint32_t colour) {
    const int32_t slot = ClientSlot(colour);
    return slot < 0 ? -1 : gClientIndices[slot];
}
