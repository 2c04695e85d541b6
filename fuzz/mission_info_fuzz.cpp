// A drop-in mission's "missioninfo.dat" from outside, then the scene check
// against a source whose every file is the same input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/FileManager.h"
#include "engine/GMemStream.h"
#include "game/app/ModManager.h"
#include "game/data/MapDataTable.h"
#include "game/data/MapLoadDataTable.h"

namespace {

// Copies the text with its terminating NUL, but gives the stream the length without it. The caller
// owns the returned stream.
GMemStream* StreamOver(const std::string& text) {
    auto* stream = new GMemStream;
    void* block = TrackedNew(text.size() + 1);
    std::memcpy(block, text.data(), text.size() + 1);
    stream->OpenOnBuffer(block, static_cast<uint32_t>(text.size()), true, GStream::kRead);
    return stream;
}

class InputSource : public FileManager {
public:
    GMemStream* Open(const char*) override { return StreamOver(text); }
    // The region is the entire text, so the offset is 0 and the size matches the stream's length.
    GStream* OpenRegion(const char*, uint32_t* offset, uint32_t* size, int) override {
        *offset = 0;
        *size = static_cast<uint32_t>(text.size());
        return StreamOver(text);
    }
    // Reports every name as found, with an empty string for the path when there is a buffer to
    // hold one.
    bool Find(const char*, char* buffer, uint32_t size) override {
        if (buffer && size) buffer[0] = '\0';
        return true;
    }
    std::string text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputSource source;
    source.text.assign(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<GMemStream> stream(source.Open("missioninfo.dat"));
    DropInMission mission;
    mission.name.Assign("fuzzed");
    ModManager::MissionFile file;
    std::string error;
    // The scene check runs only on a mission whose file was read successfully.
    if (ModManager::ReadMissionFile(mission, *stream, file, error))
        ModManager::CheckMissionScene(mission, source, error);
    char entry[32];
    // Entry points 0 to 2 are asked for even if the read failed, so the mission may hold only its
    // assigned name.
    for (int32_t i = 0; i < 3; ++i)
        ModManager::GetEntryPointName(mission, i, entry, sizeof entry);
    return 0;
}
