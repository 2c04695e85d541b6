// Spawn keys of the waypoint and threat node classes from arbitrary
// key=value text over a world with a floor: the first byte picks the class,
// each following line is "key=value". Nothing may crash, hang or read past
// the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ai/nav/NavWorld.h"
#include "engine/GKeyValue.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "platform/platform.h"

namespace {

// A floor everywhere at world height 0.
class FloorWorld : public NavWorld {
public:
    NavTraceResult Trace(const GVector& start, const GVector& end, GameEntity*, uint32_t) override {
        NavTraceResult r;
        if ((start.y >= 0) != (end.y >= 0)) {
            float t = start.y / (start.y - end.y);
            GVector d{(end.x - start.x) * t, (end.y - start.y) * t, (end.z - start.z) * t};
            r.distance = d.x * d.x + d.y * d.y + d.z * d.z;
        }
        return r;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    static FloorWorld world;
    SetNavWorld(&world);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* className = data[0] % 2 ? "threatnode" : "waypointnode";
    KeyValueList pairs;
    pairs.Append("classname", className);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        if (eq != std::string::npos) pairs.Append(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str());
    }
    auto* record = new EntityRecord;
    record->side = EntityRecord::kServerSide;
    {
        CurrentRecordScope scope(record);
        if (!CreatePlugin(kPluginEntity, className, 0)) {
            record->Release();
            return 0;
        }
    }
    record->entity->ParseSpawnKeys(0, 0, EntityParams(&pairs));
    record->Release();
    return 0;
}
