// Characters from arbitrary spawn keys (type, position, roles, personality,
// hiding place, where they stand) in the three-room building, then the AI
// manager made over them and 200 of its updates. Nothing may crash or hang;
// only the two fatal map errors of the officers' numbers may end a run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzAIWorld.h"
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

using namespace fuzzai;

// Searching backwards from position 0 can match only at the start, so each test is for a prefix;
// the number after it may be anything.
bool IsMapError(const std::string& text) {
    return text.rfind("Invalid officer # ", 0) == 0 || text.rfind("Duplicate officers at position ", 0) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    // A process exit now arrives as a plat::ProcessExit exception, which the target can catch and
    // judge.
    plat::ThrowOnExit();
    plat::headless::FreezeClock(1000);
    gEngineGlobals->game = new NullGame;
    // Built once and shared by all inputs, so the target must reset whatever a run changes.
    static World world;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kHides[] = {"", "bed", "BED", "closet", "bedroom"};
    FuzzServer server;
    SetEntityServerGame(&server);
    // The seed comes from the input, so that a failing input replays with the same random numbers.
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
        // The range is -1 to 10: byte 0 gives -1 and byte 23 gives 10.
        pairs.Append("CharRole", std::to_string(int(Take<uint8_t>(data, size) % 12) - 1).c_str());
        pairs.Append("stress", std::to_string(Take<uint8_t>(data, size) % 16).c_str());
        pairs.Append("marksmanship", std::to_string(Take<uint8_t>(data, size)).c_str());
        pairs.Append("friendly", std::to_string(Take<uint8_t>(data, size) % 3).c_str());
        EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(&pairs));
        Char* c = record ? AsChar(record->entity) : nullptr;
        // A failed spawn skips the two reads below, so the next character's keys begin at those
        // bytes.
        if (!c) continue;
        // Hiding place and state are written straight into the fields after the spawn, so they
        // bypass the key parsing. The list mixes letter case and includes an empty name.
        c->mHideLocation.value.Assign(kHides[Take<uint8_t>(data, size) % 5]);
        c->mState.value = Take<uint8_t>(data, size) % 7;
    }
    // Boxes from the spawns are dropped, so that the last box examined in the handler was raised
    // by the manager's creation or its updates.
    plat::headless::ClearMessageBoxes();
    try {
        KeyValueList pairs;
        pairs.Append("classname", "AI_Entity");
        pairs.Append("TargetName", "AI");
        if (EntityRecord* record = server.SpawnEntity(0, 0, EntityParams(&pairs))) {
            auto* manager = static_cast<AI_Entity*>(record->entity);
            // 200 steps of 0.04 make 8 seconds of game time; the application's clock moves by the
            // same step that the manager is given.
            for (int frame = 0; frame < 200; ++frame) {
                static_cast<FuzzApp&>(TheEntityApp()).time += 0.04f;
                manager->UpdateAI(0.04f);
            }
        }
    } catch (const plat::ProcessExit&) {
        gEngineGlobals->game = new NullGame;
        const auto boxes = plat::headless::MessageBoxes();
        // An exit passes only if the last message box holds one of the two map errors; an exit
        // without a box is a failure.
        if (boxes.empty() || !IsMapError(boxes.back().text)) std::abort();
    }
    // The entities go while the server is still installed; it is a local, so the global pointer is
    // cleared before it ends.
    server.main.ReleaseAll();
    SetEntityServerGame(nullptr);
    return 0;
}
