#pragma once
// The officer teams over the core's test building with the three-room
// navigation: a side leader and officers placed by world point, their teams
// as the manager made them, and the radio's keys.
#include <algorithm>
#include <string>
#include <vector>

#include "SightWorldSupport.h"
#include "ai/core/AISender.h"
#include "ai/team/OfficerTeam.h"
#include "game/entity/EntityGames.h"

// The dialog player: the key of every line.
class TeamRadio : public GameEntity {
public:
    float QueueDialogLine(const char*, const char* verb, const char*, uint32_t, GameEntity*, uint8_t, uint8_t, uint8_t,
                          int32_t) override {
        keys.emplace_back(verb);
        return 0.0f;
    }
    size_t Count(const char* key) const { return size_t(std::count(keys.begin(), keys.end(), key)); }
    std::vector<std::string> keys;

    // A suspect's or civilian's own voice, apart from the radio.
    float PlayCharacterDialog(GameEntity&, const char* verb, const char*, GameEntity*, uint8_t, uint8_t,
                              uint8_t) override {
        voices.emplace_back(verb);
        return 0.0f;
    }
    size_t VoiceCount(const char* key) const { return size_t(std::count(voices.begin(), voices.end(), key)); }
    std::vector<std::string> voices;
};

class TeamWorldTest : public SightWorldTest {
protected:
    void SetUp() override {
        SightWorldTest::SetUp();
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &radio;
    }
    void TearDown() override {
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = nullptr;
        SightWorldTest::TearDown();
    }
    AIOfficer& Officer(float x, float z, int role) {
        auto& o = static_cast<AIOfficer&>(Place(1, x, z));
        o.character->mCurCharRole.value = static_cast<uint8_t>(role);
        o.actedThisTurn = 0;
        return o;
    }
    OfficerTeam& Team(int32_t n) { return static_cast<OfficerTeam&>(*manager->teams[n]); }
    // The leader (officer 0) at a point and members of the team, seated in order.
    OfficerTeam& Seat(int32_t n, std::initializer_list<AIOfficer*> members) {
        for (AIOfficer* m : members)
            Team(n).AddMember(m, 0);
        return Team(n);
    }
    void At(float t) { manager->now = t; }

    TeamRadio radio;
};
