#pragma once
// The officer teams at the three-room building's office door with the tuning's
// default values: a real hinged door entity in the lobby-office doorway that
// the navigation's door stands for, officers with the tactical items, and the
// frames of their turns.
#include <functional>
#include <string>

#include "TeamTestSupport.h"
#include "game/characters/CharItem.h"
#include "game/entity/EntityMessage.h"
#include "game/level/Door.h"

// The fixture's navigation door, reporting the door entity's state.
class EntityNavDoor : public FakeDoor {
public:
    GameEntity* Entity() const override { return entity; }
    uint8_t State() const override { return entity ? entity->mState.value : state; }
    door* entity = nullptr;
};

// The office door, shut, spanning the doorway from its hinge at z 25; the
// navigation's door (the fixture's only one) then stands for it.
template <class Spawn> door* SpawnOfficeDoor(bool locked, FakeNavWorld& nav, Spawn&& spawn) {
    auto* d = AsDoor(spawn("door", {{"TargetName", "office_door"},
                                    {"Origin", "108.5 36 25"},
                                    {"Origin2", "108.5 36 47"},
                                    {"Thickness", "2"},
                                    {"MaxAngle", "90"},
                                    {"CloseSpeed", "360"},
                                    {"spawnflags", locked ? "2" : "0"}}));
    EXPECT_NE(d, nullptr);
    auto replacement = std::make_unique<EntityNavDoor>();
    replacement->entity = d;
    for (FakeBox& box : nav.boxes)
        if (box.door == nav.doors[0].get()) box.door = replacement.get();
    nav.doors[0] = std::move(replacement);
    return d;
}

class DoorTaskTest : public TeamWorldTest {
protected:
    void SetUp() override {
        TeamWorldTest::SetUp();
        LoadAITuning([](const char*, int32_t byDefault) { return byDefault; });
        gAITuning.SeenDelay = 2.0f;
        // Past the start, when lines are spoken.
        app.gameTime = 3.0f;
        WorldToGrid({108.5f, 36, 36}, doorPoint);
    }

    door* OfficeDoor(bool locked) { return SpawnOfficeDoor(locked, *nav, [this](const char* c, Keys k) { return SpawnServer(c, k); }); }
    // The handle names the entity, or nothing.
    static void Point(EntityHandle& h, GameEntity* e) {
        h.Clear();
        if (e) h.SetFromEntity(e);
    }
    // The count of one of the officer's items (by its inventory name).
    static void Give(AIOfficer& o, const char* item, int32_t count) {
        const int32_t i = o.character->Inventory().IndexOfItem(item);
        ASSERT_GE(i, 0) << item;
        o.character->Inventory().GetItem(i)->SetCount(count);
    }
    // Frames of the officers' turns (body tick, then the command state) and the team's updates.
    void Run(float seconds, std::initializer_list<AIOfficer*> officers, AITeam* team = nullptr) {
        const float until = app.gameTime + seconds;
        while (app.gameTime < until) {
            const float t = app.gameTime;
            At(t);
            for (AIOfficer* o : officers)
                o->ChooseBehaviour(t);
            Carry(officers);
            Step();
            if (team) team->Update(t);
        }
    }
    void Carry(std::initializer_list<AIOfficer*> officers) {
        for (AIOfficer* o : officers) {
            Char* c = o->character;
            if (c->MoveToController().GetMode() != CharMoveTo::kWalking) continue;
            const GVector& d = c->MoveToController().GetDirection();
            const float step = kWalkSpeed * testworld::kFrame;
            c->mPos.value = {c->mPos.value.x + d.x * step, c->mPos.value.y, c->mPos.value.z + d.z * step};
        }
    }

    GridPoint doorPoint;
};
