// Spawn keys of the actor, room, placed sprite and level classes from
// arbitrary key=value text, then room and sprite commands: the first byte
// picks the class, each following line is "key=value" or, after ">", a
// command. Nothing may crash, hang or read past the text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    static const char* const kClasses[] = {"actor", "cell", "spriteent", "worldspawn"};
    const char* className = kClasses[data[0] % 4];
    KeyValueList pairs;
    pairs.Append("classname", className);
    std::vector<std::string> commands;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[0] == '>') {
            commands.push_back(line.substr(1));
            continue;
        }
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
    for (const std::string& command : commands)
        entity->RunCommandText(command.c_str(), nullptr);
    entity->ClientStart();
    entity->UpdateRenderObject(0.04f);
    entity->Update(0.04f);
    record->Release();
    return 0;
}
