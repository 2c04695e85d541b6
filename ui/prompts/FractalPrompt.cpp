/*
 * Shows a fractal picture that can be explored with the mouse, and works it out a little at a time
 * so that the game keeps running. Clicks and the reset button give the sampler new bounds and
 * start a new view; Update then runs it for a short slice per frame and copies the finished rows
 * into the backdrop sprite. Draw adds what changes from frame to frame: the zoom frame, the labels
 * and the activity bar.
 */
#include "ui/prompts/FractalPrompt.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/display/PixelMasks.h"
#include "game/data/GameFont.h"
#include "game/data/UIElementHost.h"
#include "platform/clock.h"
#include "ui/prompts/PromptDraw.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/PromptHost.h"

namespace {

constexpr uint32_t kClosePromptEvent = 7;
constexpr GameSize kNoSize{0, 0};
constexpr PromptButtonSpec kButtons[] = {{FractalPrompt::kReset, "eastbtn", 650, 100},
                                         {FractalPrompt::kBox, "eastbtn", 650, 200},
                                         {FractalPrompt::kSave, "eastbtn", 650, 300},
                                         {FractalPrompt::kQuit, "eastbtn", 650, 400}};
constexpr const char* kLabelFont = "Hel_11pt_Blue_general_text";
// One 512th, the share of the view's width or height that one pixel covers.
constexpr double kPixelStep = 0.001953125;
constexpr int32_t kLast = FractalSampler::kSize - 1;
constexpr uint32_t kBoxColour = 0xFFFFFF;
constexpr plat::Rect kProgressBar{0, 590, 512, 599};

// Shared by all prompts of this kind, so numbering goes on when the screen is closed and opened
// again.
uint32_t gSaveCounter = 0;

struct Slice {
    uint32_t end;
};

bool SliceOver(void* context) {
    const auto* slice = static_cast<const Slice*>(context);
    // The signed difference still works when the millisecond clock wraps round during a slice.
    return static_cast<int32_t>(plat::timeGetTime() - slice->end) >= 0;
}

std::string Fixed(double value) {
    // The value passes through float, which carries about seven significant digits, so the last of
    // the eight decimals may not be exact.
    return FormatFixed(static_cast<float>(value), 8);
}

} // namespace

uint32_t FractalPrompt::SaveCounter() {
    return gSaveCounter;
}

void FractalPrompt::SetSaveCounter(uint32_t next) {
    gSaveCounter = next;
}

FractalPrompt::FractalPrompt() : PromptBase(kButtons, 4, "east", kNoSize, 0, 1) {
    sampler_.Reset();
    sampler_.StartView();
}

void FractalPrompt::Show() {
    // A second Show on a visible prompt must not throw away the current view.
    if (IsVisible()) return;
    PromptBase::Show();
    sampler_.Reset();
    sampler_.StartView();
    CopyChangedPixels();
}

// For a non-null point, x and y are written even when the result is false, so they are meaningful
// just after true.
bool FractalPrompt::InPicture(const plat::Point* point, int32_t& x, int32_t& y) const {
    if (!point) return false;
    x = point->x - panel.left;
    y = point->y - panel.top;
    return x >= 0 && x <= kLast && y >= 0 && y <= kLast;
}

// The new view spans 2 * half pixels of the old one around the point: 128 gives 256 of 512 pixels
// and doubles the scale, 512 gives 1024 and halves it. With bounds of -2 to 2, a click at 256 with
// half 128 gives -1 to 1.
void FractalPrompt::Zoom(int32_t x, int32_t y, int32_t half) {
    const double left = sampler_.Left(), top = sampler_.Top();
    const double w = sampler_.Right() - left, h = sampler_.Bottom() - top;
    sampler_.SetBounds((x - half) * w / 512 + left, (y - half) * h / 512 + top, (x + half) * w / 512 + left,
                       (y + half) * h / 512 + top);
    sampler_.StartView();
    CopyChangedPixels();
}

int32_t FractalPrompt::OnMouseMove(const plat::Point* point) {
    if (point) {
        // Clamping comes before the cast, as a negative offset would turn into a large unsigned
        // number.
        cursorX_ = static_cast<uint16_t>(std::clamp(point->x - panel.left, 0, kLast));
        cursorY_ = static_cast<uint16_t>(std::clamp(point->y - panel.top, 0, kLast));
    }
    return PromptBase::OnMouseMove(point);
}

int32_t FractalPrompt::OnLButtonDown(const plat::Point* point) {
    leftPressed_ = 1;
    return PromptBase::OnLButtonDown(point);
}

int32_t FractalPrompt::OnLButtonUp(const plat::Point* point) {
    // Zooms if the press was seen here too. The press may have been anywhere on the prompt; it is
    // the release that must lie in the picture.
    if (leftPressed_) {
        leftPressed_ = 0;
        int32_t x = 0, y = 0;
        if (InPicture(point, x, y)) Zoom(x, y, 128);
    }
    return PromptBase::OnLButtonUp(point);
}

int32_t FractalPrompt::OnRButtonDown(const plat::Point*) {
    rightPressed_ = 1;
    return 0;
}

int32_t FractalPrompt::OnRButtonUp(const plat::Point* point) {
    if (!rightPressed_) return 0;
    rightPressed_ = 0;
    int32_t x = 0, y = 0;
    if (!InPicture(point, x, y)) return 0;
    Zoom(x, y, 512);
    return 1;
}

void FractalPrompt::Update() {
    PromptBase::Update();
    if (sampler_.IsComplete()) return;
    // Bounds the work done in one frame; an unfinished view goes on in the next Update.
    Slice slice{plat::timeGetTime() + kSliceMs};
    sampler_.Run(SliceOver, &slice);
    CopyChangedPixels();
}

