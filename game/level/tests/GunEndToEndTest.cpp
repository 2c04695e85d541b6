// A suspect shoots an officer in the test building; the shot reaches the
// clients as message 88 and the reload's falling magazine through the effect
// sender; in a team game an officer drops his gun, its copy falls on the
// client, and another officer picks it up with its rounds.
#include "ShotTestSupport.h"
#include "game/app/GameServices.h"
#include "game/characters/EffectsView.h"
#include "game/characters/GunAmmoModels.h"
#include "game/data/EffectDataTable.h"
#include "game/entity/EntityRecord.h"
#include "game/level/Cell.h"
#include "game/level/EventSenders.h"
#include "game/level/WorldItems.h"

using namespace shottest;

namespace {

constexpr int32_t kShotMessage = 88;

// The senders the server game makes at its start.
class SendingServer : public RecordingServer {
public:
    using RecordingServer::RecordingServer;
    GameEntity* GetStandardEntity(StandardEntity kind) override {
        switch (kind) {
        case StandardEntity::kEffectSender:
            return effects;
        case StandardEntity::kGameEventSender:
            return events;
        default:
            return nullptr;
        }
    }
    GameEntity* effects = nullptr;
    GameEntity* events = nullptr;
};

// The server's side goes to the senders as in the game; what the client starts is kept.
class ClientEffects : public EffectsView {
public:
    void SpawnEffect(const char*, const GVector&, const GVector&, const char*) override {}
    void StartEffectOnClient(int32_t index, const GVector&, const GVector&, const char*) override {
        started.push_back(index);
    }
    void PlayServerSound(const char*, const GVector*) override {}
    void SpawnServerEffect(const char* name, const GVector* position, const GVector* direction,
                           const char* parameters) override {
        const GVector none{0, 0, 0};
        ::SpawnServerEffect(name, position ? *position : none, direction ? *direction : none, parameters);
    }
    void SendGameEvent(int32_t code, GameEntity& concerned, GameEntity* other) override {
        events.push_back(code);
        ::SendGameEvent(code, concerned, other);
    }
    std::vector<int32_t> started;
    std::vector<int32_t> events;
};

class GunEndToEnd : public ShotWorld {
protected:
    void SetUp() override {
        ShotWorld::SetUp();
        SetEntityServerGame(&server);
        delete recording;
        sending = new SendingServer(server);
        recording = sending;
        SetEntityServerGame(recording);
        sending->effects = SpawnServer("EffectSender", {{"TargetName", "EffectSender"}});
        sending->events = SpawnServer("GameEventSender", {{"TargetName", "GameEventSender"}});
        ASSERT_NE(sending->effects, nullptr);
        ASSERT_NE(sending->events, nullptr);
        previous = &TheEffectsView();
        SetEffectsView(&view);
        // The server finds the building's rooms too.
        for (int32_t slot = 0; slot < server.main.Count(); ++slot)
            if (EntityRecord* r = server.main.At(slot))
                if (auto* room = dynamic_cast<cell*>(r->entity)) server.cells.emplace_back(room->mHandle.value, room);
    }
    void TearDown() override {
        SetEffectsView(previous);
        ShotWorld::TearDown();
    }
    GunItem* InHand(Char& c, const char* name) {
        GunItem* gun = AsGunItem(c.Inventory().FindItem(name));
        if (!gun) return nullptr;
        c.Inventory().SetCurrentItem(c.Inventory().FindItemIndex(name));
        gun->Link();
        return gun;
    }

    SendingServer* sending = nullptr;
    ClientEffects view;
    EffectsView* previous = nullptr;
};

} // namespace

