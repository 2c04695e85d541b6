#pragma once
// What a fuzz target needs to start a server game: the host that answers the
// server's questions as a plain headless game does, and the game's state.
#include <cstdint>

#include "game/app/GameQueries.h"
#include "game/app/GameServer.h"
#include "game/app/GameSetup.h"
#include "game/app/Preferences.h"
#include "game/entity/EntityGames.h"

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

} // namespace fuzzhost
