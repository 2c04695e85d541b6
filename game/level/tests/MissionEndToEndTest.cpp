// The test building's mission logic end to end, with a server and two
// clients in one process: the script walks a suspect to its node and waits
// for it, and the timer sets off the switch whose command group opens a door.
#include <cmath>

#include "LogicTestSupport.h"
#include "engine/render/GTexture.h"
#include "game/characters/Char.h"
#include "game/data/TableAssets.h"
#include "game/level/Cell.h"
#include "game/level/Script.h"

using namespace logictest;

namespace {

class MissionEndToEnd : public LogicWorld {
protected:
    void SetUp() override {
        LogicWorld::SetUp();
        // The engine's own assets: the characters walk by their animations.
        SetTableAssets(nullptr);
        otherClients.push_back({&second, &second});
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

    TestClient second;
};

} // namespace

TEST_F(MissionEndToEnd, TheScriptWaitsForTheSuspectToReachItsNode) {
    Char* suspect = Suspect();
    ASSERT_NE(suspect, nullptr);
    Recorder* dialog = SpawnRecorder("DialogPlayer");
    auto* s = dynamic_cast<script*>(FindServer("script", "tw_script"));
    ASSERT_NE(s, nullptr) << "the building's script, its lines from tw_script.dat";
    s->RunCommandText("start", nullptr);
    Frame();
    EXPECT_EQ(s->GetState(), script::kWaiting);
    int frames = 1;
    while (dialog->texts.empty() && frames < 260) {
        Frame();
        ++frames;
    }
    ASSERT_EQ(dialog->texts.size(), 1u) << "within the wait's 10 seconds";
    EXPECT_LT(frames, 250) << "on the reply, not at the timeout";
    EXPECT_EQ(dialog->texts[0], "dialog officer report clear");
    EXPECT_LT(FlatDistance(suspect->mPos.value, 192, 192), 8.0f) << "at the node";
    Frame(2);
    EXPECT_EQ(s->GetState(), script::kStopped);
    for (GameEntity* copy : {ClientCopy(*suspect), SecondCopy(*suspect)}) {
        ASSERT_NE(copy, nullptr);
        EXPECT_LT(FlatDistance(copy->GetPos(), 192, 192), 12.0f) << "both clients see it there";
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
    // Started once: the timer does not fire again, and the switch is on.
    Frame(60);
    EXPECT_EQ(d->mState.value, kDoorOpen);
}

