#pragma once
// A read-only stream that turns compressed sound data into plain 16-bit
// little-endian mono samples as it is read.
//
// The data is a sequence of 32-bit little-endian words whose bits are taken
// from bit 0 up. Each code is a flag bit and a move of `width` bits; a flag 1
// with a zero move is an escape that sets a new width from the next 4 bits.
// Every other code moves a running index over the delta level table (flag 1
// down, flag 0 up) and adds the level there to the running sample.
#include <cstdint>
#include <memory>

#include "engine/GStream.h"

class DeltaLevelTable;

class GSoundDecoder : public GStream {
public:
    // The table must outlive the decoder; the engine keeps its one for its whole life.
    explicit GSoundDecoder(const DeltaLevelTable& table);
    ~GSoundDecoder() override;

    // Takes the source and starts decoding at dataStart in it. A source that
    // cannot be sought there yields nothing.
    void Attach(std::unique_ptr<GStream> source, uint32_t dataStart);

    // Deletes the source.
    bool Close() override;
    // The decoder has no position or size of its own to report.
    uint32_t Tell() override { return 0; }
    uint32_t Size() override { return 0; }
    // Decoded byte position. Forward seeks decode and drop the bytes between;
    // a seek backwards restarts from the first sample. An odd position lands
    // on the sample that holds it. False when the data ends first.
    bool Seek(uint32_t position) override;
    // Decodes n / 2 samples; an odd last byte is not written. Returns the
    // bytes written, fewer than asked only when the compressed data ends:
    // readers advance by the answer and fill the rest with silence, so a
    // count of bytes never written would play whatever the buffer held.
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void*, uint32_t) override { return 0; }

private:
    static constexpr uint32_t kBlockWords = 8;
    static constexpr uint32_t kGroup = 32;

    // The bit state, held in locals while a group of samples decodes.
    struct BitCursor {
        uint32_t buffer;
        uint32_t left;
        uint32_t width;
    };

    void Reset();
    // The next word of the data; false when it has ended.
    bool TakeWord(uint32_t& word);
    // Refills the block from the source and takes its first word.
    bool ReadBlock(uint32_t& word);
    bool ReadField(BitCursor& bits, uint32_t n, uint32_t& value);
    // A flag and a move as one number, the flag in bit 0.
    bool ReadCode(BitCursor& bits, uint32_t& code);
    uint32_t DecodeGroup(int16_t* group, uint32_t count);

    const DeltaLevelTable* table_;
    int32_t index_ = 0;
    int16_t sample_ = 0;
    uint32_t width_ = 0;
    uint32_t bitsLeft_ = 0;
    uint32_t bitBuffer_ = 0;
    uint32_t wordBlock_[kBlockWords] = {};
    uint32_t blockPosition_ = kBlockWords;
    // Words of the block that the source really delivered; fewer than 8 marks its end.
    uint32_t blockWords_ = kBlockWords;
    bool ended_ = false;
    uint32_t decodedBytes_ = 0;
    uint32_t dataStart_ = 0;
    std::unique_ptr<GStream> source_;
};
