// A client's order fields from outside, written into the player's character as
// they arrive from a joining machine (command, both handles, the point, the
// team byte), handed on the way the character's server update does, to the
// AI manager of the three-room building with its officer teams; 50 AI updates
// run between and after the orders. Nothing may crash, hang or end the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzAIWorld.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/OrderDispatch.h"
#include "ai/team/OfficerTeam.h"
#include "engine/GKeyValue.h"
#include "engine/NullGame.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"
#include "game/data/PluginRegistry.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace {

using namespace fuzzai;

// A handle to one of the world's entities, or any slot and serial at all.
void PickHandle(const uint8_t*& data, size_t& size, const std::vector<EntityRecord*>& records, EntityHandle& out) {
    const uint8_t choice = Take<uint8_t>(data, size);
    if (choice == 0) return out.Clear();
    if (choice <= records.size()) return out.SetFromRecord(records[choice - 1]);
    out.Set(Take<int16_t>(data, size), Take<uint16_t>(data, size));
}

constexpr int kUpdates = 50;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    plat::ThrowOnExit();
    plat::headless::FreezeClock(1000);
    gEngineGlobals->game = new NullGame;
    static World world;
    InstallOfficerTeams();
    InstallTeamOrderDispatch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzServer server;
    SetEntityServerGame(&server);
    auto& app = static_cast<FuzzApp&>(TheEntityApp());
    app.time = 1.0f;
    GameSrand(Take<uint8_t>(data, size));
    TheAISlices() = AISliceState{};
    std::vector<EntityRecord*> records;
    for (const char* room : {"lobby", "office", "store"})
        if (EntityRecord* r = server.Spawn({{"classname", "cell"}, {"TargetName", room}})) records.push_back(r);
    // The player leads; four officers in the lobby, a suspect in the office, a civilian in the store.
    Char* player = nullptr;
    for (int id = 0; id <= 4; ++id) {
        EntityRecord* r = server.Spawn({{"classname", "VSK"},
                                         {"TargetName", "officer" + std::to_string(id)},
                                         {"Origin", std::to_string(15 + 18 * id) + " 36 30"},
                                         {"Type", "1"},
                                         {"Position", std::to_string(id)},
                                         {"CharRole", std::to_string(id)},
                                         {"friendly", "1"}});
        if (!r) continue;
        records.push_back(r);
        if (id == 0) player = AsChar(r->entity);
    }
    for (const char* who : {"3 150 36", "2 220 30"}) {
        const std::string text = who;
        if (EntityRecord* r = server.Spawn({{"classname", "BG1"},
                                             {"TargetName", "someone"},
                                             {"Origin", text.substr(2, text.find(' ', 2) - 2) + " 36 " +
                                                            text.substr(text.rfind(' ') + 1)},
                                             {"Type", text.substr(0, 1)}}))
            records.push_back(r);
    }
    if (!player) std::abort();
    player->mIsClientControlled.value = 1;
    try {
        EntityRecord* record = server.Spawn({{"classname", "AI_Entity"}, {"TargetName", "AI"}});
        auto* manager = record ? static_cast<AI_Entity*>(record->entity) : nullptr;
        if (manager) records.push_back(record);
        int updates = 0;
        auto update = [&](int frames) {
            for (int i = 0; i < frames && updates < kUpdates && manager; ++i, ++updates) {
                app.time += 0.04f;
                manager->now = app.time;
                manager->UpdateAI(0.04f);
            }
        };
        while (size > 0 && updates < kUpdates) {
            // The fields as a joining machine's update leaves them on the character.
            player->mAICmd.value = Take<uint8_t>(data, size);
            PickHandle(data, size, records, player->mAICmdEntity);
            PickHandle(data, size, records, player->mAICmdDoor);
            player->mAICmdPoint.value = {Take<float>(data, size), Take<float>(data, size), Take<float>(data, size)};
            player->mAICmdTeam.value = Take<uint8_t>(data, size);
            if (player->mAICmd.value != 0) {
                IssueTeamOrderFromChar(player->mAICmd.value, player->mAICmdEntity, player->mAICmdDoor,
                                       player->mAICmdPoint.value, player->mAICmdTeam.value / 16,
                                       player->mAICmdTeam.value % 16, player);
                player->mAICmd.value = 0;
            }
            update(1 + Take<uint8_t>(data, size) % 8);
        }
        update(kUpdates);
    } catch (const plat::ProcessExit&) {
        std::abort();
    }
    server.main.ReleaseAll();
    SetEntityServerGame(nullptr);
    return 0;
}