void FractalPrompt::CopyChangedPixels() {
    int32_t first = 0, last = 0;
    GEngine* engine = PromptEngine();
    if (!sampler_.TakeChangedRows(first, last) || !engine || !backdrop) return;
    int32_t pitch = 0;
    uint16_t* pixels = engine->LockSpritePixels(backdrop, &pitch);
    if (!pixels) return;
    GameSize size;
    engine->GetSpriteSize(backdrop, &size);
    // The pitch is in bytes and a pixel takes two, so half of it is the step from row to row.
    const size_t stride = static_cast<size_t>(pitch) / 2;
    // The picture's part that lies on the backdrop (all of it unless the screen is small).
    const int32_t left = std::max(panel.left, 0), right = std::min(panel.left + FractalSampler::kSize, size.width);
    for (int32_t row = first; row <= last; ++row) {
        const int32_t y = panel.top + row;
        if (y < 0 || y >= size.height) continue;
        const uint32_t* from = sampler_.Pixels() + static_cast<size_t>(row) * FractalSampler::kSize;
        uint16_t* to = pixels + static_cast<size_t>(y) * stride;
        // With panel.left at -80, x starts at 0 and reads the picture's column 80, so the part off
        // the screen is skipped.
        for (int32_t x = left; x < right; ++x)
            to[x] = ColorToDisplayPixel(EngineColour(from[x - panel.left]));
    }
    engine->UnlockSpritePixels(backdrop);
}

void FractalPrompt::Draw() {
    if (!IsVisible()) return;
    PromptBase::Draw();
    GEngine* engine = PromptEngine();
    if (!engine) return;
    const ResourceHandle screen = PromptScreen();
    if (showBox_) {
        // Marks the area a left click would zoom to. Just the drawing is clamped: near an edge the
        // zoom itself reaches beyond the frame.
        const plat::Rect box{panel.left + std::max(cursorX_ - 128, 0), panel.top + std::max(cursorY_ - 128, 0),
                             panel.left + std::min(cursorX_ + 128, kLast), panel.top + std::min(cursorY_ + 128, kLast)};
        engine->FrameSpriteRect(screen, EngineColour(kBoxColour), &box);
    }
    DrawLabels();
    if (!sampler_.IsComplete()) {
        // Runs up and down between 0 and 255 in about four seconds; 300, for example, folds back
        // to 211. The bar's colour shows that work is going on, not how much is done.
        uint32_t v = (plat::timeGetTime() / 8) % 512;
        if (v > 255) v = 511 - v;
        const plat::Rect bar{panel.left + kProgressBar.left, panel.top + kProgressBar.top,
                             panel.left + kProgressBar.right, panel.top + kProgressBar.bottom};
        engine->FillSprite(screen, EngineColour((255 - v) * 65536 + v), &bar, 1.0f);
    }
}

void FractalPrompt::DrawLabels() {
    UIElementHost* host = GetUIElementHost();
    Font* font = host ? host->GetFont(kLabelFont) : nullptr;
    if (!font) return;
    const double left = sampler_.Left(), top = sampler_.Top();
    // The label table below keeps pointers into this string and the next, so both must live until
    // the loop has ended.
    const std::string position = "Pos: " + Fixed(left + cursorX_ * (sampler_.Right() - left) * kPixelStep) + ", " +
                                 Fixed(top + cursorY_ * (sampler_.Bottom() - top) * kPixelStep);
    const std::string bounds = "L,T,R,B: " + Fixed(left) + ", " + Fixed(top) + ", " + Fixed(sampler_.Right()) + ", " +
                               Fixed(sampler_.Bottom());
    // The buttons' names are centred in their boxes, which centres them on the buttons.
    const struct {
        const char* text;
        plat::Rect box;
        int32_t align;
    } labels[] = {
        {"LMouse: Zoom X 2", {10, 540, 512, 560}, Font::kLeft}, {"RMouse: Zoom Out", {10, 560, 512, 580}, Font::kLeft},
        {position.c_str(), {150, 540, 512, 560}, Font::kLeft},  {bounds.c_str(), {150, 560, 512, 580}, Font::kLeft},
        {"Reset", {600, 110, 800, 140}, Font::kCentre},         {"Box", {600, 210, 800, 240}, Font::kCentre},
        {"Save", {600, 310, 800, 340}, Font::kCentre},          {"Quit", {600, 410, 800, 440}, Font::kCentre},
    };
    const plat::Point origin{0, 0};
    for (const auto& label : labels) {
        const plat::Rect box{panel.left + label.box.left, panel.top + label.box.top, panel.left + label.box.right,
                             panel.top + label.box.bottom};
        font->DrawTextBox(label.text, PromptScreen(), &origin, &box, label.align, 0, 0, nullptr);
    }
}

void FractalPrompt::HandleMessage(uint32_t code, uintptr_t, uintptr_t) {
    switch (code) {
    case kReset:
        sampler_.Reset();
        sampler_.StartView();
        CopyChangedPixels();
        break;
    case kBox:
        showBox_ = showBox_ ? 0 : 1;
        break;
    case kSave: {
        char name[32];
        std::snprintf(name, sizeof name, "MAND_%u.bmp", gSaveCounter);
        // Saves the whole prompt screen with its buttons and labels, not just the picture.
        if (GEngine* engine = PromptEngine()) engine->SaveSpriteBMP(PromptScreen(), name);
        ++gSaveCounter;
        break;
    }
    case kQuit:
        ThePromptHost().PostAppEvent(kClosePromptEvent);
        break;
    default:
        break;
    }
}

PromptBase* MakeFractalScreen() {
    return new FractalPrompt;
}
