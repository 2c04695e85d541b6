#pragma once
// The generated figure walking a loop on the lobby floor: its mesh and skeleton from the
// engine's tables, the walk clip looped by an animation controller, and the clip's root motion
// carrying it along the loop, turning towards each corner in turn.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ResourceTable.h"
#include "engine/anim/GAnimController.h"
#include "engine/math/GVector.h"

class GEngine;
class GRenderable;
class GSkin;

class DemoFigure {
public:
    static constexpr const char* kMeshName = "figure";
    static constexpr const char* kWalkName = "figure_walk";
    // Corners of the loop, walked in order and back to the first: inside the lobby, in front of
    // the start camera, crossing the view of the office door.
    static constexpr GVector kPath[] = {{250, 0, 90}, {250, 0, 200}, {310, 0, 200}, {310, 0, 90}};
    static constexpr size_t kCorners = sizeof kPath / sizeof kPath[0];
    static constexpr float kTurnRate = 3.0f;        // radians per second
    static constexpr float kArriveDistance = 12.0f; // a corner this near counts as reached
    // A longer gap between two updates (a stall, a paused clock) is walked as this much.
    static constexpr uint32_t kLongestStepMs = 250;

    DemoFigure() = default;
    ~DemoFigure();
    DemoFigure(const DemoFigure&) = delete;
    DemoFigure& operator=(const DemoFigure&) = delete;

    // Stands the figure at the first corner of the level of the scene handle, facing the second.
    // False, with nothing shown, when one of its files is not among the engine's files; missing
    // then names that file.
    bool Open(GEngine& engine, ResourceHandle scene, std::string& missing);
    void Close();
    bool IsOpen() const { return skin_ != nullptr; }

    // Advances the walk to the engine time and stands the figure where it has walked.
    void Advance(uint32_t timeMs);

    // What the world draws; null while closed.
    GRenderable* Renderable() const;
    GSkin* Skin() const { return skin_; }
    const GVector& Position() const { return position_; }
    float Heading() const { return heading_; } // radians from +z towards +x
    size_t NextCorner() const { return next_; }

private:
    void Steer(float seconds);
    void Place();

    GSkin* skin_ = nullptr;
    ResourceHandle walk_ = 0;
    std::unique_ptr<GAnimController> controller_;
    GVector position_ = kPath[0];
    float heading_ = 0.0f;
    size_t next_ = 1;
    uint32_t lastTimeMs_ = 0;
    bool advanced_ = false;
};
