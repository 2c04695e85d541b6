/*
 * Lets tests run the game services without a real world, by filling in their entity, server,
 * client, AI, order and HUD interfaces in memory. Calls worth checking are appended to public
 * vectors, as short text, numbers or copied bytes, while answers come from public fields and maps
 * that a test fills beforehand. An entity made through the server's Add is filed in the lists
 * only; lookups by cell, player or kind read separate maps, so it must be entered there too before
 * a service can find it that way. The remaining overrides do nothing or give a fixed neutral
 * answer.
 */
#pragma once
// Stand-ins for what the game services reach: characters, rooms, senders and
// a dialog player that record what they are asked; server and client games
// holding them; the AI, the order dispatch and the HUD.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/entity/AIServices.h"
#include "game/entity/EntityClass.h"
#include "game/entity/EntityGames.h"
#include "game/entity/EntityHandle.h"
#include "game/entity/EntityList.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/GameEntity.h"
#include "game/entity/HudService.h"
#include "game/entity/NetVar.h"

namespace servicestest {

// A character whose answers are its public fields, so a test changes its role, side or health by
// plain assignment.
class FakeChar : public GameEntity {
public:
    FakeChar() { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    int32_t GetCharRole() const override { return role; }
    int32_t GetCharType() const override { return type; }
    int32_t GetCharID() const override { return charId; }
    bool IsClientControlled() const override { return clientControlled; }
    bool IsAIFriendly() const override { return friendly; }
    int16_t GetHealth() const override { return health; }
    void SetHealth(int16_t value) override { health = value; }
    GVector GetPos() const override { return pos; }
    // The character id doubles as speaker code: with the default id 10, a service that passes the
    // code on to FakeSender::CancelDialogFor leaves "cancel 10" in its calls. A negative id would
    // turn into a large unsigned number.
    uint32_t GetSpeakerCode() const override { return static_cast<uint32_t>(charId); }
    // Joins the words with single spaces, so {"go", "left"} is kept as "go left", and reports 1
    // whatever the words were. A count of 0 still adds an empty line. The words below count must
    // not be null, because a string is built from each; the message is dropped.
    int HandleCommand(const char* const* words, int count, const EntityMessage*) override {
        std::string line;
        for (int i = 0; i < count; ++i)
            line += (i ? " " : "") + std::string(words[i]);
        commands.push_back(line);
        return 1;
    }

    int32_t role = 0;
    int32_t type = 1;
    int32_t charId = 10;
    bool clientControlled = false;
    bool friendly = false;
    int16_t health = 100;
    GVector pos{0, 0, 0};
    std::vector<std::string> commands;
    // Static and inline, so the header can define it and be included by several test files while
    // all characters share one class object.
    static inline EntityClass<1> sClass{"Char", 5000, "GameEntity"};
};

// The cell's own number and its key in FakeServer::cells are set separately. A test has to keep
// them equal if a service goes from number to cell and back.
class FakeCell : public GameEntity {
public:
    int32_t GetCellNumber() const override { return number; }
    int32_t GetAtmosphere() const override { return atmosphere; }
    int32_t number = 0;
    int32_t atmosphere = 0;
};

// Every sender and the dialog player in one: each records its calls as text.
class FakeSender : public GameEntity {
public:
    // Keeps only whether a position was given, not where: "sound 7 at" with one, "sound 7" with
    // null.
    void PostSound(int32_t index, const GVector* at) override {
        calls.push_back("sound " + std::to_string(index) + (at ? " at" : ""));
    }
    // Both strings must be non-null. Empty parameters still leave the separating space at the end
    // of the text, which an exact comparison has to include.
    void PostEffect(const char* name, const GVector&, const GVector&, const char* parameters) override {
        calls.push_back(std::string("effect ") + name + " " + parameters);
    }
    // Events go to their own list, so their order relative to the entries in calls is not
    // recorded.
    void PostEvent(uint32_t word) override { events.push_back(word); }
    // Polling does not use the answer up; repeated polls return the same word until the test
    // changes it.
    uint32_t PollEvent() override { return pollAnswer; }
    void CancelDialogFor(uint32_t speaker) override { calls.push_back("cancel " + std::to_string(speaker)); }
    float PlayCharacterDialog(GameEntity&, const char* verb, const char* dialogCase, GameEntity*, uint8_t, uint8_t,
                              uint8_t) override {
        calls.push_back(std::string("say ") + verb + "." + dialogCase);
        // A fixed answer that differs from the 4.0 of QueueDialogLine and the 1.5 of
        // FakeClient::HandleDialogRecord, so a test can tell which of them a result came from.
        return 2.5f;
    }
    float QueueDialogLine(const char* noun, const char* verb, const char* dialogCase, uint32_t speaker, GameEntity*,
                          uint8_t, uint8_t, uint8_t, int32_t flag) override {
        // Reads like "line N.V.C 10 flag 0": the three names, then the speaker and the flag. The
        // target entity and the three byte arguments are not kept.
        calls.push_back(std::string("line ") + noun + "." + verb + "." + dialogCase + " " + std::to_string(speaker) +
                        " flag " + std::to_string(flag));
        return 4.0f;
    }

