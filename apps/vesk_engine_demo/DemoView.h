#pragma once
// The demo building as the driver shows it: the scene loaded, its doors
// standing open, the figure walking in the lobby, a camera in the lobby looking
// through the office door, and one view of it drawn per frame. The driver and
// its golden-image test share it.
#include <cstdint>
#include <string>
#include <vector>

#include "DemoFigure.h"
#include "engine/ResourceTable.h"
#include "engine/math/GVector.h"

class GEngine;
class GRenderable;
class PtrArray;

class DemoView {
public:
    static constexpr const char* kSceneName = "demo";
    // Where the camera starts: in the lobby, looking east at the office door.
    static constexpr GVector kStartEye{120, 64, 150};
    static constexpr float kStartYaw = 1.65f; // radians from +z towards +x
    static constexpr float kTurnStep = 0.08f;
    static constexpr float kWalkStep = 8.0f;

    // Notes the doors among the entities the scene hands the game while it loads.
    void NoteEntity(PtrArray* pairs, int tagPlusOne);
    // Loads the scene, opens its doors and places the camera; lightmapped
    // lighting when the scene carries lightmaps. False when the scene file is
    // not among the engine's files (nothing is loaded then).
    bool Open(GEngine& engine);
    bool IsOpen() const { return scene_ != 0; }
    bool IsLit() const { return lit_; }
    // The figure stands in the lobby when its files are there; otherwise the file it lacks.
    const DemoFigure& Figure() const { return figure_; }
    DemoFigure& Figure() { return figure_; }
    const std::string& MissingFigureFile() const { return missingFigureFile_; }

    // Moves what moves on its own (the figure) to the engine time.
    void Advance(uint32_t timeMs);
    // Clears the viewport and draws one view of the scene, the figure among the placed objects.
    void Draw(GEngine& engine);

    // Looking around: turn (radians, positive to the right) and walk along the view.
    void Turn(GEngine& engine, float radians);
    void Walk(GEngine& engine, float distance);
    const GVector& Eye() const { return eye_; }
    float Yaw() const { return yaw_; }

private:
    struct Door {
        int tagPlusOne;
        GVector hinge;
        float angle; // radians
    };
    void PlaceCamera(GEngine& engine);

    ResourceHandle scene_ = 0;
    bool lit_ = false;
    std::vector<Door> doors_;
    std::vector<GRenderable*> placed_;
    DemoFigure figure_;
    std::string missingFigureFile_;
    GVector eye_ = kStartEye;
    float yaw_ = kStartYaw;
};
