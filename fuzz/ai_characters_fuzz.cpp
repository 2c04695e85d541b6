// Characters from arbitrary spawn keys (type, position, roles, personality,
// hiding place, where they stand) in the three-room building, then the AI
// manager made over them and 200 of its updates. Nothing may crash or hang;
// only the two fatal map errors of the officers' numbers may end a run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FakeNavWorld.h"
#include "ThreeRoomFixture.h"
#include "ai/core/AI_Entity.h"
#include "ai/nav/AITuning.h"
#include "engine/GKeyValue.h"
#include "engine/NullGame.h"
#include "game/characters/Char.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/tests/MemoryFiles.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace {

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
        // Every character takes its armour from the shipped default table.
        std::ifstream armor(VESK_DATA_DIR "/default_armor.dat", std::ios::binary);
        files.files->files["default_armor.dat"] = {std::istreambuf_iterator<char>(armor), {}};
        if (files.files->files["default_armor.dat"].empty()) std::abort();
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

bool IsMapError(const std::string& text) {
    return text.rfind("Invalid officer # ", 0) == 0 || text.rfind("Duplicate officers at position ", 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    plat::ThrowOnExit();
    plat::headless::FreezeClock(1000);
    gEngineGlobals->game = new NullGame;
    static World world;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kHides[] = {"", "bed", "BED", "closet", "bedroom"};
    FuzzServer server;
    SetEntityServerGame(&server);
    GameSrand(Take<uint8_t>(data, size));
    TheAISlices() = AISliceState{};
    const int count = Take<uint8_t>(data, size) % 24;
    for (int i = 0; i < count; ++i) {
        const uint8_t type = Take<uint8_t>(data, size) % 6;
        char origin[48];
        std::snprintf(origin, sizeof origin, "%d 36 %d", Take<uint8_t>(data, size), Take<uint8_t>(data, size) % 80);
        KeyValueList pairs;
        pairs.Append("classname", type == 1 ? "VSK" : "BG1");
        pairs.Append("TargetName", "someone");
        pairs.Append("Origin", origin);
        pairs.Append("Type", std::to_string(type).c_str());
        pairs.Append("Position", std::to_string(Take<uint8_t>(data, size) % 14).c_str());
        pairs.Append("CharRole", std::to_string(int(Take<uint8_t>(data, size) % 12) - 1).c_str());
        pairs.Append("stress", std::to_string(Take<uint8_t>(data, size) % 16).c_str());
        pairs.Append("marksmanship", std::to_string(Take<uint8_t>(data, size)).c_str());
        pairs.Append("friendly", std::to_string(Take<uint8_t>(data, size) % 3).c_str());
        EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(&pairs));
        Char* c = record ? AsChar(record->entity) : nullptr;
        if (!c) continue;
        c->mHideLocation.value.Assign(kHides[Take<uint8_t>(data, size) % 5]);
        c->mState.value = Take<uint8_t>(data, size) % 7;
    }
    plat::headless::ClearMessageBoxes();
    try {
        KeyValueList pairs;
        pairs.Append("classname", "AI_Entity");
        pairs.Append("TargetName", "AI");
        if (EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(&pairs))) {
            auto* manager = static_cast<AI_Entity*>(record->entity);
            for (int frame = 0; frame < 200; ++frame) {
                static_cast<FuzzApp&>(TheEntityApp()).time += 0.04f;
                manager->UpdateAI(0.04f);
            }
        }
    } catch (const plat::ProcessExit&) {
        gEngineGlobals->game = new NullGame;
        const auto boxes = plat::headless::MessageBoxes();
        if (boxes.empty() || !IsMapError(boxes.back().text)) std::abort();
    }
    server.main.ReleaseAll();
    SetEntityServerGame(nullptr);
    return 0;
}
