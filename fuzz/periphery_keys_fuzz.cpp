// The level's periphery from arbitrary text in a started server game: a line
// "@class" (one of the eleven) begins an entity, "key=value" lines give its
// spawn keys, "> text" runs a command on the last entity ("On", "Off", "Die",
// "Launch 0", "setcel 9", ...), "!" fires a target list and "~ name" starts
// the rain or missile effect on the client with the key=value text after the
// name; then 500 frames of the server, every copy's client start and frames.
// Nothing may crash or hang. Without a game object a fatal error (a zapper
// without its origins) returns, and the zapper stops reading its keys.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzServerHost.h"
#include "engine/GKeyValue.h"
#include "game/app/GameServer.h"
#include "game/app/MissionQueries.h"
#include "game/data/EffectDataTable.h"
#include "game/data/GameTables.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/Effect.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/tests/MemoryFiles.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using fuzzhost::Host;
using fuzzhost::State;
using App = fuzzhost::TimedApp;

const char* const kClasses[] = {"light", "light_spot", "LitActor",    "InfoDecal", "fan",    "discoball",
                                "Rain",  "Launcher",   "securitycam", "rat",       "Zapper", "Target"};
// The two effects by class id: rain, then the missile.
constexpr uint32_t kEffects[] = {1070, 2000};

// The zappers stay; the game type, cheats and blood vary with the input's length.
class FuzzQueries : public MissionQueries {
public:
    bool IsMultiplayer() override { return (length & 1) != 0; }
    bool IsTutorialZappersOn() override { return true; }
    uint32_t GetCheatFlags() override { return length % 3 == 0 ? 128u | 8u : 0u; }
    int32_t GetBloodSetting() override { return length % 5 == 0 ? 1 : 0; }
    int32_t GetDetailLevel() override { return static_cast<int32_t>(length % 3); }
    size_t length = 0;
};

FuzzQueries gQueries;
State* gState = nullptr;
App gApp;

void StartEffect(const std::string& text) {
    const size_t space = text.find(' ');
    const std::string name = text.substr(0, space);
    const uint32_t id = kEffects[name == "missile" ? 1 : 0];
    KeyValueList pairs;
    if (space == std::string::npos || !ParseKeyValueList(text.c_str() + space + 1, pairs)) pairs.Clear(false);
    const EntityParams params(&pairs);
    auto* effect = static_cast<Effect*>(CreatePlugin(kPluginEffect, nullptr, id));
    if (!effect) return;
    const GVector position{64, 40, 64}, direction{1, 0.2f, 0.5f};
    effect->Start(&position, &direction, &params);
    GRenderable* out[64];
    for (int frame = 0; frame < 200; ++frame) {
        if (!effect->Update(0.04f)) break;
        (void)effect->GetRenderObjects(out, frame % 2 ? 64 : 2);
    }
    delete effect;
}

// The entity as a client copy of the map would be: its keys, its start and frames.
void RunClientCopy(const KeyValueList& pairs) {
    auto* record = new EntityRecord;
    record->side = EntityRecord::kClientSide;
    {
        CurrentRecordScope scope(record);
        if (!CreatePlugin(kPluginEntity, EntityParams(&pairs).GetString("classname"), 0)) {
            record->Release();
            return;
        }
    }
    GameEntity* entity = record->entity;
    entity->ParseSpawnKeys(0, 0, EntityParams(&pairs));
    entity->ClientStart();
    GRenderable* out[64];
    for (int frame = 0; frame < 20; ++frame) {
        entity->UpdateRenderObject(0.04f);
        (void)entity->GetRenderObjects(out, frame % 2 ? 64 : 1);
    }
    record->Release();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gState = fuzzhost::StartServerWorld(gApp);
    static InstalledFiles files;
    files.files->files["sprites.dat"] = "Sprites\n{\n default spr 0 facing 0 0 8 8 1.0 255 normal\n"
                                        " corona_small spr 0 corona 0 0 8 8 1.0 255 corona\n"
                                        " corona_med spr 0 corona 0 0 16 16 1.0 255 corona\n"
                                        " corona_large spr 0 corona 0 0 32 32 1.0 255 corona\n"
                                        " raindrop spr 0 facing 0 0 2 8 1.0 160 blend\n"
                                        " poster spr 2 facing 0.1 0 32 32 1.0 255 normal\n}\n";
    files.files->files["sounds.dat"] = "Sounds\n{\n silence silence.wav\n SecCamServo hum.wav 40 32 600 1\n"
                                       " Rat squeak.wav 35 16 400 0\n}\n";
    files.files->files["effects.dat"] = "Effects\n{\n default MultiEffects ()\n decal DecalEffect ()\n"
                                        " missile_smoke SmokeEffect (range=8, rate=0.1, duration=0.3)\n}\n";
    static GameTables tables;
    SetGameTables(&tables);
    SetMissionQueries(&gQueries);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    gQueries.length = size;
    GameSetup& setup = gState->setup;
    setup.Reset();
    gApp.time = 1.0f;
    const fuzzhost::SpawnScript script =
        fuzzhost::ReadSpawnScript(std::string(reinterpret_cast<const char*>(data), size), 16, kClasses, ">!~");
    Host host(setup);
    {
        GameServer server(&host);
        // Handles: an entity may be gone by the time a later line names it.
        std::vector<std::unique_ptr<EntityHandle>> spawned;
        for (const auto& pairs : script.entities) {
            EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(pairs.get()));
            spawned.push_back(std::make_unique<EntityHandle>());
            spawned.back()->SetFromEntity(record ? record->entity : nullptr);
        }
        server.Start();
        for (const fuzzhost::SpawnStep& step : script.steps) {
            GameEntity* target = step.entityCount > 0 ? spawned[step.entityCount - 1]->GetServerEntity() : nullptr;
            if (step.mark == '!')
                SendTriggerToTargets(step.text.c_str());
            else if (step.mark == '>' && target)
                target->RunCommandText(step.text.c_str(), nullptr);
            else if (step.mark == '~')
                StartEffect(step.text);
        }
        for (int frame = 0; frame < 500; ++frame) {
            plat::headless::AdvanceTime(40);
            gApp.time += 0.04f;
            server.Update();
        }
        server.Stop();
        for (const auto& pairs : script.entities)
            RunClientCopy(*pairs);
    }
    setup.Reset();
    return 0;
}
