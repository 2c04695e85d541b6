#pragma once
// A light of a scene: point, spot or ambient. File lights are made from the
// keys of a light entity and light the level through its lightmaps and light
// links; dynamic lights are made by the game, move at run time and reach the
// cells around them.
#include <cstdint>

#include "engine/PtrArray.h"
#include "engine/math/GVector.h"
#include "engine/world/GWorldLight.h"

class GCell;
class GScene;
class GWorldScene;

// Everything Assign copies, in the light's own field order.
struct GLightParameters {
    uint32_t type = 0;
    uint32_t flags = 0;
    GVector origin{0, 0, 0};
    GVector aim{0, 0, 0};
    float colour[3] = {0, 0, 0};
    uint8_t colourBytes[3] = {0, 0, 0};
    GVector boxMin{0, 0, 0};
    GVector boxMax{0, 0, 0};
    float hotspot = 0, falloff = 0;
    float startRange = 0, endRange = 0;
    float endRangeSquared = 0, inverseEndRangeSquared = 0;
};

class GLight : public GWorldLight {
public:
    static constexpr uint32_t kPoint = 0, kSpot = 1, kAmbient = 2;
    static constexpr float kAmbientRange = 100000.0f;
    // Longest "cells" value looked at.
    static constexpr int kMaxCellsText = 599;

    // Everything zero, in no cell (the game's dynamic lights).
    explicit GLight(GWorldScene* scene);
    // The light of a file entity (pairs: a list of GKeyValue), placed in the world's cells.
    GLight(GWorldScene* scene, const PtrArray& pairs);
    // A game light leaves its scene's list of them first.
    ~GLight() override;

    void Assign(const GLightParameters& parameters);
    // aim null: the origin. Changes under 0.001 in every value (an aim given) do nothing.
    void Set(const GVector& newOrigin, const float newColour[3], float range, const GVector* newAim);
    // Moves the light, keeping everything else; a move under 0.001 does nothing.
    void SetOrigin(const GVector& position);
    void AimAt(const GVector& point);
    // Only a switchable light reacts.
    void SetEnabled(int on);
    // 1 with the factor (0.01 to 1) when the light reaches the point, else 0.
    int IntensityAt(const GVector& point, float& outFactor) const;
    // Detaches every link from its face and deletes it.
    void DropLinks();
    uint32_t MemoryUsage(uint32_t& secondBytes) const;

    // Its cells are gone (the scene unloaded): the light is in none.
    void ForgetCells() { cells.Reset(false); }

    GWorldScene* scene;
    // The scene that keeps track of this light of the game's, or null.
    GScene* lender = nullptr;

private:
    void ReadKeys(const PtrArray& pairs);
    // text: the cells value, split in place.
    void PlaceByNames(char* text);
    void PlaceByBox();
    // The dynamic light's cells again: from the cell of its origin through every portal its box reaches.
    void Replace();
    void MarkDirty();
    void UpdateBox();
    void SetEndRange(float range);
    // Re-placement and dirty marking after a change, skipped for the software renderer.
    void Changed();
    void AddCell(GCell* cell);
};
