#pragma once
// A server entity of a benchmark's mission, made as the server spawns one at
// run time: its record in both lists, its spawn keys, then its start.
#include <string>
#include <utility>
#include <vector>

#include "BenchServerGame.h"
#include "engine/GKeyValue.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"

inline GameEntity* SpawnBenchEntity(BenchServerGame& server, const char* className,
                                    const std::vector<std::pair<std::string, std::string>>& keys) {
    auto* record = new EntityRecord;
    record->side = EntityRecord::kServerSide;
    record->serial = static_cast<uint16_t>(1825 + server.main.Count());
    {
        CurrentRecordScope scope(record);
        if (!CreatePlugin(kPluginEntity, className, 0)) {
            record->Release();
            return nullptr;
        }
    }
    record->listIndex = static_cast<uint16_t>(server.main.Add(record));
    if (record->entity->IsKindOfId(1000)) server.actors.SetAt(record->listIndex, record);
    if (record->entity->IsKindOfId(1020)) server.cells.push_back(record->entity);
    KeyValueList pairs;
    pairs.Append("classname", className);
    for (const auto& [k, v] : keys)
        pairs.Append(k.c_str(), v.c_str());
    CurrentRecordScope scope(record);
    const EntityParams params(&pairs);
    record->ParseSpawnKeys(0, 0, params);
    record->InitEntity(0, 0, params);
    return record->entity;
}
