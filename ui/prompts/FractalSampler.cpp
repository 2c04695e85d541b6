#include "ui/prompts/FractalSampler.h"

#include <algorithm>

namespace {

constexpr double kPixelStep = 0.001953125;             // 1 / 512
constexpr double kSmallestSpan = 5.960464477539063e-8; // 2^-24
constexpr uint32_t kLeastIterations = 32;
constexpr double kMostIterations = 2147483648.0;
constexpr uint32_t kSliceCheckEvery = 10000;
// Reading the clock costs more than a point: it is read at every 256th check.
constexpr uint32_t kChecksPerRead = 256;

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
    changedFirst_ = 0;
    changedLast_ = kSize - 1;
}

uint32_t FractalSampler::ColourOf(uint32_t count, uint32_t maxIterations) {
    if (count >= maxIterations) return 0;
    const uint32_t k = (count / 32) % 3, n = count % 32;
    const uint32_t f = (248 - 8 * n) % 256, r = 8 * n;
    if (k == 0) return f * 65536 + r;
    if (k == 1) return r * 256 + f;
    return f * 256 + r * 65536;
}

bool FractalSampler::TakeChangedRows(int32_t& first, int32_t& last) {
    first = changedFirst_;
    last = changedLast_;
    changedFirst_ = kSize;
    changedLast_ = -1;
    return first <= last;
}

bool FractalSampler::IsSliceOver(SliceOver sliceOver, void* context) {
    if (!sliceOver || --checksLeft_ > 0) return false;
    checksLeft_ = kChecksPerRead;
    return sliceOver(context);
}

namespace {

// The walk's next place: the next odd column, then the next odd row, then the next level (0 past the last).
void Step(uint32_t& column, uint32_t& row, uint32_t& level, uint32_t& shift) {
    column += 2;
    if (column <= level) return;
    column = 1;
    row += 2;
    if (row <= level) return;
    row = 1;
    level *= 2;
    ++shift;
    if (level > FractalSampler::kFinalLevel) level = 0;
}

// One pass of two steps of z = z * z + c; true when the first step had already left the circle.
inline bool Pass(double cr, double ci, double& zr, double& zi, double& zr2, double& zi2) {
    zi = 2.0 * zr * zi + ci;
    zr = zr2 - zi2 + cr;
    zr2 = zr * zr;
    zi2 = zi * zi;
    const bool firstOut = zr2 + zi2 > 4.0;
    zi = 2.0 * zr * zi + ci;
    zr = zr2 - zi2 + cr;
    zr2 = zr * zr;
    zi2 = zi * zi;
    return firstOut;
}

// After a pass: false once the point is done (escaped, with the count mended, or past the limit).
// Far outside the parts overflow to a NaN, which has escaped too.
inline bool Continues(bool firstOut, double zr2, double zi2, uint32_t& count, uint32_t limit, uint32_t* checksLeft) {
    if (!(zr2 + zi2 <= 4.0)) {
        if (firstOut && count > 0) --count;
        return false;
    }
    ++count;
    // The check inside the point, which cannot end the slice here.
    if (count == 1 && count < limit && checksLeft) --*checksLeft;
    ++count;
    return count <= limit;
}

} // namespace

uint32_t FractalSampler::SamplePair(double cr0, double ci0, double cr1, double ci1, uint32_t limit,
                                    uint32_t* checksLeft) {
    double zr0 = 0.0, zi0 = 0.0, zrr0 = 0.0, zii0 = 0.0;
    double zr1 = 0.0, zi1 = 0.0, zrr1 = 0.0, zii1 = 0.0;
    uint32_t count0 = 0, count1 = 0;
    bool run0 = true, run1 = true;
    // The two chains are independent, so the processor runs them side by side;
    // a point that is done keeps iterating unseen until the other is.
    while (run0 && run1) {
        const bool out0 = Pass(cr0, ci0, zr0, zi0, zrr0, zii0);
        const bool out1 = Pass(cr1, ci1, zr1, zi1, zrr1, zii1);
        run0 = Continues(out0, zrr0, zii0, count0, limit, checksLeft);
        run1 = Continues(out1, zrr1, zii1, count1, limit, checksLeft);
    }
    while (run0) {
        const bool out0 = Pass(cr0, ci0, zr0, zi0, zrr0, zii0);
        run0 = Continues(out0, zrr0, zii0, count0, limit, checksLeft);
    }
    while (run1) {
        const bool out1 = Pass(cr1, ci1, zr1, zi1, zrr1, zii1);
        run1 = Continues(out1, zrr1, zii1, count1, limit, checksLeft);
    }
    return count0 | count1 << 16;
}

