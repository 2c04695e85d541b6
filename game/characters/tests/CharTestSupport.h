#pragma once
// A fixture for characters: the data files in memory, the game tables over
// them, item classes of the tests' own and a receiver for answers.
#include <memory>
#include <string>
#include <vector>

#include "CharacterTestSupport.h"
#include "MemoryFiles.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/data/GameTables.h"

// A gun-like item of the tests: "lightgun" has a flashlight, "plaingun" none.
class TestGunItem : public CharItem {
public:
    explicit TestGunItem(const char* name, bool light) : name_(name), light_(light) {}
    const char* GetName() const override { return name_; }
    int HasFlashlight() const override { return light_ ? 1 : 0; }
    int IsGun() const override { return 1; }
    int Use(uint8_t, const EntityHandle&) override { return 0; }
    void ReloadDone() override { ++reloadsDone; }
    void Drop() override {
        CharItem::Drop();
        ++drops;
    }
    int reloadsDone = 0;
    int drops = 0;

private:
    const char* name_;
    bool light_;
};

// The sections of a character data file, each replaceable by a test.
struct CharDataText {
    std::string states;
    std::string items;
    std::string anims;
    std::string transitions = "Transition\n{\n default default 0.2\n}\n";
    std::string Text() const { return states + items + anims + transitions; }
};

CharDataText StandardCharData(const std::string& body);

class CharTest : public CharacterTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A server character of the body type with the keys.
    Char* SpawnChar(const char* body, Keys keys = {});
    // The fatal text of spawning the body type (the record stays with the server's list).
    std::string FatalSpawnText(const char* body);
    // Installs (or replaces) the data file of that body type.
    void SetData(const std::string& body, const CharDataText& data);
    // An actor that answers arrive for, and the record that names it.
    GameEntity* Receiver();
    void ReplyTo(EntityMessage& out, GameEntity& target);
    // The codes posted to the entity, in order.
    std::vector<int32_t> AnswersTo(const GameEntity& target) const;
    // Runs the command text with a reply record to the receiver.
    int Command(Char& c, const char* text);
    // Advances the game time and delivers the timers and messages that fall due.
    void Advance(Char& c, float seconds);

    std::unique_ptr<InstalledFiles> files;
    std::unique_ptr<GameTables> tables;
    GameEntity* receiver = nullptr;
};
