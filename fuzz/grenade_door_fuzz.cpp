// Grenades, the light stick and the sliding and swinging doors in a started
// server game from arbitrary text: a line "@class" (one of the seven) begins
// an entity, "key=value" lines give its spawn keys, "> text" runs a command on
// the last entity ("PlaceSemtex x y z", "BlowSemtex2", "setspeed v",
// "trigger", ...), "^ x y z" throws the last one with that velocity and "!"
// fires a target list; then 2,000 frames of the game. Nothing may crash or
// hang, and no position or angle may become non-finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FuzzServerHost.h"
#include "engine/GKeyValue.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/characters/Actor.h"
#include "game/characters/WorldItemView.h"
#include "game/entity/EntityCreation.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

using fuzzhost::Host;
using fuzzhost::State;
using App = fuzzhost::TimedApp;

const char* const kClasses[] = {"grenade",  "flashbang",   "csgrenade", "fraggrenade",
                                "chemlite", "slidingdoor", "swingdoor"};

bool Finite(const GVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Every actor of the server still in place and turned by finite amounts.
void CheckFinite() {
    EntityServerGame* server = TheServerGame();
    if (!server) return;
    EntityList& list = server->MainList();
    for (int32_t slot = 0; slot < list.Count(); ++slot) {
        EntityRecord* record = list.At(slot);
        actor* a = record && !record->deleted ? AsActor(record->entity) : nullptr;
        if (!a) continue;
        if (!Finite(a->mPos.value) || !std::isfinite(a->mAngle.value) || !std::isfinite(a->mAngleVel.value)) {
            std::fprintf(stderr, "non-finite place or angle of %s\n", a->GetClassName());
            std::abort();
        }
    }
}

State* gState = nullptr;
App gApp;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gState = fuzzhost::StartServerWorld(gApp);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    GameSetup& setup = gState->setup;
    setup.Reset();
    gApp.time = 1.0f;
    const fuzzhost::SpawnScript script =
        fuzzhost::ReadSpawnScript(std::string(reinterpret_cast<const char*>(data), size), 24, kClasses, ">!^");
    Host host(setup);
    {
        GameServer server(&host);
        // Handles: a grenade may be gone by the time a later line names it.
        std::vector<std::unique_ptr<EntityHandle>> spawned;
        for (const auto& pairs : script.entities) {
            EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(pairs.get()));
            spawned.push_back(std::make_unique<EntityHandle>());
            spawned.back()->SetFromEntity(record ? record->entity : nullptr);
        }
        server.Start();
        for (const fuzzhost::SpawnStep& step : script.steps) {
            GameEntity* target = step.entityCount > 0 ? spawned[step.entityCount - 1]->GetServerEntity() : nullptr;
            if (step.mark == '!') {
                SendTriggerToTargets(step.text.c_str());
            } else if (step.mark == '>' && target) {
                target->RunCommandText(step.text.c_str(), nullptr);
            } else if (step.mark == '^' && target) {
                GVector v{0, 0, 0};
                std::sscanf(step.text.c_str(), "%f %f %f", &v.x, &v.y, &v.z);
                if (ThrowableView* thrown = AsThrowableView(target)) thrown->Throw(v, EntityHandle());
            }
            CheckFinite();
        }
        for (int frame = 0; frame < 2000; ++frame) {
            plat::headless::AdvanceTime(40);
            gApp.time += 0.04f;
            server.Update();
            CheckFinite();
        }
        server.Stop();
    }
    setup.Reset();
    return 0;
}
