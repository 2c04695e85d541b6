// The test building's mission logic end to end, with a server and two
// clients in one process: the script walks a suspect to its node and waits
// for it, and the timer sets off the switch whose command group opens a door.
// The dialog lines go from the sending client to every other one, as the
// server passes message 23 on, and the sender hears its own at once.
#include <cmath>

#include "LogicTestSupport.h"
#include "engine/render/GTexture.h"
#include "game/characters/Char.h"
#include "game/data/DialogDataTable.h"
#include "game/data/TableAssets.h"
#include "game/entity/WireBytes.h"
#include "game/level/Cell.h"
#include "game/level/DialogPlayer.h"
#include "game/level/Script.h"
#include "game/level/SoundEnt.h"

using namespace logictest;

namespace {

// One client's game over its lists: its dialog player is its copy of the
// server's, and the dialog records it sends reach every other client.
class RelayGame : public EntityClientGame {
public:
    RelayGame(TestClient& lists, std::vector<RelayGame*>& peers) : lists_(lists), peers_(peers) {}
    EntityList& MainList() override { return lists_.main; }
    EntityList& ActorList() override { return lists_.actors; }
    void QueueChangedEntity(EntityRecord& record) override { lists_.QueueChangedEntity(record); }
    void RemoveEntity(EntityRecord& record) override { lists_.RemoveEntity(record); }
    GameEntity* FindCellEntity(int32_t cellNumber) override { return lists_.FindCellEntity(cellNumber); }
    int32_t CellNumberOf(const GameEntity& cell) override { return lists_.CellNumberOf(cell); }
    GameEntity* FindCharBySlot(int32_t) override { return nullptr; }
    GameEntity* GetLocalPlayerChar() override { return nullptr; }
    GameEntity* GetStandardEntity(StandardEntity kind) override {
        return kind == StandardEntity::kDialogPlayer ? Player() : nullptr;
    }
    int SendMessage(int32_t type, const void* data, uint32_t length, const void*, uint32_t, int) override {
        if (type != 23) return 1;
        EntityClientGame* const sender = TheClientGame();
        for (RelayGame* peer : peers_) {
            if (peer == this) continue;
            SetEntityClientGame(peer);
            peer->HandleDialogRecord(static_cast<const uint8_t*>(data), length);
        }
        SetEntityClientGame(sender);
        return 1;
    }
    float HandleDialogRecord(const uint8_t* record, uint32_t length) override {
        DialogPlayer* player = Player();
        if (!player || length < 12) return 0.0f;
        heard.push_back(GetU32(record));
        const float end = player->Enqueue(GetU32(record), record[9], GetU32(record + 4));
        if (end > 0.0f) ++queued;
        return end;
    }
    DialogPlayer* Player() const {
        for (int32_t slot = 0; slot < lists_.main.Count(); ++slot)
            if (EntityRecord* r = lists_.main.At(slot))
                if (auto* player = dynamic_cast<DialogPlayer*>(r->entity)) return player;
        return nullptr;
    }

    std::vector<uint32_t> heard; // dialog indices, as they arrived
    int queued = 0;              // of those, the ones the dialog player took

private:
    TestClient& lists_;
    std::vector<RelayGame*>& peers_;
};

class MissionEndToEnd : public LogicWorld {
protected:
    void SetUp() override {
        LogicWorld::SetUp();
        // The engine's own assets: the characters walk by their animations.
        SetTableAssets(nullptr);
        SetEntityClientGame(&firstGame);
        otherClients.push_back({&second, &secondGame});
        ASSERT_TRUE(LoadScene());
        // The server finds the building's rooms too: a character stays where there is one.
        for (int32_t slot = 0; slot < server.main.Count(); ++slot)
            if (EntityRecord* r = server.main.At(slot))
                if (auto* room = dynamic_cast<cell*>(r->entity)) server.cells.emplace_back(room->mHandle.value, room);
        // The suspect's own skin; nothing is drawn, so its texture counts as loaded.
        engine->GetTexture(engine->FindOrCreateTexture("bg1_body", false))->loaded = 1;
        Frame();
    }
    void TearDown() override {
        second.main.ReleaseAll();
        otherClients.clear();
        SetEntityClientGame(&client);
        LogicWorld::TearDown();
    }
    // The second client's copy of a server entity; null until an update made it.
    GameEntity* SecondCopy(const GameEntity& serverEntity) const {
        const EntityRecord* original = serverEntity.Record();
        EntityRecord* copy = original ? second.main.At(original->listIndex) : nullptr;
        return copy && copy->serial == original->serial ? copy->entity : nullptr;
    }
    Char* Suspect() {
        return AsChar(SpawnServer("BG1", {{"TargetName", "tw_suspect"},
                                          {"Origin", "64 36 64"},
                                          {"Skin", "suspect"},
                                          {"Position", "10"},
                                          {"health", "100"},
                                          {"BoundRadius", "12"},
                                          {"BoundHeight", "36"},
                                          {"HeightOffGround", "36"},
                                          {"CollideWorld", "1"},
                                          {"Type", "3"}}));
    }
    static float FlatDistance(const GVector& a, float x, float z) { return std::hypot(a.x - x, a.z - z); }

    int32_t DialogIndex(const char* noun, const char* verb, const char* dialogCase) const {
        int32_t index = 0;
        GetDialogTable()->Find(noun, verb, dialogCase, &index);
        return index;
    }

