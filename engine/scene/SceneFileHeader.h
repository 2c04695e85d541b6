#pragma once
// The fixed 152-byte header at the start of a scene file.
#include <cstdint>

struct SceneFileHeader {
    static constexpr uint32_t kSize = 152;
    static constexpr uint32_t kMagic = 0x4D53434E; // "NCSM"
    static constexpr uint32_t kVersion = 0x10D;    // 1.13

    uint32_t magic = kMagic;
    uint32_t version = kVersion;
    uint32_t lengthAfterHeader = 0; // written by rewrites, never read
    uint32_t entityCount = 0;
    uint32_t solidCount = 0;
    uint8_t reserved20[40] = {}; // copied unchanged by rewrites
    uint32_t lightLinkCount = 0;
    uint32_t lightmapOffset = 0; // from the start of the file
    uint8_t reserved68[84] = {}; // copied unchanged by rewrites

    void Decode(const uint8_t (&bytes)[kSize]);
    void Encode(uint8_t (&bytes)[kSize]) const;
};
