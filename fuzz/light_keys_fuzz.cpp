// The keys of a light entity as a scene file brings them ("key=value" lines):
// the light made from them in a small world, then what the lightmap builder
// and the game ask of it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/GKeyValue.h"
#include "engine/GMemStream.h"
#include "engine/scene/GLight.h"
#include "engine/scene/SceneFileContents.h"
#include "platform/platform.h"
#include "tools/scenec/SceneCompiler.h"

namespace {

// Two rooms, each 256 by 128 by 256, stand 16 units apart along x (256 to 272), and the doorway
// fills that gap for z from 96 to 160.
const char* const kRooms = R"(
room west
    box 0 0 0  256 128 256
end
room east
    box 272 0 0  528 128 256
end
doorway gap west east
    box 256 0 96  272 96 160
end
entity
    key classname worldspawn
end
)";

SceneFileContents* gScene = nullptr;

} // namespace

// Compiles the rooms and loads them once for all inputs. If either step fails, gScene is null.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!scenec::CompileBuilding(kRooms, "rooms.bld", bytes, error)) return 0;
    GMemStream stream;
    // The compiled bytes are a local vector, so the stream gets its own tracked copy, which
    // nothing here frees.
    void* block = TrackedNew(bytes.size());
    std::memcpy(block, bytes.data(), bytes.size());
    stream.OpenOnBuffer(block, static_cast<uint32_t>(bytes.size()), true, GStream::kRead);
    gScene = new SceneFileContents;
    if (!gScene->Load(stream, "rooms.scn", "rooms")) gScene = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    KeyValueList pairs;
    // Each line is split at its first equals sign, so "a=b=c" gives key "a" and value "b=c"; a
    // line without one is dropped. The last line needs no newline, since at then becomes size + 1
    // and ends the loop.
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) pairs.Append(line.substr(0, equals).c_str(), line.substr(equals + 1).c_str());
        at = end + 1;
    }
    GLight light(gScene, pairs);
    // The light's own position (distance zero), the centres of the west and east rooms, a corner
    // of the west room, and a point far outside both.
    const GVector points[] = {light.origin, {128, 64, 128}, {400, 64, 128}, {0, 0, 0}, {-1e6f, 3, 1e6f}};
    float factor = 0;
    for (const GVector& p : points)
        light.IntensityAt(p, factor);
    light.AimAt({128, 0, 128});
    light.SetEnabled(!light.IsOn());
    light.flags |= GLight::kDynamic;
    light.Set(light.origin, light.colour, light.endRange * 0.5f, nullptr);
    uint32_t second = 0;
    light.MemoryUsage(second);
    return 0;
}