    std::vector<std::string> calls;
    std::vector<uint32_t> events;
    uint32_t pollAnswer = 0;
};

// Owns its bytes, so it stays valid after the sender's buffers are gone. An empty second part
// stands both for a null pointer and for a length of zero.
struct SentMessage {
    int32_t type;
    std::vector<uint8_t> data;
    std::vector<uint8_t> second;
    int mode;
};

// A null second part is accepted and its length ignored. The first part has no such test: data may
// be null only with length 0.
inline SentMessage MakeSent(int32_t type, const void* data, uint32_t length, const void* second, uint32_t secondLength,
                            int mode) {
    const auto* a = static_cast<const uint8_t*>(data);
    const auto* b = static_cast<const uint8_t*>(second);
    return {type, std::vector<uint8_t>(a, a + length),
            b ? std::vector<uint8_t>(b, b + secondLength) : std::vector<uint8_t>{}, mode};
}

class FakeServer : public EntityServerGame {
public:
    EntityList& MainList() override { return main; }
    EntityList& ActorList() override { return actors; }
    void QueueChangedEntity(EntityRecord&) override {}
    void DeleteEntity(EntityRecord&) override {}
    EntityRecord* SpawnEntity(int32_t, int32_t, const EntityParams&) override { return nullptr; }
    void PostDelayedMessage(const EntityMessage&, uint32_t, float) override {}
    GameEntity* FindCellEntity(int32_t number) override {
        auto it = cells.find(number);
        // Number 0 means no cell and gives null even if the map holds an entry for it. Using find
        // instead of the index operator keeps a failed lookup from adding an empty entry.
        return number && it != cells.end() ? it->second : nullptr;
    }
    GameEntity* GetClientPlayerChar(int32_t clientId) override {
        auto it = players.find(clientId);
        return it != players.end() ? it->second : nullptr;
    }
    GameEntity* GetStandardEntity(StandardEntity kind) override {
        auto it = standard.find(kind);
        return it != standard.end() ? it->second : nullptr;
    }
    void SendToAllClients(int32_t type, const void* data, uint32_t length, const void* second, uint32_t secondLength,
                          int mode) override {
        sent.push_back(MakeSent(type, data, length, second, secondLength, mode));
    }

    // An entity filed in the main list (and the actor list when it is an actor).
    template <class E> E* Add(bool actor) {
        auto* record = new EntityRecord;
        record->side = EntityRecord::kServerSide;
        record->serial = nextSerial++;
        // The record keeps its place in the main list; the place it gets in the actor list is not
        // stored.
        record->listIndex = static_cast<uint16_t>(main.Add(record));
        // The scope must be open while the entity is constructed, since it names the record that
        // the new entity belongs to.
        CurrentRecordScope scope(record);
        auto* entity = new E;
        record->entity = entity;
        if (actor) actors.Add(record);
        return entity;
    }

