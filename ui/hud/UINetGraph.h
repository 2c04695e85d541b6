#pragma once
// HUD element 37: a 100 by 50 picture of the client's network measurements.
// Every step, at most one each 100 ms, moves the history one pixel to the left
// and plots each sample's current value in column 97 (0 the bottom, 65535 the
// top); a kind-1 sample is a bar down to the bottom edge, any other a point.
// The first graph made is the registered one, which alone receives the client
// game's samples; its end clears the registration and the client's sample
// indices, so the next graph made registers and gets samples of its own.
#include <cstdint>

#include "engine/GResource.h"
#include "engine/PtrArray.h"
#include "ui/hud/UIIndicator.h"

struct NetGraphSample {
    uint8_t kind = 0;
    uint32_t colour = 0; // 0xRRGGBB
    uint16_t value = 0;
};

class UINetGraph : public UIIndicator {
public:
    static constexpr int32_t kWidth = 100;
    static constexpr int32_t kHeight = 50;
    static constexpr int32_t kPlotColumn = 97;
    static constexpr uint32_t kStepMs = 100;

    UINetGraph(HudRoot& root, int32_t id, int32_t kind, const char* layoutFile);
    ~UINetGraph() override;

    // Steps when due, then shows the picture; drawn whether shown or not.
    void Draw() override;

    // The new sample's index in the list.
    int32_t AddSample(uint8_t kind, uint32_t colour);
    NetGraphSample* Sample(int32_t index) const;
    int32_t SampleCount() const { return samples_.Count(); }
    ResourceHandle GraphSprite() const { return sprite_; }
    uint32_t LastStepTime() const { return lastStep_; }

    // The graph that receives the client's samples; null when there is none.
    static UINetGraph* Registered();

private:
    void Step();

    ObjectPtrArray<NetGraphSample> samples_{20};
    ResourceHandle sprite_ = 0;
    uint32_t lastStep_ = 0;
};

// The client game's measurements as samples of the registered graph, one per
// colour, each made (kind 0) on its first value and found again by the index
// kept here. Nothing happens without a registered graph.
void SetClientNetGraphSample(uint32_t colour, uint16_t value);
// The index kept for the colour; -1 when it has none.
int32_t ClientNetGraphSampleIndex(uint32_t colour);
