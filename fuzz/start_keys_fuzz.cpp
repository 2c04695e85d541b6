// Spawn keys of the officer and character start points from arbitrary
// key=value text: the first byte picks the class, each following line is
// "key=value". The random start mode draws until a mode is allowed; nothing
// may crash, hang or read past the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/GKeyValue.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const char* className = data[0] % 2 ? "char_start" : "vsk_start";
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
    const EntityParams params(&pairs);
    record->ParseSpawnKeys(0, 0, params);
    record->InitEntity(0, 0, params);
    GameEntity* entity = record->entity;
    const GVector origin = entity->GetStartOrigin();
    entity->SetStartOrigin({origin.x + 1, origin.y, origin.z});
    (void)entity->GetStartPosition();
    record->Release();
    return 0;
}
