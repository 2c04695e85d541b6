#pragma once
// The build's content folder (VESK_DATA_DIR) served by name, as a benchmark's
// file manager; a derived one may put files of its own in front.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/FileManager.h"
#include "engine/GMemStream.h"

namespace bench {

class ContentFiles : public FileManager {
public:
    GMemStream* Open(const char* name) override {
        std::ifstream in(std::string(VESK_DATA_DIR) + "/" + name, std::ios::binary);
        if (!in) return nullptr;
        return StreamOf(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    }
    GStream* OpenRegion(const char* name, uint32_t* offset, uint32_t* size, int) override {
        GMemStream* stream = Open(name);
        if (stream) {
            if (offset) *offset = 0;
            if (size) *size = stream->Size();
        }
        return stream;
    }
    bool Find(const char*, char* buffer, uint32_t size) override {
        if (size) buffer[0] = '\0';
        return false;
    }

protected:
    static GMemStream* StreamOf(const std::string& bytes) {
        auto* stream = new GMemStream;
        const auto size = static_cast<uint32_t>(bytes.size());
        stream->OpenOnBuffer(nullptr, size, true, GStream::kReadWrite);
        stream->Write(bytes.data(), size);
        stream->Seek(0);
        return stream;
    }
};

} // namespace bench
