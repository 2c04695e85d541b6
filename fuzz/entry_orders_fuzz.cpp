// The door, room, device and restraint orders of the three-room building, in
// any order: their command numbers with handles to the building's entities
// (the office door, shut or locked, among them) or to any slot at all, with
// any point, unset or not finite, and the members' answers to their orders
// (the commands 70 to 79 sent by an officer), with the AI updates between.
// Nothing may crash or hang, and no team may publish a command point that is
// not finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzAIWorld.h"
#include "ai/core/AISender.h"
#include "ai/core/AI_Entity.h"
#include "ai/core/OrderDispatch.h"
#include "ai/team/OfficerTeam.h"
#include "engine/NullGame.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"
#include "game/level/Door.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace {

using namespace fuzzai;

// The building's only navigation door, standing for the door entity of the run.
class EntityNavDoor : public FakeDoor {
public:
    GameEntity* Entity() const override { return entity; }
    uint8_t State() const override { return entity ? entity->mState.value : state; }
    door* entity = nullptr;
};

// The commands of the entry orders, the deploys and the members' answers.
constexpr uint8_t kCommands[] = {8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27,
                                 28, 29, 30, 31, 32, 33, 34, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79};
constexpr int kUpdates = 60;

void PickHandle(const uint8_t*& data, size_t& size, const std::vector<EntityRecord*>& records, EntityHandle& out) {
    const uint8_t choice = Take<uint8_t>(data, size);
    if (choice == 0) return out.Clear();
    if (choice <= records.size()) return out.SetFromRecord(records[choice - 1]);
    out.Set(Take<int16_t>(data, size), Take<uint16_t>(data, size));
}

GVector PickPoint(const uint8_t*& data, size_t& size) {
    switch (Take<uint8_t>(data, size) % 4) {
    case 0: return {1e8f, 1e8f, 1e8f};
    case 1: return {150.0f, 36.0f, 36.0f}; // the office
    case 2: return {NAN, INFINITY, -INFINITY};
    default: return {Take<float>(data, size), Take<float>(data, size), Take<float>(data, size)};
    }
}

EntityNavDoor* gNavDoor = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    plat::ThrowOnExit();
    plat::headless::FreezeClock(1000);
    gEngineGlobals->game = new NullGame;
    static World world;
    auto replacement = std::make_unique<EntityNavDoor>();
    gNavDoor = replacement.get();
    for (FakeBox& box : world.nav.boxes)
        if (box.door == world.nav.doors[0].get()) box.door = gNavDoor;
    world.nav.doors[0] = std::move(replacement);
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
    const bool locked = Take<uint8_t>(data, size) & 1;
    if (EntityRecord* r = server.Spawn({{"classname", "door"},
                                         {"TargetName", "office_door"},
                                         {"Origin", "108.5 36 25"},
                                         {"Origin2", "108.5 36 47"},
                                         {"Thickness", "2"},
                                         {"MaxAngle", "90"},
                                         {"spawnflags", locked ? "2" : "0"}})) {
        records.push_back(r);
        gNavDoor->entity = AsDoor(r->entity);
    }
    // The player leads; four officers in the lobby, a suspect in the office, a civilian in the store.
    std::vector<Char*> officers;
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
        officers.push_back(AsChar(r->entity));
    }
    for (const auto& [type, origin] : {std::pair{"3", "150 36 36"}, std::pair{"2", "220 36 30"}})
        if (EntityRecord* r =
                server.Spawn({{"classname", "BG1"}, {"TargetName", "someone"}, {"Origin", origin}, {"Type", type}}))
            records.push_back(r);
    if (officers.size() != 5 || !officers[0]) std::abort();
    Char* player = officers[0];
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
                if (!manager->status) continue;
                for (int32_t t = 0; t < kTeamCount; ++t) {
                    const GVector p = manager->status->GetCommandPoint(t);
                    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
                }
            }
        };
        while (size > 0 && updates < kUpdates) {
            const uint8_t pick = Take<uint8_t>(data, size);
            const int32_t command = kCommands[pick % sizeof kCommands];
            // The answers come from the officers, the orders from the player.
            Char* sender = command >= 70 ? officers[1 + pick / sizeof kCommands % 4] : player;
            EntityHandle target, second;
            PickHandle(data, size, records, target);
            PickHandle(data, size, records, second);
            const GVector point = PickPoint(data, size);
            const uint8_t teams = Take<uint8_t>(data, size);
            IssueTeamOrderFromChar(command, target, second, point, teams / 16, teams % 16, sender);
            update(1 + Take<uint8_t>(data, size) % 8);
        }
        update(kUpdates);
    } catch (const plat::ProcessExit&) {
        std::abort();
    }
    gNavDoor->entity = nullptr;
    server.main.ReleaseAll();
    SetEntityServerGame(nullptr);
    return 0;
}