bool FractalSampler::Run(SliceOver sliceOver, void* context) {
    if (level_ == 0) return true;
    if (resumeCount_) {
        if (!SamplePoint(CurrentX(), CurrentY(), sliceOver, context)) return false;
        Advance();
    }
    // The walk keeps its state in locals (the pixel stores could otherwise
    // alias it) and writes it back when it stops.
    uint32_t level = level_, shift = levelShift_, column = column_, row = row_, checksLeft = checksLeft_;
    int32_t first = changedFirst_, last = changedLast_;
    uint32_t* const pixels = pixels_.data();
    const uint32_t limit = maxIterations_;
    const double left = left_, top = top_, spanX = right_ - left_, spanY = bottom_ - top_;
    const auto sliceEnds = [&]() {
        if (!sliceOver || --checksLeft > 0) return false;
        checksLeft = kChecksPerRead;
        return sliceOver(context);
    };
    const auto changed = [&](uint32_t py) {
        first = std::min(first, static_cast<int32_t>(py));
        last = std::max(last, static_cast<int32_t>(py));
    };
    bool complete = true;
    while (level != 0) {
        if (sliceEnds()) {
            complete = false;
            break;
        }
        const uint32_t px = (column * kSize) >> shift, py = (row * kSize) >> shift;
        uint32_t* const pixel = pixels + py * kSize + px;
        // The finest level only fills in what the coarser ones left.
        if (level >= kFinalLevel && *pixel != kEmpty) {
            Step(column, row, level, shift);
            continue;
        }
        const double cr = left + spanX * px * kPixelStep, ci = top + spanY * py * kPixelStep;
        // Two points at once when no clock read can fall between them (the
        // countdown stays above zero for both points' checks): the result is
        // the one of taking them in turn.
        uint32_t nextColumn = column, nextRow = row, nextLevel = level, nextShift = shift;
        Step(nextColumn, nextRow, nextLevel, nextShift);
        const uint32_t qx = (nextColumn * kSize) >> nextShift, qy = (nextRow * kSize) >> nextShift;
        uint32_t* const other = pixels + qy * kSize + qx;
        if (limit < kSliceCheckEvery && checksLeft > 4 && nextLevel != 0 &&
            (nextLevel < kFinalLevel || *other == kEmpty)) {
            if (sliceOver) --checksLeft;
            const uint32_t counts = SamplePair(cr, ci, left + spanX * qx * kPixelStep, top + spanY * qy * kPixelStep,
                                               limit, sliceOver ? &checksLeft : nullptr);
            *pixel = ColourOf(counts & 0xFFFF, limit);
            *other = ColourOf(counts >> 16, limit);
            changed(py);
            changed(qy);
            column = nextColumn, row = nextRow, level = nextLevel, shift = nextShift;
            Step(column, row, level, shift);
            continue;
        }
        double zr = 0.0, zi = 0.0, zr2 = 0.0, zi2 = 0.0;
        uint32_t count = 0, checkAt = 1;
        bool stopped = false;
        while (count <= limit) {
            const bool firstOut = Pass(cr, ci, zr, zi, zr2, zi2);
            if (!(zr2 + zi2 <= 4.0)) {
                if (firstOut && count > 0) --count;
                break;
            }
            ++count;
            if (count == checkAt) {
                checkAt += kSliceCheckEvery;
                if (count < limit && sliceEnds()) {
                    cr_ = cr, ci_ = ci, zr_ = zr, zi_ = zi, zr2_ = zr2, zi2_ = zi2;
                    resumeCount_ = count;
                    stopped = true;
                    break;
                }
            }
            ++count;
        }
        if (stopped) {
            complete = false;
            break;
        }
        *pixel = ColourOf(count, limit);
        changed(py);
        Step(column, row, level, shift);
    }
    level_ = static_cast<uint16_t>(level);
    levelShift_ = shift;
    column_ = static_cast<uint16_t>(column);
    row_ = static_cast<uint16_t>(row);
    checksLeft_ = checksLeft;
    changedFirst_ = first;
    changedLast_ = last;
    return complete;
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
    pixels_[py * kSize + px] = ColourOf(count, limit);
    const int32_t row = static_cast<int32_t>(py);
    changedFirst_ = std::min(changedFirst_, row);
    changedLast_ = std::max(changedLast_, row);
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
