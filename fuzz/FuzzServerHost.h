#pragma once
// What a fuzz target needs to start a server game: the host that answers the
// server's questions as a plain headless game does, and the game's state.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/GKeyValue.h"
#include "game/app/GameQueries.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"
#include "game/entity/EntityGames.h"
#include "game/entity/NetTransport.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace fuzzhost {

class Host : public ServerHost {
public:
    explicit Host(GameSetup& setup) : setup_(setup) {}
    GameSetup& Setup() override { return setup_; }
    int32_t OpenPromptCount() override { return 0; }
    int32_t AppScreen() override { return 6; }
    void PostAppEvent(uint32_t) override {}
    void SetChangeTracking(bool) override {}
    bool AIEnabled() override { return false; }
    bool NoDirectLinks() override { return false; }
    bool BuildLightmapsPending() override { return false; }
    void ClearBuildLightmapsPending() override {}
    void ExecuteCommand(const char*) override {}
    void LoadMissionData() override {}
    bool FileExists(const char*) override { return false; }

private:
    GameSetup& setup_;
};

class State : public GameStateSource {
public:
    const GameSetup& GetQuerySetup() const override { return setup; }
    const Preferences& GetQueryPrefs() const override { return prefs; }
    int32_t GetDisplayDevice() const override { return 2; }
    bool IsChangeTrackingOn() const override { return true; }
    bool IsCustomCampaignPlaying() const override { return false; }
    Preferences prefs;
    GameSetup setup;
};

// Keeps nothing: what the server sends goes nowhere.
class Sink : public NetTransport {
public:
    Sink() { SetOpen(1); }
    int Send(const NetMessage&, int) override { return 1; }
    int Poll(NetInbox&) override { return 1; }
    int Broadcast(const NetMessage&) override { return 1; }
    uint32_t GetStreamThreshold() const override { return 16000; }
    uint32_t MaxMessageSize() const override { return 256000; }
    uint32_t MaxDatagramSize() const override { return 512; }
    uint32_t GetUpdateInterval() const override { return 0; }
};

// A new hosted LAN game of the players 0 to count - 1 (0 the host's own), each
// at its address and sent to through the link.
inline void HostLanPlayers(GameSetup& setup, int32_t count, const uint32_t* addresses, NetTransport* link) {
    setup.Reset();
    setup.multiplayer = 1;
    setup.host = 1;
    setup.lan = 1;
    for (int32_t id = 0; id < count; ++id) {
        auto* player = new PlayerInfo;
        player->setup = &setup;
        player->Set("p", id, id, 0, static_cast<int32_t>(addresses[id]), 0, 0, 0, id == 0 ? 1 : 0);
        player->SetTransportB(link);
        setup.AddPlayer(player);
    }
}

// An exact copy of n input bytes (at least one byte allocated), so that a read past the payload is seen.
inline std::unique_ptr<uint8_t[]> ExactCopy(const uint8_t* data, uint32_t n) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[n ? n : 1]);
    for (uint32_t i = 0; i < n; ++i)
        copy[i] = data[i];
    return copy;
}

// The application of a server game stepped by the target: its game time is
// the target's, cheats are off, client 0 is the host's own.
class TimedApp : public EntityApp {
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

// The headless platform on a frozen clock, a new game state as the queries'
// source and the application the server games read: every server target's start.
inline State* StartServerWorld(EntityApp& app) {
    plat::Initialise(plat::Backend::Headless);
    plat::headless::FreezeClock(1000);
    auto* state = new State;
    SetGameStateSource(state);
    SetEntityApp(&app);
    return state;
}

// A spawn script: a line "@CLASS" (one of the target's classes) begins an
// entity, "key=value" lines give it spawn keys, and a line that begins with
// one of the step marks is a step taken once the entities made before it
// exist. Entities past the cap are not read.
struct SpawnStep {
    size_t entityCount; // the entities before the step; the last of them is the one it names
    char mark;
    std::string text;
};

struct SpawnScript {
    std::vector<std::unique_ptr<KeyValueList>> entities;
    std::vector<SpawnStep> steps;
};

template <size_t N>
SpawnScript ReadSpawnScript(const std::string& text, size_t maxEntities, const char* const (&classes)[N],
                            const std::string& marks) {
    SpawnScript script;
    size_t start = 0;
    while (start < text.size() && script.entities.size() < maxEntities) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const char* className = nullptr;
        for (const char* name : classes)
            if (line.size() > 1 && line[0] == '@' && line.compare(1, std::string::npos, name) == 0) className = name;
        if (className) {
            script.entities.push_back(std::make_unique<KeyValueList>());
            script.entities.back()->Append("classname", className);
        } else if (!line.empty() && marks.find(line[0]) != std::string::npos) {
            script.steps.push_back({script.entities.size(), line[0], line.substr(1)});
        } else if (const size_t eq = line.find('='); eq != std::string::npos && !script.entities.empty()) {
            script.entities.back()->Append(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str());
        }
    }
    return script;
}

} // namespace fuzzhost
