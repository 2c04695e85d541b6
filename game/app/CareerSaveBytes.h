#pragma once
// Little-endian fields of the career save file, and the mission record's
// writer and reader, which the tests drive on their own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct MissionRecord;

namespace careersave {

inline constexpr size_t kTextSize = 100;

inline uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
// At most 99 characters of a 100-byte field.
inline std::string GetText(const uint8_t* p) {
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), kTextSize - 1));
}
// At most 99 characters, the rest of the field zero.
inline void PutText(uint8_t* p, const char* text) {
    std::memset(p, 0, kTextSize);
    const size_t n = text ? strnlen(text, kTextSize - 1) : 0;
    if (n) std::memcpy(p, text, n);
}

struct ByteWriter {
    void Put8(uint8_t v) { bytes.push_back(v); }
    void Put16(uint32_t v) {
        Put8(static_cast<uint8_t>(v));
        Put8(static_cast<uint8_t>(v >> 8));
    }
    void Put32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Put8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void PutZeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    void PutBytes(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
    void PutText(const char* text) {
        const size_t at = bytes.size();
        PutZeros(kTextSize);
        careersave::PutText(bytes.data() + at, text);
    }
    std::vector<uint8_t> bytes;
};

// Hands out whole fields only: null once fewer bytes are left than asked.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    const uint8_t* Take(size_t n) {
        if (n > size_ - pos_) return nullptr;
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    size_t Left() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace careersave

// Blocks A and B, the events, the characters and the objectives.
void WriteMissionRecord(const MissionRecord& record, careersave::ByteWriter& out);
// False when a part was cut; the record then holds what was read.
bool ReadMissionRecord(careersave::ByteReader& in, MissionRecord& record);
// Tests: the save's writes fail past this many bytes; -1 for no limit.
void SetCareerSaveWriteLimit(int64_t bytes);
