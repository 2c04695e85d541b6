#pragma once
// Writes 16-bit mono samples in the compressed sound format that
// GSoundDecoder reads, and the ".cmp" file around it.
#include <cstdint>
#include <span>
#include <vector>

class DeltaLevelTable;

// The 32-byte header of a ".cmp" file; the compressed data follows it.
struct CompressedSoundHeader {
    static constexpr uint32_t kMagic = 0x45534E44; // "DNSE"
    static constexpr uint32_t kVersion = 0x100;
    static constexpr uint32_t kSize = 32;
    // Data length and stored length are 32-bit byte counts.
    static constexpr size_t kMaxSamples = 0x7FFFFFFF;
};

// The compressed stream, whole 32-bit words, little-endian. Each sample is the
// nearest the format can reach (within one level step, never wrapping past
// full scale); the move widths are chosen for the fewest bits.
std::vector<uint8_t> EncodeCompressedSound(const DeltaLevelTable& table, std::span<const int16_t> samples);

// The header followed by the stream; empty when the sound exceeds the header's
// 32-bit lengths.
std::vector<uint8_t> BuildCompressedSoundFile(const DeltaLevelTable& table, std::span<const int16_t> samples);
