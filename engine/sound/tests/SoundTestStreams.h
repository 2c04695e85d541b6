#pragma once
// Small sources and sinks for the decoder tests.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "engine/GMemStream.h"
#include "engine/Memory.h"
#include "engine/sound/GSoundDecoder.h"

// A read stream owning a copy of the bytes.
inline std::unique_ptr<GStream> MemorySource(std::span<const uint8_t> bytes) {
    auto stream = std::make_unique<GMemStream>();
    void* copy = TrackedNew(std::max<size_t>(bytes.size(), 1));
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    stream->OpenOnBuffer(copy, static_cast<uint32_t>(bytes.size()), true, GStream::kRead);
    return stream;
}

inline std::vector<uint8_t> LittleEndianWords(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(w >> shift));
    }
    return bytes;
}

// Up to count samples, fewer when the data ends.
inline std::vector<int16_t> ReadSamples(GStream& stream, size_t count) {
    std::vector<uint8_t> bytes(2 * count);
    const uint32_t got = stream.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::vector<int16_t> samples(got / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}
