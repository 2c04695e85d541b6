#pragma once
// The running game as the career sees it, answered from the application
// object: its clock, screen, current scenario and drop-in missions.
#include "game/app/CareerWorld.h"

class GameApp;

class AppCareerWorld : public CareerWorld {
public:
    explicit AppCareerWorld(GameApp& app) : app_(app) {}
    // The "char" entities of the running game.
    void ListCharacters(std::vector<CareerCharacterView>& out) const override;
    float GameTime() const override;
    bool HasServerGame() const override;
    // The server game sends message 51 once it exists; until then there are no clients to send to.
    void SendObjectiveToClients(const uint8_t (&)[kPackedObjectiveSize]) override {}
    void PauseBeforeObjectives() override;
    bool SlotHasPlayer(int32_t slot) const override;
    bool InGameScreen() const override;
    const ScenarioInfo* CurrentScenario() const override;
    DropInMission* FindDropInMission(const char* mapName) const override;

private:
    GameApp& app_;
};
