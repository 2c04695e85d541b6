#pragma once
// The hidden fractal screen's picture: the Mandelbrot set over a view of the
// complex plane, 512 by 512 pixels, sampled progressively (every other pixel
// of a grid that halves its step at each level, from 2 cells to 1024), so that
// a rough picture comes first. The work runs in slices: Run stops when the
// slice's end has come, even in the middle of a point, and the next Run
// resumes where it stopped, so the finished picture is the same however the
// work was cut.
#include <cstddef>
#include <cstdint>
#include <vector>

class FractalSampler {
public:
    static constexpr int32_t kSize = 512;
    static constexpr uint32_t kEmpty = 0x080808;
    static constexpr uint32_t kFinalLevel = 1024;

    FractalSampler();

    // Bounds ±2, iterations 128, nothing to resume (the view is not started).
    void Reset();
    // From the bounds: the iteration limit, the first level and an empty picture.
    void StartView();
    void SetBounds(double left, double top, double right, double bottom);

    // Samples until the picture is complete or sliceOver(context) answers true;
    // false when the slice ran out first. The slice is checked once a point and
    // every 10000 iterations inside one, and asked at every 256th check.
    using SliceOver = bool (*)(void* context);
    bool Run(SliceOver sliceOver, void* context);
    // Without a slice: the whole picture now.
    void Finish() { Run(nullptr, nullptr); }

    double Left() const { return left_; }
    double Right() const { return right_; }
    double Top() const { return top_; }
    double Bottom() const { return bottom_; }
    uint32_t MaxIterations() const { return maxIterations_; }
    // 2, 4, ... 1024 while sampling; 0 once the picture is complete.
    uint32_t Level() const { return level_; }
    bool IsComplete() const { return level_ == 0; }
    bool IsResuming() const { return resumeCount_ != 0; }

    // 0xRRGGBB pixels, row by row.
    const uint32_t* Pixels() const { return pixels_.data(); }
    uint32_t Pixel(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * kSize + x]; }
    // The rows coloured since the last call, first to last; false when none were.
    bool TakeChangedRows(int32_t& first, int32_t& last);

    // The colour of an escape count: black at or above the limit, else a band of 32 steps.
    static uint32_t ColourOf(uint32_t count, uint32_t maxIterations);

private:
    uint32_t CurrentX() const { return (static_cast<uint32_t>(column_) * kSize) >> levelShift_; }
    uint32_t CurrentY() const { return (static_cast<uint32_t>(row_) * kSize) >> levelShift_; }
    // The point of the pixel, resumed or fresh; false when its slice ran out.
    bool SamplePoint(uint32_t px, uint32_t py, SliceOver sliceOver, void* context);
    void Advance();
    bool IsSliceOver(SliceOver sliceOver, void* context);
    // Two fresh points side by side; their counts in the low and high 16 bits (the limit is below 10000).
    static uint32_t SamplePair(double cr0, double ci0, double cr1, double ci1, uint32_t limit);

    double left_ = -2.0, right_ = 2.0, top_ = -2.0, bottom_ = 2.0;
    uint32_t maxIterations_ = 128;
    uint16_t level_ = 0;
    uint32_t levelShift_ = 1;
    uint16_t column_ = 1, row_ = 1;
    // The point in progress.
    double cr_ = 0.0, ci_ = 0.0, zr_ = 0.0, zi_ = 0.0, zr2_ = 0.0, zi2_ = 0.0;
    uint32_t count_ = 0;
    uint32_t resumeCount_ = 0;
    uint32_t checksLeft_ = 1;
    std::vector<uint32_t> pixels_;
    // The rows coloured since the last take; first above last when none were.
    int32_t changedFirst_ = kSize, changedLast_ = -1;
};
