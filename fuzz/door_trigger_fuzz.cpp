// Doors and triggers in a started server game from arbitrary text: a line
// "@door" or "@trigger" begins an entity, "key=value" lines give its spawn
// keys, "> text" runs a command on the last entity and "! text" fires a
// target list; then 100 frames of the game. Nothing may crash, hang or recurse
// without bound (a list that fires itself stops at its caps).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FuzzServerHost.h"
#include "engine/GKeyValue.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using fuzzhost::Host;
using fuzzhost::State;
using App = fuzzhost::TimedApp;

const char* const kClasses[] = {"door", "trigger"};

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
    Host host(setup);
    {
        GameServer server(&host);
        std::vector<GameEntity*> spawned;
        for (const auto& pairs : script.entities) {
            EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(pairs.get()));
            spawned.push_back(record ? record->entity : nullptr);
        }
        server.Start();
        for (const fuzzhost::SpawnStep& step : script.steps) {
            if (step.mark == '!') {
                SendTriggerToTargets(step.text.c_str());
            } else if (step.entityCount > 0 && spawned[step.entityCount - 1]) {
                spawned[step.entityCount - 1]->RunCommandText(step.text.c_str(), nullptr);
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
