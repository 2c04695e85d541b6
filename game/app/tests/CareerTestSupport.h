#pragma once
// A world of characters the career tests fill, and a fixture with the game's
// tables in memory and a career over that world.
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "game/app/Career.h"
#include "game/app/CareerWorld.h"
#include "game/app/ScenarioInfo.h"

namespace careertest {

class FakeWorld : public CareerWorld {
public:
    void ListCharacters(std::vector<CareerCharacterView>& out) const override { out = characters; }
    float GameTime() const override { return time; }
    bool HasServerGame() const override { return server; }
    void SendObjectiveToClients(const uint8_t (&packed)[kPackedObjectiveSize]) override {
        sent.emplace_back(reinterpret_cast<const char*>(packed), kPackedObjectiveSize);
        log.push_back("send");
    }
    void PauseBeforeObjectives() override { log.push_back("pause"); }
    bool SlotHasPlayer(int32_t slot) const override { return slot >= 0 && slot < 10 && players[slot]; }
    bool InGameScreen() const override { return gameScreen; }
    const ScenarioInfo* CurrentScenario() const override { return scenario; }

    // Adds a character; its role is the index events name it by.
    void Add(const char* name, uint32_t role, uint32_t type, int32_t health = 100, uint32_t charId = 20) {
        CareerCharacterView view;
        view.name.Assign(name);
        view.role = role;
        view.type = type;
        view.health = health;
        view.charId = charId;
        characters.push_back(view);
    }

    std::vector<CareerCharacterView> characters;
    float time = 0;
    bool server = true;
    bool players[10] = {true};
    bool gameScreen = true;
    const ScenarioInfo* scenario = nullptr;
    std::vector<std::string> sent;
    std::vector<std::string> log;
};

class CareerTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        state.setup.mapName.Assign("lobby");
        career.SetWorld(&world);
        career.SetGameSetup(&state.setup);
    }
    void TearDown() override {
        career.SetWorld(nullptr);
        AppTest::TearDown();
    }
    // The objectives of map "lobby", one "name type count" line each.
    void PutObjectives(const std::string& lines) {
        files->Put("objectives.dat", "Objectives_lobby\n{\n" + lines + "}\n");
    }
    void Event(uint32_t type, uint32_t actor, uint32_t target) {
        career.RecordGameEvent(GameEventWord(type, actor, target));
    }

    FakeWorld world;
    Career career;
};

} // namespace careertest
