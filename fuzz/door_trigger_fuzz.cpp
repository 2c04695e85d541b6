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

struct Step {
    char kind; // 'c' a command, 'l' a list
    std::string text;
};

State* gState = nullptr;
App gApp;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    plat::headless::FreezeClock(1000);
    gState = new State;
    SetGameStateSource(gState);
    SetEntityApp(&gApp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384) return 0;
    GameSetup& setup = gState->setup;
    setup.Reset();
    gApp.time = 1.0f;
    std::vector<std::unique_ptr<KeyValueList>> entities;
    std::vector<std::pair<size_t, Step>> steps;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size() && entities.size() < 32) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line == "@door" || line == "@trigger") {
            entities.push_back(std::make_unique<KeyValueList>());
            entities.back()->Append("classname", line.c_str() + 1);
        } else if (!line.empty() && (line[0] == '>' || line[0] == '!')) {
            steps.push_back({entities.size(), {line[0] == '>' ? 'c' : 'l', line.substr(1)}});
        } else if (const size_t eq = line.find('='); eq != std::string::npos && !entities.empty()) {
            entities.back()->Append(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str());
        }
    }
    Host host(setup);
    {
        GameServer server(&host);
        std::vector<GameEntity*> spawned;
        for (const auto& pairs : entities) {
            EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(pairs.get()));
            spawned.push_back(record ? record->entity : nullptr);
        }
        server.Start();
        for (const auto& [count, step] : steps) {
            if (step.kind == 'l') {
                SendTriggerToTargets(step.text.c_str());
            } else if (count > 0 && spawned[count - 1]) {
                spawned[count - 1]->RunCommandText(step.text.c_str(), nullptr);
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
