// The network graph: its steps at most every 100 ms, the column they plot,
// and the one registered graph that takes the client game's samples.
#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "game/app/GameClient.h"
#include "game/app/PromptBase.h"
#include "game/entity/HudService.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "ui/hud/HudInstall.h"
#include "ui/hud/UINetGraph.h"

namespace hudtest {
namespace {

// Drives a UINetGraph by hand and reads its picture back pixel by pixel. The clock stands still
// until a test moves it, so a step comes when a test advances the time and draws. Samples are
// either added to a graph directly or sent through the HudService, which passes them to the
// registered graph. RowsOf turns one column of the sprite into a list of rows that a test can
// compare. The registration test needs InstallHud before it asks for the service and UninstallHud
// at its end.
constexpr int32_t kColumn = UINetGraph::kPlotColumn;

class NetGraphTest : public HudTest {
protected:
    // The clock is frozen before Build, so the graph is made at a known time and its steps do not
    // depend on how fast the test runs.
    void SetUp() override {
        HudTest::SetUp();
        plat::headless::FreezeClock(50000);
        Build();
    }
    UINetGraph& Graph() { return *dynamic_cast<UINetGraph*>(root->FindHudElement(37)); }
    GEngine& Engine() { return *gEngineGlobals->game; }
    uint32_t At(UINetGraph& graph, int32_t x, int32_t y) { return Engine().GetSpritePixel(graph.GraphSprite(), x, y); }
    // The 0xRRGGBB colour as the 16-bit sprite keeps it, in the engine's 0x00BBGGRR.
    static uint32_t Q(uint32_t rgb) { return EngineColour(rgb) & 0xF8FCF8; }
    // The rows of the column that hold the colour.
    std::vector<int32_t> RowsOf(UINetGraph& graph, int32_t x, uint32_t rgb) {
        // Colours are compared after the 16-bit rounding in Q, which keeps five bits of red and
        // blue and six of green: 0x00FF00 is looked for as 0x00FC00.
        std::vector<int32_t> rows;
        for (int32_t y = 0; y < UINetGraph::kHeight; ++y)
            if (At(graph, x, y) == Q(rgb)) rows.push_back(y);
        return rows;
    }
    // One draw a step later.
    void StepOnce(UINetGraph& graph) {
        // The new time is counted from the frozen one, so repeated calls add up, each a full step
        // after the last.
        plat::headless::FreezeClock(plat::timeGetTime() + UINetGraph::kStepMs);
        graph.Draw();
    }
};

// The officers' layouts serve a single mission as well as co-op: there the graph would be an
// empty box with nothing to plot, so only a network game builds it.
TEST_F(NetGraphTest, OnlyANetworkGameBuildsTheGraph) {
    EXPECT_NE(root->FindHudElement(37), nullptr);
    // The flag takes effect while the HUD is being built, so Build has to run again after the
    // change.
    game.network = false;
    Build();
    EXPECT_EQ(root->FindHudElement(37), nullptr);
}

// After one step the column to the left still holds the old transparent colour, since the shift
// moves what was there before the new column is painted. The black of the first step reaches it
// with the second.
TEST_F(NetGraphTest, WithoutSamplesEachStepBlackensColumn97AndMovesTheRestLeft) {
    UINetGraph& graph = Graph();
    EXPECT_EQ(At(graph, kColumn, 20), Q(0xFF00FF)) << "transparent inside the outline before the first step";
    EXPECT_EQ(At(graph, 0, 20), 0u) << "the outline";
    StepOnce(graph);
    EXPECT_EQ(RowsOf(graph, kColumn, 0x000000).size(), 49u) << "rows 1-47 and the outline's top and bottom";
    EXPECT_EQ(At(graph, kColumn - 1, 20), Q(0xFF00FF));
    StepOnce(graph);
    EXPECT_EQ(At(graph, kColumn - 1, 20), 0u) << "the last column moved one to the left";
    EXPECT_EQ(At(graph, kColumn, 20), 0u);
}

// The rows fit 49 - value * 50 / 65535 in whole numbers: 32768 gives 49 - 25 = 24, and 65535 gives
// -1, where nothing is drawn. Kind 0 marks that one row. Kind 1 fills on down to row 48 and leaves
// the outline's bottom row alone.
TEST_F(NetGraphTest, AValueMarksItsRowAndABarFillsDownToTheBottom) {
    const struct {
        uint8_t kind;
        uint16_t value;
        std::vector<int32_t> rows;
    } cases[] = {
        {0, 65535, {}}, // row -1: above the picture
        {0, 0, {49}},   // the outline's bottom row
        {0, 32768, {24}},
        {1, 32768, {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                    37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " value " << c.value);
        // Each case gets its own graph, so samples and columns of the case before cannot show up
        // in its picture.
        UINetGraph lone(*root, 37, kIndNetGraph, "UIOfficerLead.dat");
        const int32_t index = lone.AddSample(c.kind, 0x00FF00);
        lone.Sample(index)->value = c.value;
        StepOnce(lone);
        EXPECT_EQ(RowsOf(lone, kColumn, 0x00FF00), c.rows);
    }
}

TEST_F(NetGraphTest, StepsComeAtMostEvery100MsAndTheSamePictureShowsBetween) {
    UINetGraph& graph = Graph();
    const int32_t index = graph.AddSample(0, 0x0000FF);
    graph.Sample(index)->value = 32768;
    StepOnce(graph);
    const uint32_t first = graph.LastStepTime();
    // The value changes between two steps, so row 24 must stay in the picture until the next step
    // reads the sample again.
    graph.Sample(index)->value = 0;
    for (uint32_t ms : {1u, 40u, 99u}) {
        plat::headless::FreezeClock(first + ms);
        graph.Draw();
        graph.Draw();
        EXPECT_EQ(graph.LastStepTime(), first) << ms << " ms later";
    }
    EXPECT_EQ(RowsOf(graph, kColumn, 0x0000FF), (std::vector<int32_t>{24})) << "no new column yet";
    EXPECT_TRUE(RowsOf(graph, kColumn - 1, 0x0000FF).empty());
    // Exactly 100 ms is enough: the mark in row 24 moves one column left and the new value 0 lands
    // in row 49.
    plat::headless::FreezeClock(first + 100);
    graph.Draw();
    EXPECT_EQ(graph.LastStepTime(), first + 100);
    EXPECT_EQ(RowsOf(graph, kColumn - 1, 0x0000FF), (std::vector<int32_t>{24}));
    EXPECT_EQ(RowsOf(graph, kColumn, 0x0000FF), (std::vector<int32_t>{49}));
}

TEST_F(NetGraphTest, OnlyTheFirstGraphTakesTheClientsSamplesUntilItGoes) {
    InstallHud();
    HudService& hud = TheHudService();
    UINetGraph& first = Graph();
    ASSERT_EQ(UINetGraph::Registered(), &first);
    EXPECT_TRUE(hud.HasNetStatsGraph());
    auto second = std::make_unique<UINetGraph>(*root, 37, kIndNetGraph, "UIOfficerLead.dat");
    hud.SetNetGraphBar(GameClient::kBarPing, 100);
    hud.SetNetGraphBar(GameClient::kBarUpdateGap, 200);
    hud.SetNetGraphBar(GameClient::kBarPing, 300);
    ASSERT_EQ(first.SampleCount(), 2) << "one sample a measurement, made on its first value";
    EXPECT_EQ(first.Sample(ClientNetGraphSampleIndex(GameClient::kBarPing))->value, 300);
    EXPECT_EQ(first.Sample(ClientNetGraphSampleIndex(GameClient::kBarUpdateGap))->value, 200);
    EXPECT_EQ(first.Sample(0)->kind, 0);
    EXPECT_EQ(second->SampleCount(), 0) << "made while another was registered";
    StepOnce(*second);
    EXPECT_EQ(RowsOf(*second, kColumn, 0x000000).size(), 49u) << "it still draws";

    // The first graph belongs to the root and the second to this test, so resetting the root ends
    // the registered one and leaves the other alive.
    root.reset();
    EXPECT_EQ(UINetGraph::Registered(), nullptr);
    EXPECT_FALSE(hud.HasNetStatsGraph());
    EXPECT_EQ(ClientNetGraphSampleIndex(GameClient::kBarPing), -1);
    EXPECT_EQ(ClientNetGraphSampleIndex(GameClient::kBarUpdateGap), -1);
    hud.SetNetGraphBar(GameClient::kBarPing, 400);
    EXPECT_EQ(second->SampleCount(), 0) << "the second never registers by itself";
    second.reset();

    Build();
    UINetGraph& next = Graph();
    EXPECT_EQ(UINetGraph::Registered(), &next);
    hud.SetNetGraphBar(GameClient::kBarSendRate, 500);
    ASSERT_EQ(next.SampleCount(), 1);
    // The measurement's constant doubles as the colour of its sample.
    EXPECT_EQ(next.Sample(ClientNetGraphSampleIndex(GameClient::kBarSendRate))->colour, GameClient::kBarSendRate);
    UninstallHud();
}

} // namespace
} // namespace hudtest
