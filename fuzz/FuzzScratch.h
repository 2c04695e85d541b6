#pragma once
// A scratch folder of the fuzz process (removed at exit) and writing an input to a file in it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

inline const std::string& FuzzScratchFolder() {
    struct Scratch {
        Scratch() {
            const char* base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
            path = std::string(base) + "/vesk-fuzz-XXXXXX";
            if (!::mkdtemp(path.data())) std::abort();
        }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::string path;
    };
    static const Scratch scratch;
    return scratch.path;
}

inline std::string WriteFuzzFile(const std::string& name, const void* data, size_t size) {
    std::string path = FuzzScratchFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}
