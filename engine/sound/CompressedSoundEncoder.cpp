#include "engine/sound/CompressedSoundEncoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <limits>

#include "engine/sound/DeltaLevelTable.h"

namespace {

constexpr uint32_t kMaxWidth = 15;
constexpr uint32_t kWidthCount = kMaxWidth + 1;
constexpr int32_t kMaxMove = (1 << kMaxWidth) - 1;
// Widths are planned over windows of this many samples, which bounds the memory of the plan.
constexpr size_t kWindow = size_t{1} << 16;

// Bits of a flag, a zero move at the old width and the 4-bit new width.
uint32_t EscapeCost(uint32_t width) {
    return 5 + width;
}

uint32_t WidthNeeded(int32_t move) {
    return static_cast<uint32_t>(std::bit_width(static_cast<uint32_t>(move < 0 ? -move : move)));
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Fills words from bit 0 up; a field that does not fit puts its high bits at
// the top of the old word and its low bits at the bottom of the next.
class BitWriter {
public:
    void Put(uint32_t value, uint32_t n) {
        if (n == 0) return;
        const uint32_t room = 32 - used_;
        if (n <= room) {
            word_ |= value << used_;
            used_ += n;
            if (used_ == 32) Flush();
            return;
        }
        const uint32_t rest = n - room;
        word_ |= (value >> rest) << used_;
        Flush();
        word_ = value & ((1u << rest) - 1);
        used_ = rest;
    }

    std::vector<uint8_t> Finish() {
        if (used_ > 0) Flush();
        return std::move(bytes_);
    }

private:
    void Flush() {
        PutLe32(bytes_, word_);
        word_ = 0;
        used_ = 0;
    }

    std::vector<uint8_t> bytes_;
    uint32_t word_ = 0;
    uint32_t used_ = 0;
};

// The index moves that bring each decoded sample nearest its input. The
// ladder spans every 16-bit difference; the table's own nearest level can be
// one off at a negative midpoint, and a step past full scale, which the decoder
// would wrap around, must give way to the level inwards.
std::vector<int32_t> ChooseMoves(const DeltaLevelTable& table, std::span<const int16_t> samples) {
    constexpr int32_t kTop = std::numeric_limits<int16_t>::max();
    constexpr int32_t kBottom = std::numeric_limits<int16_t>::min();
    std::vector<int32_t> moves;
    moves.reserve(samples.size());
    int32_t index = table.Nearest(0);
    int32_t sample = 0;
    for (int16_t input : samples) {
        const int32_t wanted = input - sample;
        const int32_t nearest = std::clamp(table.Nearest(wanted), index - kMaxMove, index + kMaxMove);
        int32_t target = -1;
        for (int32_t k = nearest - 1; k <= nearest + 1; ++k) {
            if (k < 0 || k > table.StepCount() || k < index - kMaxMove || k > index + kMaxMove) continue;
            const int32_t next = sample + table.Level(k);
            if (next < kBottom || next > kTop) continue;
            if (target < 0 || std::abs(wanted - table.Level(k)) < std::abs(wanted - table.Level(target))) target = k;
        }
        if (target < 0) {
            // Only a ladder far coarser than the engine's gets here: walk inwards to the first level in range.
            target = nearest;
            while (sample + table.Level(target) > kTop && target > 0)
                --target;
            while (sample + table.Level(target) < kBottom && target < table.StepCount())
                ++target;
        }
        sample += table.Level(target);
        moves.push_back(target - index);
        index = target;
    }
    return moves;
}

// Codes one window of moves, starting at the given width, with the widths
// that cost the fewest bits: each sample costs a flag and its width, each
// change of width an escape at the old width.
void WriteWindow(BitWriter& writer, std::span<const int32_t> moves, uint32_t& width) {
    constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max() / 4;
    std::array<uint64_t, kWidthCount> cost;
    cost.fill(kNever);
    cost[width] = 0;
    // from[i][k]: the width before sample i when sample i is coded at width k.
    std::vector<std::array<uint8_t, kWidthCount>> from(moves.size());
    for (size_t i = 0; i < moves.size(); ++i) {
        uint32_t cheapest = 0;
        for (uint32_t k = 1; k < kWidthCount; ++k) {
            if (cost[k] + EscapeCost(k) < cost[cheapest] + EscapeCost(cheapest)) cheapest = k;
        }
        const uint64_t switched = cost[cheapest] + EscapeCost(cheapest);
        const uint32_t need = WidthNeeded(moves[i]);
        std::array<uint64_t, kWidthCount> next;
        for (uint32_t k = 0; k < kWidthCount; ++k) {
            if (k < need) {
                next[k] = kNever;
                from[i][k] = static_cast<uint8_t>(k);
                continue;
            }
            const bool stay = cost[k] <= switched;
            next[k] = (stay ? cost[k] : switched) + 1 + k;
            from[i][k] = static_cast<uint8_t>(stay ? k : cheapest);
        }
        cost = next;
    }

    std::vector<uint8_t> widths(moves.size());
    uint32_t k = static_cast<uint32_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
    for (size_t i = moves.size(); i-- > 0;) {
        widths[i] = static_cast<uint8_t>(k);
        k = from[i][k];
    }

    for (size_t i = 0; i < moves.size(); ++i) {
        if (widths[i] != width) {
            writer.Put(1, 1);
            writer.Put(0, width);
            writer.Put(widths[i], 4);
            width = widths[i];
        }
        const int32_t move = moves[i];
        writer.Put(move < 0 ? 1 : 0, 1);
        writer.Put(static_cast<uint32_t>(move < 0 ? -move : move), width);
    }
}

} // namespace

std::vector<uint8_t> EncodeCompressedSound(const DeltaLevelTable& table, std::span<const int16_t> samples) {
    const std::vector<int32_t> moves = ChooseMoves(table, samples);
    BitWriter writer;
    uint32_t width = 0;
    for (size_t start = 0; start < moves.size(); start += kWindow) {
        const size_t length = std::min(kWindow, moves.size() - start);
        WriteWindow(writer, std::span<const int32_t>(moves).subspan(start, length), width);
    }
    return writer.Finish();
}

std::vector<uint8_t> BuildCompressedSoundFile(const DeltaLevelTable& table, std::span<const int16_t> samples) {
    if (samples.size() > CompressedSoundHeader::kMaxSamples) return {};
    const std::vector<uint8_t> stream = EncodeCompressedSound(table, samples);
    if (stream.size() > std::numeric_limits<uint32_t>::max()) return {};
    std::vector<uint8_t> file;
    file.reserve(CompressedSoundHeader::kSize + stream.size());
    PutLe32(file, CompressedSoundHeader::kMagic);
    PutLe32(file, CompressedSoundHeader::kVersion);
    PutLe32(file, static_cast<uint32_t>(stream.size()));
    PutLe32(file, static_cast<uint32_t>(2 * samples.size()));
    file.resize(CompressedSoundHeader::kSize, 0);
    file.insert(file.end(), stream.begin(), stream.end());
    return file;
}
