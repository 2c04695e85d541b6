/*
 * Cuts variable-width codes from blocks of eight words and turns each move into a sample by adding
 * a table level to the sample before. Read asks DecodeGroup for up to 32 samples at a time, and
 * the words come up through ReadField, TakeWord and ReadBlock as the bits run out. Each sample
 * depends on the codes before it, so Seek can only decode onwards or restart. Once the data runs
 * out, ended_ makes Read return 0 until a restart.
 */
#include "engine/sound/GSoundDecoder.h"

#include <algorithm>

#include "engine/sound/DeltaLevelTable.h"

namespace {

// The width must stay below 32, where the shift would be undefined; the largest asked for here is
// 16, a flag and a 15-bit move.
uint32_t LowBits(uint32_t width) {
    return (1u << width) - 1;
}

} // namespace

GSoundDecoder::GSoundDecoder(const DeltaLevelTable& table) : table_(&table) {
    Reset();
}

GSoundDecoder::~GSoundDecoder() {
    GSoundDecoder::Close();
}

void GSoundDecoder::Reset() {
    index_ = table_->Nearest(0);
    sample_ = 0;
    width_ = 0;
    bitsLeft_ = 0;
    bitBuffer_ = 0;
    // A position at the end of a full block makes the first TakeWord read from the source; a
    // smaller blockWords_ would count as the end of the data.
    blockPosition_ = kBlockWords;
    blockWords_ = kBlockWords;
    ended_ = false;
    decodedBytes_ = 0;
}

void GSoundDecoder::Attach(std::unique_ptr<GStream> source, uint32_t dataStart) {
    source_ = std::move(source);
    dataStart_ = dataStart;
    Reset();
    ended_ = !source_ || !source_->Seek(dataStart_);
    SetMode(kRead);
}

bool GSoundDecoder::Close() {
    source_.reset();
    return GStream::Close();
}

bool GSoundDecoder::Seek(uint32_t position) {
    if (!source_) return false;
    // An odd position inside the last decoded sample also restarts: with 100 bytes decoded, a seek
    // to 99 begins again and stops at 98.
    if (position == 0 || position < decodedBytes_) {
        Reset();
        if (!source_->Seek(dataStart_)) {
            ended_ = true;
            return false;
        }
    }
    const uint32_t target = position & ~1u;
    uint8_t scratch[512];
    while (decodedBytes_ < target) {
        const uint32_t piece = std::min<uint32_t>(target - decodedBytes_, sizeof scratch);
        if (Read(scratch, piece) < piece) return false;
    }
    return true;
}

uint32_t GSoundDecoder::Read(void* buffer, uint32_t n) {
    if (!source_ || ended_ || !table_->Levels()) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t samples = n / 2;
    uint32_t done = 0;
    int16_t group[kGroup];
    while (done < samples) {
        const uint32_t want = std::min(samples - done, kGroup);
        const uint32_t got = DecodeGroup(group, want);
        for (uint32_t i = 0; i < got; ++i) {
            const auto value = static_cast<uint16_t>(group[i]);
            out[2 * (done + i)] = static_cast<uint8_t>(value);
            out[2 * (done + i) + 1] = static_cast<uint8_t>(value >> 8);
        }
        done += got;
        if (got < want) break;
    }
    decodedBytes_ += 2 * done;
    return 2 * done;
}

// Fields are read through these small inline steps so that the group loop keeps its state in registers.
inline bool GSoundDecoder::TakeWord(uint32_t& word) {
    if (blockPosition_ < blockWords_) {
        word = wordBlock_[blockPosition_++];
        return true;
    }
    return ReadBlock(word);
}

inline bool GSoundDecoder::ReadField(BitCursor& bits, uint32_t n, uint32_t& value) {
    if (bits.left >= n) {
        value = bits.buffer & LowBits(n);
        bits.buffer >>= n;
        bits.left -= n;
        return true;
    }
    // The unread bits of the old word become the high part of the field.
    const uint32_t high = bits.buffer & LowBits(bits.left);
    // With n = 4, one bit left of value 1 and a next word ending in 010, the field is 1 << 3 | 2 =
    // 10.
    const uint32_t rest = n - bits.left;
    uint32_t word = 0;
    if (!TakeWord(word)) return false;
    value = (high << rest) | (word & LowBits(rest));
    bits.buffer = word >> rest;
    bits.left = 32 - rest;
    return true;
}

inline bool GSoundDecoder::ReadCode(BitCursor& bits, uint32_t& code) {
    const uint32_t n = bits.width + 1;
    if (bits.left >= n) {
        code = bits.buffer & LowBits(n);
        bits.buffer >>= n;
        bits.left -= n;
        return true;
    }
    // Across a word end the flag and the move are separate fields.
    uint32_t flag = 0;
    uint32_t move = 0;
    // Read as one field, the flag would land among the high bits, so it is taken alone first.
    if (!ReadField(bits, 1, flag) || !ReadField(bits, bits.width, move)) return false;
    code = flag | move << 1;
    return true;
}

uint32_t GSoundDecoder::DecodeGroup(int16_t* group, uint32_t count) {
    const int32_t* levels = table_->Levels();
    const int32_t top = table_->StepCount();
    int32_t index = index_;
    auto sample = static_cast<uint16_t>(sample_);
    BitCursor bits{bitBuffer_, bitsLeft_, width_};
    uint32_t made = 0;
    while (made < count) {
        uint32_t code = 0;
        if (!ReadCode(bits, code)) {
            ended_ = true;
            break;
        }
        // This code is free for the escape because a zero move can be written with flag 0. It
        // yields no sample, so made does not advance.
        if (code == 1) {
            // Flag 1 with a zero move: an escape to a new width.
            uint32_t width = 0;
            if (!ReadField(bits, 4, width)) {
                ended_ = true;
                break;
            }
            bits.width = width;
            continue;
        }
        // Flag 1 moves down: (v ^ -1) + 1 = -v.
        const auto flag = static_cast<int32_t>(code & 1);
        // Code 7 is flag 1 and move 3: 3 ^ -1 is -4, plus 1 is -3. Code 6 gives +3.
        const int32_t move = (static_cast<int32_t>(code >> 1) ^ -flag) + flag;
        // Only damaged data leaves the ladder; hold the index at its ends.
        index = std::clamp(index + move, 0, top);
        // The sum wraps at 16 bits: 100 plus level -128 is 65508, stored as -28.
        sample = static_cast<uint16_t>(sample + static_cast<uint16_t>(levels[index]));
        group[made++] = static_cast<int16_t>(sample);
    }
    index_ = index;
    sample_ = static_cast<int16_t>(sample);
    bitBuffer_ = bits.buffer;
    bitsLeft_ = bits.left;
    width_ = bits.width;
    return made;
}

bool GSoundDecoder::ReadBlock(uint32_t& word) {
    // A short block was the end of the data.
    if (blockWords_ < kBlockWords) return false;
    uint8_t raw[4 * kBlockWords] = {};
    const uint32_t got = std::min<uint32_t>(source_->Read(raw, sizeof raw), sizeof raw);
    for (uint32_t i = 0; i < kBlockWords; ++i) {
        const uint8_t* p = raw + 4 * i;
        wordBlock_[i] = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    }
    // A partial last word still counts, its missing bytes left zero in raw: 5 bytes make 2 words.
    // A short count makes the next call return before reading the source again.
    blockWords_ = (got + 3) / 4;
    blockPosition_ = 0;
    if (blockWords_ == 0) return false;
    word = wordBlock_[blockPosition_++];
    return true;
}
