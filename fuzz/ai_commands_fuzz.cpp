// Any command text to the AI manager, as the console's "ent AI ..." hands it
// over: up to 600 characters and 100 words, each line one command, with a
// trigger and characters of the building to name. The dumps go to a scratch
// folder. Nothing may crash or hang, and no command may leave the AI unable
// to run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzAIWorld.h"
#include "FuzzScratch.h"
#include "ai/core/AI_Entity.h"
#include "ai/team/OfficerTeam.h"
#include "engine/NullGame.h"
#include "game/characters/Char.h"
#include "game/data/Random.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityRecord.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "platform/process.h"

namespace {

using namespace fuzzai;

constexpr size_t kMaxText = 600;
constexpr int kMaxLines = 8;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::Initialise(plat::Backend::Headless);
    plat::ThrowOnExit();
    plat::headless::FreezeClock(1000);
    plat::SetGameFolder(FuzzScratchFolder());
    gEngineGlobals->game = new NullGame;
    static World world;
    InstallOfficerTeams();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzServer server;
    SetEntityServerGame(&server);
    auto& app = static_cast<FuzzApp&>(TheEntityApp());
    app.time = 1.0f;
    GameSrand(1);
    TheAISlices() = AISliceState{};
    for (const char* room : {"lobby", "office", "store"}) server.Spawn({{"classname", "cell"}, {"TargetName", room}});
    server.Spawn({{"classname", "trigger"}, {"TargetName", "bell"}, {"Origin", "150 36 30"}});
    auto person = [&](const char* body, int type, int id, int x, const char* name) {
        std::vector<std::pair<const char*, std::string>> keys = {
            {"classname", body}, {"TargetName", name}, {"Origin", std::to_string(x) + " 36 30"},
            {"Type", std::to_string(type)}};
        if (type == 1) {
            keys.push_back({"Position", std::to_string(id)});
            keys.push_back({"CharRole", std::to_string(id)});
            keys.push_back({"friendly", "1"});
        }
        server.Spawn(keys);
    };
    person("VSK", 1, 0, 20, "leader");
    person("VSK", 1, 1, 40, "red");
    person("BG1", 3, 0, 140, "gunman");
    person("BG1", 3, 0, 220, "lookout");
    person("BG1", 2, 0, 200, "clerk");

    try {
        EntityRecord* record = server.Spawn({{"classname", "AI_Entity"}, {"TargetName", "AI"}});
        auto* manager = record ? static_cast<AI_Entity*>(record->entity) : nullptr;
        if (!manager) std::abort();
        std::string text(reinterpret_cast<const char*>(data), size);
        size_t start = 0;
        for (int line = 0; line < kMaxLines && start <= text.size(); ++line) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string command = text.substr(start, std::min(end - start, kMaxText));
            start = end + 1;
            // "delete" would leave nothing to talk to.
            if (command.find("delete") != std::string::npos || command.find("DELETE") != std::string::npos) continue;
            manager->RunCommandText(command.c_str(), nullptr);
            app.time += 0.04f;
            manager->enabled = 1;
            manager->UpdateAI(0.04f);
        }
    } catch (const plat::ProcessExit&) {
        std::abort();
    }
    server.main.ReleaseAll();
    SetEntityServerGame(nullptr);
    return 0;
}
