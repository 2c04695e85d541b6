#pragma once
// The hidden fractal screen: a viewer of the Mandelbrot set in a 512 by 512
// picture at the panel's corner, computed a little each frame (100 ms of the
// platform clock) so the game stays responsive. A left click zooms in x2
// around the point, a right click out; the buttons reset the view, toggle the
// zoom box, save the screen as "MAND_<n>.bmp" and quit. Positions are the
// panel's, which is the screen's on an 800 by 600 screen.
#include <cstdint>

#include "game/app/PromptBase.h"
#include "ui/prompts/FractalSampler.h"

class FractalPrompt : public PromptBase {
public:
    static constexpr uint32_t kReset = 1;
    static constexpr uint32_t kBox = 2;
    static constexpr uint32_t kSave = 3;
    static constexpr uint32_t kQuit = 4;
    static constexpr uint32_t kSliceMs = 100;

    FractalPrompt();

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    int32_t OnLButtonDown(const plat::Point* point) override;
    int32_t OnLButtonUp(const plat::Point* point) override;
    int32_t OnRButtonDown(const plat::Point* point) override;
    int32_t OnRButtonUp(const plat::Point* point) override;
    int32_t OnMouseMove(const plat::Point* point) override;
    void Update() override;
    void Show() override;
    void Draw() override;

    const FractalSampler& Sampler() const { return sampler_; }
    plat::Point Cursor() const { return {cursorX_, cursorY_}; }
    bool ShowsBox() const { return showBox_ != 0; }
    // The number the next saved file gets; shared by the program.
    static uint32_t SaveCounter();
    static void SetSaveCounter(uint32_t next);

private:
    // The point from the panel's corner; false outside the picture.
    bool InPicture(const plat::Point* point, int32_t& x, int32_t& y) const;
    // Zooms around the picture point: 128 in (x2), 512 out.
    void Zoom(int32_t x, int32_t y, int32_t half);
    // The rows sampled since the last copy, into the backdrop at the panel's corner.
    void CopyChangedPixels();
    void DrawLabels();

    FractalSampler sampler_;
    uint16_t cursorX_ = 256, cursorY_ = 256;
    uint8_t showBox_ = 0;
    uint8_t leftPressed_ = 0;
    uint8_t rightPressed_ = 0;
};

PromptBase* MakeFractalScreen();
