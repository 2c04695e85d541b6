// The world's reports to the AI in any order and with any values: shots and
// impacts with any gun and ammunition number, doors shot and blown, blasts
// over up to 64 characters (some long gone, some without a brain), gas,
// restraints, searched hiding places and raw noises, at points that may be
// unset or not finite; AI updates run between them. Nothing may crash or
// hang, and no point that is not finite may reach a character's movement.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzAIWorld.h"
#include "ai/core/AI_Entity.h"
#include "ai/team/OfficerTeam.h"
#include "engine/NullGame.h"
#include "game/app/GameServices.h"
#include "game/characters/Char.h"
#include "game/characters/CharMoveTo.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityRecord.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace {

using namespace fuzzai;

// This budget covers the whole input, not one event: 60 updates are 2.4 seconds of game time.
constexpr int kUpdates = 60;
constexpr int kMaxBlast = 64;

// One NaN or infinite component is enough to fail.
bool Finite(const GVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A point of the building, the unset point, or any three floats at all.
GVector TakePoint(const uint8_t*& data, size_t& size) {
    // Remainders 2 and 3 both take the default, so half of the choice bytes give a point of the
    // building.
    switch (Take<uint8_t>(data, size) % 4) {
    case 0: return {1e8f, 1e8f, 1e8f};
    // The braces matter: they fix the reads as x, y, z, where ordinary call arguments could be
    // evaluated in any order. The floats are raw bits, so NaN and infinity occur.
    case 1: return {Take<float>(data, size), Take<float>(data, size), Take<float>(data, size)};
    default: return {float(Take<uint8_t>(data, size)), 36.0f, float(Take<uint8_t>(data, size) % 72)};
    }
}

// Every character's movement and aim stay finite.
void CheckMovement(const std::vector<Char*>& cast) {
    // This runs after each event and again after each update, so an abort shows which step let the
    // bad value in.
    for (Char* c : cast)
        if (!Finite(c->MoveToController().GetDirection()) || !Finite(c->mPos.value) || !Finite(c->mAimPoint.value))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    plat::ThrowOnExit();
    plat::headless::FreezeClock(1000);
    gEngineGlobals->game = new NullGame;
    static World world;
    InstallOfficerTeams();
    return 0;
}

// The first byte seeds the random numbers; the rest is a stream of events. Each event takes a byte
// for its kind, then its own values, then a byte for how many updates follow it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzServer server;
    SetEntityServerGame(&server);
    auto& app = static_cast<FuzzApp&>(TheEntityApp());
    // The application outlives the input and the updates advance its clock, so it is set back here
    // to start every run at the same time.
    app.time = 1.0f;
    GameSrand(Take<uint8_t>(data, size));
    TheAISlices() = AISliceState{};
    for (const char* room : {"lobby", "office", "store"}) server.Spawn({{"classname", "cell"}, {"TargetName", room}});
    EntityRecord* doorRecord = server.Spawn({{"classname", "door"},
                                             {"TargetName", "door"},
                                             {"Origin", "108 0 25"},
                                             {"Origin2", "0 0 22"},
                                             {"Thickness", "4"},
                                             {"MaxAngle", "90"}});
    // The player and two AI officers in the lobby, two suspects in the office, a civilian in the store.
    std::vector<Char*> cast;
    // Spawns one character and adds it to the cast only if a Char was really made. For type 1 the
    // id serves as both position and role.
    auto person = [&](const char* body, int type, int id, int x, int z) {
        std::vector<std::pair<const char*, std::string>> keys = {
            {"classname", body},
            {"TargetName", "someone"},
            {"Origin", std::to_string(x) + " 36 " + std::to_string(z)},
            {"Type", std::to_string(type)}};
        if (type == 1) {
            keys.push_back({"Position", std::to_string(id)});
            keys.push_back({"CharRole", std::to_string(id)});
            keys.push_back({"friendly", "1"});
        }
        if (EntityRecord* r = server.Spawn(keys))
            if (Char* c = AsChar(r->entity)) cast.push_back(c);
    };
    // Ids 0, 1 and 2 stand at x 15, 35 and 55.
    for (int id = 0; id < 3; ++id) person("VSK", 1, id, 15 + 20 * id, 30);
    person("BG1", 3, 0, 140, 30);
    person("BG1", 3, 0, 160, 50);
    person("BG1", 2, 0, 220, 30);
    // The events need the full cast of 3 + 2 + 1 and the door; a partial world would quietly test
    // less, so it aborts.
    if (cast.size() != 6 || !doorRecord) std::abort();
    // The first officer becomes the player, and is marked before the manager is made over the
    // cast.
    cast[0]->mIsClientControlled.value = 1;

    try {
        EntityRecord* record = server.Spawn({{"classname", "AI_Entity"}, {"TargetName", "AI"}});
        auto* manager = record ? static_cast<AI_Entity*>(record->entity) : nullptr;
        if (!manager) std::abort();
        AIManagerService& service = *manager;
        // Characters made after the manager have no brain; two of them are then gone from the game.
        std::vector<GameEntity*> strangers;
        // The pointer is stored before the deletion and kept after it, so entry 0 is a living
        // character without a brain and entries 1 and 2 name deleted ones.
        for (int i = 0; i < 3; ++i)
            if (EntityRecord* r = server.Spawn({{"classname", "BG1"}, {"Origin", "60 36 60"}, {"Type", "3"}})) {
                strangers.push_back(r->entity);
                if (i > 0) server.DeleteEntity(*r);
            }
        if (strangers.empty()) std::abort();

        // With six in the cast, remainders 0 to 5 name a character and 6 and 7 give null, so a
        // quarter of the choices report nobody.
        auto pick = [&](uint8_t choice) -> Char* { return choice % 8 < cast.size() ? cast[choice % 8] : nullptr; };
        GameEntity& door = *doorRecord->entity;
        int updates = 0;
        // Each round runs at least one update, so the loop ends after at most 60 events even on a
        // long input.
        while (size > 0 && updates < kUpdates) {
            switch (Take<uint8_t>(data, size) % 9) {
            case 0: {
                Char* shooter = pick(Take<uint8_t>(data, size));
                Char* victim = pick(Take<uint8_t>(data, size));
                // The health is set before the report, so the AI may be told of a victim already
                // at 0.
                if (victim) victim->mHealth.value = Take<uint8_t>(data, size);
                // These are read in separate declarations and only one read is left inside the
                // call, because the order in which arguments are evaluated is unspecified.
                const int32_t ammo = Take<int32_t>(data, size), gun = Take<int32_t>(data, size);
                service.OnShotFired(shooter, victim, ammo, gun, Take<int16_t>(data, size));
                break;
            }
            case 1: {
                Char* shooter = pick(Take<uint8_t>(data, size));
                const GVector at = TakePoint(data, size);
                const int32_t ammo = Take<int32_t>(data, size);
                service.OnShotImpact(shooter, at, ammo, Take<int32_t>(data, size));
                break;
            }
            case 2: service.OnDoorBreachedBy(door, pick(Take<uint8_t>(data, size))); break;
            case 3: service.OnDoorBreached(door); break;
            case 4: {
                GameEntity* hit[kMaxBlast];
                // The count runs from 0 to 64, so a blast may hit nobody and can never overrun the
                // array; only the filled entries are passed on.
                const int count = Take<uint8_t>(data, size) % (kMaxBlast + 1);
                for (int i = 0; i < count; ++i) {
                    const uint8_t who = Take<uint8_t>(data, size);
                    // The top bit selects a stranger: with three of them, byte 129 gives entry 0,
                    // the living one, and 128 gives entry 2, a deleted one. Other bytes go through
                    // pick and may add a null.
                    hit[i] = who & 0x80 ? strangers[who % strangers.size()] : pick(who);
                }
                service.OnExplosion(hit, count, TakePoint(data, size));
                break;
            }
            case 5: service.OnGasCloud(TakePoint(data, size)); break;
            case 6:
                // RestrainCharacter takes a reference, so a null pick is skipped here, while the
                // shot and door reports pass it on.
                if (Char* c = pick(Take<uint8_t>(data, size))) service.RestrainCharacter(*c);
                break;
            case 7: service.OnDoorClosed(TakePoint(data, size)); break;
            case 8: {
                GridPoint at;
                WorldToGrid(TakePoint(data, size), at);
                AICharacter* source = manager->FindAICharacter(pick(Take<uint8_t>(data, size)));
                const int8_t kind = Take<int8_t>(data, size);
                const int16_t strength = Take<int16_t>(data, size);
                const uint8_t flags = Take<uint8_t>(data, size);
                manager->PropagateNoise(at, source, kind, strength, flags & 1, flags & 2);
                break;
            }
            }
            CheckMovement(cast);
            // One to four updates follow an event: byte 7 gives 1 + 3 = 4, fewer if the budget
            // runs out first.
            for (int i = 1 + Take<uint8_t>(data, size) % 4; i > 0 && updates < kUpdates; --i, ++updates) {
                app.time += 0.04f;
                manager->UpdateAI(0.04f);
                CheckMovement(cast);
            }
        }
    } catch (const plat::ProcessExit&) {
        // No exit is acceptable here, whatever message came with it.
        std::abort();
    }
    // The entities are released before the server is uninstalled, and the global pointer is
    // cleared before the local server ends.
    server.main.ReleaseAll();
    SetEntityServerGame(nullptr);
    return 0;
}
