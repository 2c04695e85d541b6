#pragma once
// Brains in the test building that the world's events reach: the dialog
// player and the game event sender keep what they were given, the teams
// record the rooms they were sent into, and a door stands between lobby and
// office (world x 108, z 25..47).
#include <string>
#include <vector>

#include "SightWorldSupport.h"
#include "ai/core/AITeam.h"
#include "game/entity/EntityGames.h"
#include "game/level/Door.h"

namespace eventstest {

// The dialog player: each line as "speaker verb case".
class DialogRecorder : public GameEntity {
public:
    float QueueDialogLine(const char*, const char* verb, const char* dialogCase, uint32_t speaker, GameEntity*,
                          uint8_t, uint8_t, uint8_t, int32_t) override {
        lines.push_back(std::to_string(speaker) + " " + verb + " " + dialogCase);
        return 0.0f;
    }
    float PlayCharacterDialog(GameEntity& character, const char* verb, const char* dialogCase, GameEntity*, uint8_t,
                              uint8_t, uint8_t) override {
        lines.push_back(std::to_string(character.GetSpeakerCode()) + " " + verb + " " + dialogCase);
        return 0.0f;
    }
    int Count(const std::string& verb) const {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(" " + verb + " ") != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> lines;
};

// The game event sender: the event words in order.
class EventRecorder : public GameEntity {
public:
    void PostEvent(uint32_t word) override { words.push_back(word); }
    std::vector<uint32_t> words;
};

// A team that records the rooms it is sent into.
class EntryTeam : public AITeam {
public:
    using AITeam::AITeam;
    void BeginClearRoom(uint16_t cell, const GridPoint&, float, uint8_t withBang, uint8_t withGas) override {
        entries.push_back({cell, withBang, withGas});
    }
    struct Entry {
        uint16_t cell;
        uint8_t bang, gas;
    };
    std::vector<Entry> entries;
};

class EventsWorldTest : public SightWorldTest {
protected:
    void SetUp() override {
        SightWorldTest::SetUp();
        for (int32_t t = 0; t < kTeamCount; ++t) {
            auto team = std::make_unique<EntryTeam>(t);
            entryTeams[t] = team.get();
            manager->teams[t] = std::move(team);
        }
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &dialog;
        server.standard[static_cast<int>(StandardEntity::kGameEventSender)] = &events;
        manager->now = 50.0f;
    }
    void TearDown() override {
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = nullptr;
        server.standard[static_cast<int>(StandardEntity::kGameEventSender)] = nullptr;
        SightWorldTest::TearDown();
    }

    AIOfficer& PlaceOfficer(float x, float z, int role = 1) {
        auto& o = static_cast<AIOfficer&>(Place(1, x, z));
        o.character->mCharRole.value = o.character->mCurCharRole.value = static_cast<uint8_t>(role);
        return o;
    }
    // The shut, unlocked door of the lobby's east wall.
    door& Door() {
        if (!door_) {
            // Without a solid the door's hinge is its origin: the leaf runs 22 along +z.
            door_ = AsDoor(SpawnServer("door", {{"TargetName", "eastdoor"},
                                                {"Origin", "108 0 25"},
                                                {"Origin2", "0 0 22"},
                                                {"Thickness", "4"},
                                                {"MaxAngle", "90"},
                                                {"CloseSpeed", "90"}}));
            EXPECT_NE(door_, nullptr);
            if (door_) door_->mOrigin.value = door_->mPos.value;
        }
        return *door_;
    }
    // What a brain heard last: the strength it was made with, 0 for nothing.
    static int32_t Heard(const AICharacter& b) { return b.heardSound ? b.soundValue : 0; }
    static void ForgetSound(AICharacter& b) {
        b.heardSound = b.newSound = 0;
        b.soundStrength = 0;
        b.soundValue = 0;
    }

    DialogRecorder dialog;
    EventRecorder events;
    EntryTeam* entryTeams[kTeamCount] = {};

private:
    door* door_ = nullptr;
};

} // namespace eventstest
