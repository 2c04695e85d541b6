#pragma once
// The three-room building of the navigation tests as the AI fuzz targets use
// it: a server's lists, an application answering as a plain game, the body
// data of the characters in memory (their armour the shipped table, from
// VESK_DATA_DIR, and so is the ammunition) and the golden cell map loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "FakeNavWorld.h"
#include "ThreeRoomFixture.h"
#include "ai/nav/CubeCellMap.h"
#include "engine/GKeyValue.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/tests/MemoryFiles.h"

namespace fuzzai {

const char kBody[] = "StateTable\n{\n standing stand Play(stand)\n standing move Play(walk)\n"
                     " standing comply Play(stand) complying\n standing hide PlayHide hiding\n}\n"
                     "InventoryItems\n{\n None 0 0 0 0 0 0 0 0 0 0 0 0\n}\n"
                     "Animation\n{\n stand stand full 0 0 (0,0,0,0,0,0,0,0,1) 0 0 0 0 0\n"
                     " walk walk lower walk 20 (0,0,0,0,0,0,0,0,1) 0 0 0 0 0\n}\n"
                     "Transition\n{\n default default 0.2\n}\n";

// The server's lists, as far as the manager and the characters use them.
class FuzzServer : public EntityServerGame {
public:
    EntityList& MainList() override { return main; }
    EntityList& ActorList() override { return actors; }
    void QueueChangedEntity(EntityRecord&) override {}
    void DeleteEntity(EntityRecord& record) override { record.deleted = 1; }
    EntityRecord* SpawnEntity(int32_t scene, int32_t light, const EntityParams& params) override {
        auto* record = new EntityRecord;
        record->side = EntityRecord::kServerSide;
        CurrentRecordScope scope(record);
        GameEntity* entity = nullptr;
        try {
            entity = static_cast<GameEntity*>(CreatePlugin(kPluginEntity, params.GetString("classname"), 0));
        } catch (...) {
            // The manager binds as it is made: a fatal map error leaves from its constructor,
            // and the half-made entity is already gone.
            record->entity = nullptr;
            record->Release();
            throw;
        }
        if (!entity) {
            record->Release();
            return nullptr;
        }
        if (entity->IsKindOf("actor")) actors.Add(record);
        record->serial = serial++;
        record->listIndex = static_cast<uint16_t>(main.Add(record));
        record->ParseSpawnKeys(scene, light, params);
        record->InitEntity(scene, light, params);
        return record;
    }
    void PostDelayedMessage(const EntityMessage&, uint32_t, float) override {}
    GameEntity* FindCellEntity(int32_t) override { return nullptr; }
    GameEntity* GetClientPlayerChar(int32_t) override { return nullptr; }

    // An entity of the keys' "classname".
    EntityRecord* Spawn(const std::vector<std::pair<const char*, std::string>>& keys) {
        KeyValueList pairs;
        for (const auto& [key, value] : keys) pairs.Append(key, value.c_str());
        return SpawnEntity(0, 0, EntityParams(&pairs));
    }

    EntityList main{true};
    EntityList actors{false};
    uint16_t serial = 1;
};

class FuzzApp : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return time; }
    void ConsoleText(const char*) override {}
    bool AreCheatsOn() override { return false; }
    bool IsHostOwnClient(int32_t) override { return false; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}
    float time = 0.0f;
};

struct World {
    World() {
        files.files->files["guns.dat"] = "Guns\n{\n}\n";
        files.files->files["config.dat"] = "Strings\n{\n placeholder 0\n}\n";
        files.files->files["sounds.dat"] = "Sounds\n{\n silence silence.wav\n}\n";
        for (const char* body : {"VSK", "BG1"}) files.files->files[std::string(body) + "_data.dat"] = kBody;
        // Every character takes its armour from the shipped default table, a shot its
        // ammunition from the shipped one.
        for (const char* name : {"default_armor.dat", "ammodefs.dat"}) {
            std::ifstream in(std::string(VESK_DATA_DIR "/") + name, std::ios::binary);
            files.files->files[name] = {std::istreambuf_iterator<char>(in), {}};
            if (files.files->files[name].empty()) std::abort();
        }
        navFiles = new NavMemoryFiles;
        files.list.Add(navFiles);
        SetGameTables(&tables);
        SetEntityApp(&app);
        nav.mapName = "test";
        ThreeRoomTest::BuildThreeRooms(nav);
        if (!ThreeRoomTest::LoadGolden(navFiles, map)) std::abort();
    }
    InstalledFiles files;
    NavMemoryFiles* navFiles = nullptr;
    GameTables tables;
    FuzzApp app;
    FakeNavWorld nav;
    CubeCellMap map;
};

template <class T> T Take(const uint8_t*& data, size_t& size) {
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace fuzzai
