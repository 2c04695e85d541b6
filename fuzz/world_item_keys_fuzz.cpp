// Spawn keys of the thrown object and the three world items from arbitrary
// key=value text: the first byte picks the class, each following line is
// "key=value". The item then spawns, flies a few frames, is thrown, taken and
// drawn as a client copy. Nothing may crash, hang or read past the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/GKeyValue.h"
#include "game/characters/WorldItemView.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/Trace.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kClasses[] = {"throwable", "Evidence", "Gun", "LinkedGun"};
    const char* className = kClasses[data[0] % 4];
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
        if (eq == std::string::npos) continue;
        pairs.Append(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str());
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
    GameEntity* entity = record->entity;
    const EntityParams params(&pairs);
    entity->ParseSpawnKeys(0, 0, params);
    entity->PostSpawn();
    for (int frame = 0; frame < 4; ++frame)
        entity->Update(0.04f);
    if (ThrowableView* thrown = AsThrowableView(entity)) thrown->Throw({10, 20, -30}, EntityHandle());
    entity->Update(0.04f);
    TraceResult hit;
    entity->RayTest({-100, 0, 0}, {100, 0, 0}, 0x310088, hit, 2);
    entity->Triggered();
    entity->ClientStart();
    entity->UpdateRenderObject(0.04f);
    record->Release();
    return 0;
}
