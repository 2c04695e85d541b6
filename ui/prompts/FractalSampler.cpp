#include "ui/prompts/FractalSampler.h"

#include <algorithm>
#include <array>

namespace {

constexpr double kPixelStep = 0.001953125;             // 1 / 512
constexpr double kSmallestSpan = 5.960464477539063e-8; // 2^-24
constexpr uint32_t kLeastIterations = 32;
constexpr double kMostIterations = 2147483648.0;
constexpr uint32_t kSliceCheckEvery = 10000;
// Reading the clock costs more than a point: it is read at every 256th check.
constexpr uint32_t kChecksPerRead = 256;
// The finest level's shift: 1024 columns, of which the odd ones are the pixels.
constexpr uint32_t kFinalShift = 10;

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

namespace {

// The colours repeat every three bands of 32 counts.
constexpr uint32_t kBandCycle = 96;
constexpr auto kBandColours = [] {
    std::array<uint32_t, kBandCycle> colours{};
    for (uint32_t count = 0; count < kBandCycle; ++count) {
        const uint32_t k = count / 32, n = count % 32;
        const uint32_t f = (248 - 8 * n) % 256, r = 8 * n;
        colours[count] = k == 0 ? f * 65536 + r : k == 1 ? r * 256 + f : f * 256 + r * 65536;
    }
    return colours;
}();

} // namespace

uint32_t FractalSampler::ColourOf(uint32_t count, uint32_t maxIterations) {
    return count >= maxIterations ? 0 : kBandColours[count % kBandCycle];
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
inline bool Continues(bool firstOut, double zr2, double zi2, uint32_t& count, uint32_t limit) {
    if (!(zr2 + zi2 <= 4.0)) {
        if (firstOut && count > 0) --count;
        return false;
    }
    count += 2;
    return count <= limit;
}

} // namespace

uint32_t FractalSampler::SamplePair(double cr0, double ci0, double cr1, double ci1, uint32_t limit) {
    double zr0 = 0.0, zi0 = 0.0, zrr0 = 0.0, zii0 = 0.0;
    double zr1 = 0.0, zi1 = 0.0, zrr1 = 0.0, zii1 = 0.0;
    uint32_t count0 = 0, count1 = 0;
    bool run0 = true, run1 = true;
    // The two chains are independent, so the processor runs them side by side;
    // a point that is done keeps iterating unseen until the other is.
    while (run0 && run1) {
        const bool out0 = Pass(cr0, ci0, zr0, zi0, zrr0, zii0);
        const bool out1 = Pass(cr1, ci1, zr1, zi1, zrr1, zii1);
        run0 = Continues(out0, zrr0, zii0, count0, limit);
        run1 = Continues(out1, zrr1, zii1, count1, limit);
    }
    while (run0) {
        const bool out0 = Pass(cr0, ci0, zr0, zi0, zrr0, zii0);
        run0 = Continues(out0, zrr0, zii0, count0, limit);
    }
    while (run1) {
        const bool out1 = Pass(cr1, ci1, zr1, zi1, zrr1, zii1);
        run1 = Continues(out1, zrr1, zii1, count1, limit);
    }
    return count0 | count1 << 16;
}

bool FractalSampler::Run(SliceOver sliceOver, void* context) {
    if (level_ == 0) return true;
    if (resumeCount_) {
        if (!SamplePoint(CurrentX(), CurrentY(), sliceOver, context)) return false;
        Advance();
        if (level_ == 0) return true;
    }
    // The walk keeps its state in locals (the pixel stores could otherwise
    // alias it) and writes it back when it stops. A level's places go row by
    // row; the index counts them, and at the finest level it is the pixel's.
    uint32_t shift = levelShift_, checksLeft = checksLeft_;
    uint32_t index = (static_cast<uint32_t>(row_ - 1) / 2 << (shift - 1)) + static_cast<uint32_t>(column_ - 1) / 2;
    int32_t first = changedFirst_, last = changedLast_;
    uint32_t* const pixels = pixels_.data();
    const uint32_t limit = maxIterations_;
    const double left = left_, top = top_, spanX = right_ - left_, spanY = bottom_ - top_;
    // The points of the columns and rows.
    double xs[kSize], ys[kSize];
    for (uint32_t i = 0; i < static_cast<uint32_t>(kSize); ++i) {
        xs[i] = left + spanX * i * kPixelStep;
        ys[i] = top + spanY * i * kPixelStep;
    }
    const auto sliceEnds = [&]() {
        if (!sliceOver || --checksLeft > 0) return false;
        checksLeft = kChecksPerRead;
        return sliceOver(context);
    };
    // Two points at once when no clock read can fall between them: the
    // countdown stays above zero through the places between them, the second
    // one's check and both points' checks inside. The result and the reads
    // are then those of taking the places in turn.
    const auto pairs = [&](uint32_t skipped) {
        return limit < kSliceCheckEvery && (!sliceOver || checksLeft > skipped + 4);
    };
    const auto changed = [&](uint32_t py) {
        first = std::min(first, static_cast<int32_t>(py));
        last = std::max(last, static_cast<int32_t>(py));
    };
    // The walk goes row by row, so a pair mostly lies in the row noted last.
    uint32_t notedRow = kSize;
    // A point is checked inside once it has outlived its first pass (as its
    // count has), when the limit lets it go on.
    const uint32_t checkedInside = limit > 1 ? 1 : 0;
    const auto samplePair = [&](uint32_t px, uint32_t py, uint32_t qx, uint32_t qy, uint32_t skipped) {
        const uint32_t counts = SamplePair(xs[px], ys[py], xs[qx], ys[qy], limit);
        const uint32_t count0 = counts & 0xFFFF, count1 = counts >> 16;
        if (sliceOver)
            checksLeft -= skipped + 1 + (count0 != 0 ? checkedInside : 0) + (count1 != 0 ? checkedInside : 0);
        pixels[py * kSize + px] = ColourOf(count0, limit);
        pixels[qy * kSize + qx] = ColourOf(count1, limit);
        if (py != notedRow || qy != notedRow) {
            changed(py);
            changed(qy);
            notedRow = qy;
        }
    };
    // One point; false when the slice ended inside it.
    const auto sampleOne = [&](uint32_t px, uint32_t py) {
        const double cr = xs[px], ci = ys[py];
        double zr = 0.0, zi = 0.0, zr2 = 0.0, zi2 = 0.0;
        uint32_t count = 0, checkAt = 1;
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
                    return false;
                }
            }
            ++count;
        }
        pixels[py * kSize + px] = ColourOf(count, limit);
        changed(py);
        return true;
    };
    const auto walk = [&]() {
        // The coarser levels sample every place.
        for (; shift < kFinalShift; ++shift, index = 0) {
            const uint32_t perRowShift = shift - 1, places = 1u << 2 * perRowShift;
            const uint32_t gridShift = kFinalShift - shift, half = 1u << (gridShift - 1);
            const auto x = [&](uint32_t at) { return half + ((at & ((1u << perRowShift) - 1)) << gridShift); };
            const auto y = [&](uint32_t at) { return half + ((at >> perRowShift) << gridShift); };
            while (index < places) {
                if (sliceEnds()) return false;
                if (index + 1 < places && pairs(0)) {
                    samplePair(x(index), y(index), x(index + 1), y(index + 1), 0);
                    index += 2;
                    continue;
                }
                if (!sampleOne(x(index), y(index))) return false;
                ++index;
            }
        }
        // The finest level only fills in what the coarser ones left, pairing
        // each empty pixel with the next one.
        constexpr uint32_t kPixels = static_cast<uint32_t>(kSize) * kSize;
        while (index < kPixels) {
            if (sliceEnds()) return false;
            if (pixels[index] != kEmpty) {
                ++index;
                continue;
            }
            if (limit < kSliceCheckEvery) {
                uint32_t next = index + 1;
                while (next < kPixels && pixels[next] != kEmpty)
                    ++next;
                const uint32_t skipped = next - index - 1;
                if (next < kPixels && pairs(skipped)) {
                    samplePair(index % kSize, index / kSize, next % kSize, next / kSize, skipped);
                    index = next + 1;
                    continue;
                }
            }
            if (!sampleOne(index % kSize, index / kSize)) return false;
            ++index;
        }
        ++shift;
        index = 0;
        return true;
    };
    const bool complete = walk();
    const uint32_t perRowShift = std::min(shift, kFinalShift) - 1;
    level_ = static_cast<uint16_t>(shift > kFinalShift ? 0 : 1u << shift);
    levelShift_ = shift;
    column_ = static_cast<uint16_t>((index & ((1u << perRowShift) - 1)) * 2 + 1);
    row_ = static_cast<uint16_t>((index >> perRowShift) * 2 + 1);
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
