#include "ui/prompts/FractalSampler.h"

#include <algorithm>

namespace {

constexpr double kPixelStep = 0.001953125;             // 1 / 512
constexpr double kSmallestSpan = 5.960464477539063e-8; // 2^-24
constexpr uint32_t kLeastIterations = 32;
constexpr double kMostIterations = 2147483648.0;
constexpr uint32_t kSliceCheckEvery = 10000;
// Reading the clock costs more than a point: it is read at every 64th check.
constexpr uint32_t kChecksPerRead = 64;

} // namespace

FractalSampler::FractalSampler() : pixels_(static_cast<size_t>(kSize) * kSize, kEmpty) {}

void FractalSampler::Reset() {
    left_ = -2.0;
    right_ = 2.0;
    top_ = -2.0;
    bottom_ = 2.0;
    maxIterations_ = 128;
    resumeCount_ = 0;
}

void FractalSampler::SetBounds(double left, double top, double right, double bottom) {
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
}

void FractalSampler::StartView() {
    const double m = std::max(std::min(right_ - left_, bottom_ - top_), kSmallestSpan);
    const double limit = 128.0 / m;
    // Bounds zoomed out past the doubles' range give no number at all; the
    // smallest span caps the limit at 2^31, so a count never wraps.
    if (!(limit >= 33.0))
        maxIterations_ = kLeastIterations;
    else
        maxIterations_ = static_cast<uint32_t>(std::min(limit, kMostIterations));
    level_ = 2;
    levelShift_ = 1;
    column_ = 1;
    row_ = 1;
    resumeCount_ = 0;
    std::fill(pixels_.begin(), pixels_.end(), kEmpty);
    changed_.clear();
    changed_.reserve(pixels_.size() / 4);
}

uint32_t FractalSampler::ColourOf(uint32_t count, uint32_t maxIterations) {
    if (count >= maxIterations) return 0;
    const uint32_t k = (count / 32) % 3, n = count % 32;
    const uint32_t f = (248 - 8 * n) % 256, r = 8 * n;
    if (k == 0) return f * 65536 + r;
    if (k == 1) return r * 256 + f;
    return f * 256 + r * 65536;
}

std::vector<uint32_t> FractalSampler::TakeChanged() {
    std::vector<uint32_t> out;
    out.swap(changed_);
    changed_.reserve(out.capacity());
    return out;
}

bool FractalSampler::IsSliceOver(SliceOver sliceOver, void* context) {
    if (!sliceOver || --checksLeft_ > 0) return false;
    checksLeft_ = kChecksPerRead;
    return sliceOver(context);
}

bool FractalSampler::Run(SliceOver sliceOver, void* context) {
    while (level_ != 0) {
        if (!resumeCount_ && IsSliceOver(sliceOver, context)) return false;
        // The level is a power of two: the division is a shift.
        const uint32_t px = (static_cast<uint32_t>(column_) * kSize) >> levelShift_;
        const uint32_t py = (static_cast<uint32_t>(row_) * kSize) >> levelShift_;
        // The finest level only fills in what the coarser ones left.
        const bool done = level_ >= kFinalLevel && pixels_[py * kSize + px] != kEmpty;
        if (!done && !SamplePoint(px, py, sliceOver, context)) return false;
        Advance();
    }
    return true;
}

bool FractalSampler::SamplePoint(uint32_t px, uint32_t py, SliceOver sliceOver, void* context) {
    double zr, zi, zr2, zi2;
    const double cr = resumeCount_ ? cr_ : left_ + (right_ - left_) * px * kPixelStep;
    const double ci = resumeCount_ ? ci_ : top_ + (bottom_ - top_) * py * kPixelStep;
    uint32_t count;
    if (resumeCount_) {
        zr = zr_, zi = zi_, zr2 = zr2_, zi2 = zi2_;
        // The second step of the pass that stopped.
        count = resumeCount_ + 1;
        resumeCount_ = 0;
    } else {
        zr = zi = zr2 = zi2 = 0.0;
        count = 0;
    }
    const uint32_t limit = maxIterations_;
    // The counts where the slice is checked: 1, 10001, 20001, ... (the count is
    // odd there, so these are the ones whose remainder is 0 or 1).
    uint32_t checkAt = count <= 1 ? 1 : (count - 1) / kSliceCheckEvery * kSliceCheckEvery + 1;
    if (checkAt < count) checkAt += kSliceCheckEvery;
    while (count <= limit) {
        zi = 2.0 * zr * zi + ci;
        zr = zr2 - zi2 + cr;
        zr2 = zr * zr;
        zi2 = zi * zi;
        const bool first = zr2 + zi2 > 4.0;
        zi = 2.0 * zr * zi + ci;
        zr = zr2 - zi2 + cr;
        zr2 = zr * zr;
        zi2 = zi * zi;
        // Far outside the parts overflow to a NaN, which has escaped too.
        if (!(zr2 + zi2 <= 4.0)) {
            if (first && count > 0) --count;
            break;
        }
        ++count;
        if (count == checkAt && (checkAt += kSliceCheckEvery, count < limit) && IsSliceOver(sliceOver, context)) {
            cr_ = cr, ci_ = ci, zr_ = zr, zi_ = zi, zr2_ = zr2, zi2_ = zi2;
            resumeCount_ = count;
            return false;
        }
        ++count;
    }
    const uint32_t index = py * kSize + px;
    pixels_[index] = ColourOf(count, limit);
    changed_.push_back(index);
    return true;
}

void FractalSampler::Advance() {
    column_ = static_cast<uint16_t>(column_ + 2);
    if (column_ <= level_) return;
    column_ = 1;
    row_ = static_cast<uint16_t>(row_ + 2);
    if (row_ <= level_) return;
    row_ = 1;
    level_ = static_cast<uint16_t>(level_ * 2);
    ++levelShift_;
    if (level_ > kFinalLevel) level_ = 0;
}
