#pragma once
// The header of a sound file: the engine's compressed format ("DNSE", data
// decoded while it plays) or a RIFF WAVE file. The content decides, not the
// name. Every count is checked against what the file holds.
#include <cstdint>

class GStream;

struct SoundFileInfo {
    bool compressed = false;
    // Where the stored data begins, as a position in the stream.
    uint32_t dataOffset = 0;
    // Bytes of 16-bit samples the sound yields (decoded, for compressed files).
    uint32_t dataLength = 0;
    // Compressed files: bytes of compressed data after the header; 0 for WAVE files.
    uint32_t storedLength = 0;
};

// The file lies in the stream at regionOffset for regionSize bytes (a member
// of an archive, or the whole file at 0); the stream stands at regionOffset.
// False for a bad RIFF header, no "data" chunk, a "fmt " chunk under 14 bytes
// or a chunk or compressed data larger than the file.
bool ReadSoundFileHeader(GStream& stream, uint32_t regionOffset, uint32_t regionSize, SoundFileInfo& out);