    TestClient second;
    std::vector<RelayGame*> games{&firstGame, &secondGame};
    RelayGame firstGame{client, games};
    RelayGame secondGame{second, games};
};

} // namespace

TEST_F(MissionEndToEnd, TheScriptWaitsForTheSuspectToReachItsNodeThenBothClientsHearTheReport) {
    Char* suspect = Suspect();
    ASSERT_NE(suspect, nullptr);
    // As the server makes it at its start; each client holds a copy.
    ASSERT_NE(SpawnServer("DialogPlayer", {{"TargetName", "DialogPlayer"}}), nullptr);
    Frame();
    ASSERT_NE(firstGame.Player(), nullptr);
    ASSERT_NE(secondGame.Player(), nullptr);
    const int32_t report = DialogIndex("officer", "report", "clear");
    ASSERT_NE(report, 0);
    auto* s = dynamic_cast<script*>(FindServer("script", "tw_script"));
    ASSERT_NE(s, nullptr) << "the building's script, its lines from tw_script.dat";
    s->RunCommandText("start", nullptr);
    Frame();
    EXPECT_EQ(s->GetState(), script::kWaiting);
    int frames = 1;
    while (firstGame.heard.empty() && frames < 260) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(firstGame.heard.size(), 1u) << "within the wait's 10 seconds";
    EXPECT_LT(frames, 250) << "on the reply, not at the timeout";
    EXPECT_LT(FlatDistance(suspect->mPos.value, 192, 192), 8.0f) << "at the node";
    Frame(2);
    EXPECT_EQ(s->GetState(), script::kStopped);
    for (GameEntity* copy : {ClientCopy(*suspect), SecondCopy(*suspect)}) {
        ASSERT_NE(copy, nullptr);
        EXPECT_LT(FlatDistance(copy->GetPos(), 192, 192), 12.0f) << "both clients see it there";
    }
    // Each client queued the report once; the script sent it once.
    Frame(100);
    for (const RelayGame* game : {&firstGame, &secondGame}) {
        EXPECT_EQ(game->heard, std::vector<uint32_t>{static_cast<uint32_t>(report)});
        EXPECT_EQ(game->queued, 1);
    }
}

TEST_F(MissionEndToEnd, AnOfficersLineFromOneClientIsHeardOnceByEach) {
    ASSERT_NE(SpawnServer("DialogPlayer", {{"TargetName", "DialogPlayer"}}), nullptr);
    Frame();
    const int32_t report = DialogIndex("officer", "report", "clear");
    struct Case {
        const char* what;
        RelayGame* speaking;
        RelayGame* other;
    };
    const Case cases[] = {{"from the first client", &firstGame, &secondGame},
                          {"from the second client", &secondGame, &firstGame}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        firstGame.heard.clear();
        secondGame.heard.clear();
        EntityClientGame* const installed = TheClientGame();
        SetEntityClientGame(c.speaking);
        // Officer 3 of that client says the line on its own side.
        EXPECT_GT(DialogPlayer::QueueLine("officer", "report", "clear", 3, nullptr, 0, 1, 1), 0.0f);
        SetEntityClientGame(installed);
        Frame(100);
        EXPECT_EQ(c.speaking->heard, std::vector<uint32_t>{static_cast<uint32_t>(report)}) << "not twice";
        EXPECT_EQ(c.other->heard, std::vector<uint32_t>{static_cast<uint32_t>(report)});
    }
}

TEST_F(MissionEndToEnd, TheTimerSetsOffTheSwitchWhoseGroupOpensTheDoor) {
    door* d = SpawnDoor({{"TargetName", "tw_door"}});
    ASSERT_NE(d, nullptr);
    Frame();
    EXPECT_EQ(d->mState.value, kDoorShut);
    FindServer("timer", "tw_timer")->RunCommandText("Start", nullptr);
    Frame(24);
    EXPECT_EQ(d->mState.value, kDoorShut) << "the timer's second is not up";
    Frame(4);
    EXPECT_NE(d->mState.value, kDoorShut) << "the switch's group passed the trigger on";
    ASSERT_TRUE(StepUntil(*d, kDoorOpen));
    Frame();
    for (GameEntity* copy : {ClientCopy(*d), SecondCopy(*d)}) {
        auto* door = AsDoor(copy);
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->mState.value, kDoorOpen) << "on both clients";
    }
    // The same group started the sound source, on both clients too.
    auto* sound = dynamic_cast<soundent*>(FindServer("soundent", "tw_sound"));
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->mState.value, 1);
    int32_t hum = 0;
    GetSoundData("cannery_hum", &hum);
    ASSERT_NE(hum, 0);
    for (GameEntity* copy : {ClientCopy(*sound), SecondCopy(*sound)}) {
        auto* source = dynamic_cast<soundent*>(copy);
        ASSERT_NE(source, nullptr);
        // The play command reached the copy (its frame has taken the command itself).
        EXPECT_EQ(source->mChannel.index, hum) << "on both clients";
    }
    // Started once: the timer does not fire again, and the switch is on.
    Frame(60);
    EXPECT_EQ(d->mState.value, kDoorOpen);
    EXPECT_EQ(sound->mState.value, 1) << "a second trigger would have stopped it";
}
