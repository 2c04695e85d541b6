#pragma once
// Helpers shared by the stream tests: a scratch folder and recording streams.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/GStream.h"

// A folder of its own under the system's temporary folder, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() / ("vesk-streams-" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path_ / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return File(name);
    }
    std::vector<uint8_t> ReadBack(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::filesystem::path path_;
};

// Bytes 0, 1, 2, ... 250, 0, 1, ...: every offset below 251 shows where it came from.
inline std::vector<uint8_t> PatternBytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i % 251);
    return bytes;
}

// A destination that keeps what it is given, up to a limit, and the size of every write.
class RecordingStream : public GStream {
public:
    explicit RecordingStream(uint32_t limit = UINT32_MAX) : limit_(limit) {}
    uint32_t Tell() override { return static_cast<uint32_t>(bytes.size()); }
    bool Seek(uint32_t) override { return false; }
    uint32_t Read(void*, uint32_t) override { return 0; }
    uint32_t Write(const void* buffer, uint32_t n) override {
        writes.push_back(n);
        uint32_t room = limit_ - static_cast<uint32_t>(bytes.size());
        uint32_t taken = n < room ? n : room;
        const auto* from = static_cast<const uint8_t*>(buffer);
        bytes.insert(bytes.end(), from, from + taken);
        return taken;
    }
    uint32_t Size() override { return static_cast<uint32_t>(bytes.size()); }

    std::vector<uint32_t> writes;
    std::vector<uint8_t> bytes;

private:
    uint32_t limit_;
};
