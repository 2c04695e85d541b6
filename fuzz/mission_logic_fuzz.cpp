// The level's logic entities in a started server game from arbitrary text: a
// line "@<class>" begins an entity of one of the logic classes, "key=value"
// lines give its spawn keys, "> text" runs a command on the last entity and
// "! text" fires a target list; then 100 frames. Nothing may crash, hang or
// recurse without bound (groups and lists that reach each other stop at
// their caps).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzServerHost.h"
#include "engine/GKeyValue.h"
#include "game/app/GameServer.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using fuzzhost::Host;
using fuzzhost::State;

using App = fuzzhost::TimedApp;

// Every class but the script, whose file the script fuzz target covers.
const char* const kClasses[] = {"timer",          "Target",           "pathnode",         "Mover",
                                "Info_Trigger",   "trigger_switch",   "trigger_random",   "trigger_device",
                                "info_commandgroup", "info_effect",   "info_explosion",   "soundent",
                                "DialogPlayer",   "trigger"};

State* gState = nullptr;
App gApp;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gState = fuzzhost::StartServerWorld(gApp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    GameSetup& setup = gState->setup;
    setup.Reset();
    gApp.time = 1.0f;
    const fuzzhost::SpawnScript script =
        fuzzhost::ReadSpawnScript(std::string(reinterpret_cast<const char*>(data), size), 32, kClasses, ">!");
    const auto& entities = script.entities;
    Host host(setup);
    {
        GameServer server(&host);
        std::vector<EntityHandle> spawned(entities.size());
        for (size_t i = 0; i < entities.size(); ++i)
            if (EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(entities[i].get())))
                spawned[i].SetFromRecord(record);
        server.Start();
        for (const fuzzhost::SpawnStep& step : script.steps) {
            if (step.mark == '!') {
                SendTriggerToTargets(step.text.c_str());
            } else if (step.entityCount > 0) {
                // A command may have removed the entity it names.
                if (GameEntity* e = spawned[step.entityCount - 1].GetServerEntity())
                    e->RunCommandText(step.text.c_str(), nullptr);
            }
        }
        for (int frame = 0; frame < 100; ++frame) {
            plat::headless::AdvanceTime(40);
            gApp.time += 0.04f;
            server.Update();
        }
        server.Stop();
    }
    setup.Reset();
    return 0;
}
