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

class App : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return time; }
    void ConsoleText(const char*) override {}
    bool AreCheatsOn() override { return false; }
    bool IsHostOwnClient(int32_t clientId) override { return clientId == 0; }
    int32_t FindSceneCell(const GVector&) override { return 0; }
    void ApplyModOverride(DataTable&, const char*) override {}
    float time = 1.0f;
};

// Every class but the script, whose file the script fuzz target covers.
const char* const kClasses[] = {"timer",          "Target",           "pathnode",         "Mover",
                                "Info_Trigger",   "trigger_switch",   "trigger_random",   "trigger_device",
                                "info_commandgroup", "info_effect",   "info_explosion",   "soundent",
                                "DialogPlayer",   "trigger"};

const char* LogicClass(const std::string& line) {
    if (line.size() < 2 || line[0] != '@') return nullptr;
    for (const char* name : kClasses)
        if (line.compare(1, std::string::npos, name) == 0) return name;
    return nullptr;
}

struct Step {
    size_t entityCount;
    bool list;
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
    std::vector<Step> steps;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start < text.size() && entities.size() < 32) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (const char* className = LogicClass(line)) {
            entities.push_back(std::make_unique<KeyValueList>());
            entities.back()->Append("classname", className);
        } else if (!line.empty() && (line[0] == '>' || line[0] == '!')) {
            steps.push_back({entities.size(), line[0] == '!', line.substr(1)});
        } else if (const size_t eq = line.find('='); eq != std::string::npos && !entities.empty()) {
            entities.back()->Append(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str());
        }
    }
    Host host(setup);
    {
        GameServer server(&host);
        std::vector<EntityHandle> spawned(entities.size());
        for (size_t i = 0; i < entities.size(); ++i)
            if (EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(entities[i].get())))
                spawned[i].SetFromRecord(record);
        server.Start();
        for (const Step& step : steps) {
            if (step.list) {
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