    EntityList main{true};
    EntityList actors{false};
    // Serials count up from here: the first added entity gets 1825, the second 1826.
    uint16_t nextSerial = 1825;
    std::map<int32_t, GameEntity*> cells;
    std::map<int32_t, GameEntity*> players;
    std::map<StandardEntity, GameEntity*> standard;
    std::vector<SentMessage> sent;
};

class FakeClient : public EntityClientGame {
public:
    EntityList& MainList() override { return main; }
    EntityList& ActorList() override { return actors; }
    void QueueChangedEntity(EntityRecord&) override {}
    void RemoveEntity(EntityRecord&) override {}
    GameEntity* FindCellEntity(int32_t) override { return nullptr; }
    int32_t CellNumberOf(const GameEntity&) override { return 0; }
    GameEntity* FindCharBySlot(int32_t) override { return nullptr; }
    GameEntity* GetLocalPlayerChar() override { return nullptr; }
    GameEntity* GetStandardEntity(StandardEntity kind) override {
        auto it = standard.find(kind);
        return it != standard.end() ? it->second : nullptr;
    }
    int SendMessage(int32_t type, const void* data, uint32_t length, const void* second, uint32_t secondLength,
                    int mode) override {
        sent.push_back(MakeSent(type, data, length, second, secondLength, mode));
        return 1;
    }
    // Copies the record's bytes for later comparison, because the pointer is only borrowed for the
    // call.
    float HandleDialogRecord(const uint8_t* record, uint32_t length) override {
        handled.emplace_back(record, record + length);
        return 1.5f;
    }

    EntityList main{true};
    EntityList actors{false};
    std::map<StandardEntity, GameEntity*> standard;
    std::vector<SentMessage> sent;
    std::vector<std::vector<uint8_t>> handled;
};

class FakeEntityApp : public EntityApp {
public:
    bool IsChangeTrackingOn() override { return true; }
    float GameTime() override { return 0.0f; }
    void ConsoleText(const char*) override {}
    bool AreCheatsOn() override { return false; }
    bool IsHostOwnClient(int32_t) override { return false; }
    // Calling an empty std::function would throw, so it is tested first. Without one each point
    // lies in cell 0, which FakeServer::FindCellEntity answers with null.
    int32_t FindSceneCell(const GVector& point) override { return sceneCell ? sceneCell(point) : 0; }
    void ApplyModOverride(DataTable&, const char*) override {}
    std::function<int32_t(const GVector&)> sceneCell;
};

class FakeAI : public AIManagerService {
public:
    void OnShotFired(GameEntity*, const void*, int32_t, int32_t, int32_t) override { calls.push_back("shot"); }
    // Keeps the number of entities, not which they were: three give "explosion 3".
    void OnExplosion(GameEntity* const*, int32_t count, const GVector&) override {
        calls.push_back("explosion " + std::to_string(count));
    }
    void OnDeathmatchScore(GameEntity&) override { calls.push_back("score"); }
    void OnCharacterWounded(GameEntity&, const GVector&, int32_t gun, int32_t ammo) override {
        calls.push_back("wounded " + std::to_string(gun) + " " + std::to_string(ammo));
    }
    void OnDoorBreached(GameEntity&) override { calls.push_back("breached"); }
    void OnDoorBreachedBy(GameEntity&, GameEntity*) override { calls.push_back("breached by"); }
    void OnDoorClosed(const GVector&) override { calls.push_back("closed"); }
    void OnGasCloud(const GVector&) override { calls.push_back("gas"); }
    void RestrainCharacter(GameEntity&) override { calls.push_back("restrain"); }
    // Being a key in the map is enough, so a brain that sees nobody (a null value) still counts.
    bool HasBrain(GameEntity& character) override { return brains.count(&character) != 0; }
    // One-way and limited to a single target: A seeing B says nothing about B seeing A. A null
    // value matches no character, as the address of a reference is not null.
    bool CanSee(GameEntity& viewer, GameEntity& other, bool) override {
        auto it = brains.find(&viewer);
        return it != brains.end() && it->second == &other;
    }
    bool TeamFlag(int32_t team) override { return team == 1; }
    void ApplyTimeBudgets() override {}

    std::vector<std::string> calls;
    // Each brain and the one character it sees (or null).
    std::map<GameEntity*, GameEntity*> brains;
};

class FakeDispatch : public TeamOrderDispatch {
public:
    void DispatchTeamOrder(int32_t command, const EntityHandle&, const EntityHandle&, const GVector&, int32_t sideFlag,
                           int32_t, int32_t, GameEntity*) override {
        // Only the command and the side flag are kept; handles, position and the other numbers
        // cannot be checked through this fake.
        orders.push_back({command, sideFlag});
    }
    std::vector<std::pair<int32_t, int32_t>> orders;
};

class FakeHud : public HudService {
public:
    void AddChatLine(const char* text, int32_t kind, int32_t) override {
        // The kind follows the text after a slash, so "hello" of kind 2 becomes "hello /2". The
        // last argument is dropped.
        lines.push_back(std::string(text) + " /" + std::to_string(kind));
    }
    std::vector<std::string> lines;
};

} // namespace servicestest
