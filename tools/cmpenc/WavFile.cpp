/*
 * Reads and writes 16-bit mono PCM in RIFF WAVE form. ParseWav walks the chunk list, checks the
 * format and remembers where the data lies, then decodes the samples once both chunks are known.
 * BuildWav writes the smallest such file, a 44-byte header followed by the samples. Numbers pass
 * through byte-wise little-endian helpers, so neither host byte order nor alignment matters.
 */
#include "tools/cmpenc/WavFile.h"

#include <cstdio>
#include <cstring>

namespace {

uint32_t Le32(const uint8_t* p) {
    // The top byte is widened to unsigned first, as shifting it by 24 in an int could reach the
    // sign bit. Bytes 22 56 00 00 in hexadecimal read as 0x5622, which is 22050.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void PutLe32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutLe16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

// Copies exactly four characters without the terminator, so id must have at least four.
void PutId(std::vector<uint8_t>& out, const char* id) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(id[i]));
}

// Printable ids as they stand; anything else in hexadecimal.
std::string ChunkName(const uint8_t* id) {
    std::string name;
    for (int i = 0; i < 4; ++i) {
        // One unprintable byte switches the whole id to hexadecimal: bytes 1, 2, 3, 4 become
        // 0x04030201, as Le32 takes the first byte as the lowest.
        if (id[i] < 32 || id[i] > 126) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", Le32(id));
            return hex;
        }
        name += static_cast<char>(id[i]);
    }
    return "'" + name + "'";
}

} // namespace

// The caller's samples change only on success, but sampleRate may be set before a later chunk
// fails. The length field in the RIFF header is not consulted; the real size of bytes sets the
// limits.
bool ParseWav(std::span<const uint8_t> bytes, WavSound& sound, std::string& error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    bool haveData = false;
    std::span<const uint8_t> data;
    size_t at = 12;
    // Here at never exceeds bytes.size(), so the subtraction cannot wrap. Fewer than 8 bytes left
    // over cannot hold a chunk header and are ignored.
    while (bytes.size() - at >= 8) {
        const uint8_t* id = bytes.data() + at;
        const uint32_t size = Le32(id + 4);
        at += 8;
        // Compared with what remains rather than by adding to at, which could overflow for a size
        // such as 0xFFFFFFFF.
        if (size > bytes.size() - at) {
            error = "chunk " + ChunkName(id) + " runs past the end of the file";
            return false;
        }
        const uint8_t* body = bytes.data() + at;
        // The first fmt and the first data chunk count; repeats and unknown chunks are stepped
        // over.
        if (std::memcmp(id, "fmt ", 4) == 0 && !haveFormat) {
            // The fields read below end at byte 16, so a shorter body must be refused first.
            if (size < 16) {
                error = "fmt chunk is shorter than 16 bytes";
                return false;
            }
            const uint16_t tag = Le16(body);
            const uint16_t channels = Le16(body + 2);
            const uint16_t bitsPerSample = Le16(body + 14);
            if (tag != 1) {
                error = "not PCM (format tag " + std::to_string(tag) + ")";
                return false;
            }
            if (channels != 1) {
                error = std::to_string(channels) + " channels; only mono can be encoded";
                return false;
            }
            if (bitsPerSample != 16) {
                error = std::to_string(bitsPerSample) + "-bit samples; only 16-bit can be encoded";
                return false;
            }
            sound.sampleRate = Le32(body + 4);
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0 && !haveData) {
            // Only a view into bytes; decoding waits until after the loop because data may come
            // before fmt.
            data = std::span<const uint8_t>(body, size);
            haveData = true;
        }
        // Chunks are padded to an even length; a missing pad byte at the very end is tolerated.
        at += size;
        if (size % 2 && at < bytes.size()) ++at;
    }
    if (!haveFormat) {
        error = "no fmt chunk";
        return false;
    }
    if (!haveData) {
        error = "no data chunk";
        return false;
    }
    // Integer division drops an odd last byte: 7 bytes give 3 samples.
    sound.samples.resize(data.size() / 2);
    for (size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = static_cast<int16_t>(Le16(&data[2 * i]));
    return true;
}

std::vector<uint8_t> BuildWav(std::span<const int16_t> samples, uint32_t sampleRate) {
    const auto dataSize = static_cast<uint32_t>(2 * samples.size());
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    PutId(out, "RIFF");
    // Counts all that follows this field: 4 bytes for WAVE, 24 for the fmt chunk, 8 for the data
    // chunk header, then the samples.
    PutLe32(out, 36 + dataSize);
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    // The fmt body, in order: its size, PCM tag, one channel, sample rate, bytes per second, bytes
    // per sample, bits per sample.
    PutLe32(out, 16);
    PutLe16(out, 1);
    PutLe16(out, 1);
    PutLe32(out, sampleRate);
    PutLe32(out, 2 * sampleRate);
    PutLe16(out, 2);
    PutLe16(out, 16);
    PutId(out, "data");
    // Two bytes per sample make this even, so no pad byte is needed.
    PutLe32(out, dataSize);
    for (int16_t s : samples)
        PutLe16(out, static_cast<uint16_t>(s));
    return out;
}