TEST_F(GunEndToEnd, ASuspectShootsAnOfficerWhoDropsHisGunForAnotherToPickUp) {
    game.gameType = 0;
    Char* suspect = Person("BG1", 20, 3, 12, "suspect");
    Char* officer = Person("VSK", 100, 1, 1, "officer");
    Char* partner = Person("VSK", 140, 1, 2, "partner");
    ASSERT_NE(suspect, nullptr);
    ASSERT_NE(officer, nullptr);
    ASSERT_NE(partner, nullptr);

    // The shot: from the suspect's chest to the officer's.
    GunItem* mp5 = InHand(*suspect, "mp5");
    ASSERT_NE(mp5, nullptr);
    mp5->SetMagazines(2, 0);
    suspect->mSkill.value = 100;
    // Where the people were placed (their skins are placed there too); the AI passes its own body.
    const float chest = 40.0f + kChestHeight;
    GameEntity* own[1] = {suspect};
    mp5->SetShotIgnoreList(own, 1);
    mp5->SetExplicitShot({20, chest, kLaneZ}, {100, chest, kLaneZ});
    // The firing gate: the weapon raised; the fixture's spine never settles, so the gate is passed as a player's.
    suspect->mAimType.value = 1;
    suspect->mIsClientControlled.value = 1;
    EntityHandle target;
    target.SetFromEntity(officer);
    app.gameTime += 5.0f;
    mp5->Use(0, target);
    suspect->mIsClientControlled.value = 0;
    EXPECT_EQ(mp5->GetCount(), 29);
    const std::vector<uint8_t>* shot = LastShotMessage();
    ASSERT_NE(shot, nullptr) << "message 88 went to the clients";
    ASSERT_EQ(shot->size(), 15u + 8u) << "one character hit";
    EXPECT_EQ((*shot)[15], 1) << "the officer's number";
    EXPECT_LT(officer->mHealth.value, 100);
    ASSERT_FALSE(view.events.empty());
    EXPECT_EQ(view.events[0], kEventFiredShot);

    // The reload drops the magazine: the effect reaches the client through the sender.
    int32_t magazine = 0;
    GetEffectData("mp5_mag", &magazine);
    ASSERT_GT(magazine, 0);
    suspect->Inventory().ItemDropMag();
    Step();
    ASSERT_EQ(view.started.size(), 1u);
    EXPECT_EQ(view.started[0], magazine);

    // In a team game the officer drops his gun on the building's floor.
    SetWorldCollision(nullptr);
    GunItem* m4 = InHand(*officer, "m4");
    ASSERT_NE(m4, nullptr);
    m4->SetMagazines(3, 0);
    m4->ConsumeRound();
    officer->Inventory().DropCurrentItem();
    EXPECT_EQ(m4->IsDropped(), 1);
    Gun* world = nullptr;
    for (int32_t slot = 0; slot < server.main.Count() && !world; ++slot)
        if (EntityRecord* r = server.main.At(slot)) world = dynamic_cast<Gun*>(r->entity);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetRounds1(), 89);
    Step();
    auto* copy = dynamic_cast<Gun*>(ClientCopy(*world));
    ASSERT_NE(copy, nullptr) << "the client made its copy";
    const float startHeight = copy->mPos.value.y;
    for (int i = 0; i < 100 && world->mFalling.value; ++i)
        Step();
    EXPECT_EQ(world->mFalling.value, 0) << "at rest on the floor";
    Step(20);
    EXPECT_LT(copy->mPos.value.y, startHeight) << "the copy fell too";
    EXPECT_NEAR(copy->mPos.value.y, world->mPos.value.y, 0.5f);

    // The partner's empty hand picks it up, rounds and all.
    EntityHandle lying;
    lying.SetFromEntity(world);
    partner->Inventory().SetCurrentItem(0);
    partner->Inventory().GetItem(0)->mTarget.CopyFrom(lying);
    partner->Inventory().GenericTrigger();
    GunItem* taken = AsGunItem(partner->Inventory().FindItem("m4"));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->GetTotalPrimary(), 89);
    EXPECT_EQ(taken->GetCount(), 30);
    EXPECT_EQ(world->mVisible.value, 0);
}
