// The officers' tactical items on the server in the test building: the lock
// pick's times and cancelling, the C2 charge on a door that refuses it,
// thrown items' counts and release, and the handcuffs.
#include <gtest/gtest.h>

#include "DoorTestSupport.h"
#include "game/app/MissionQueries.h"
#include "game/characters/Char.h"
#include "game/characters/EffectsView.h"
#include "game/characters/TacticalItems.h"
#include "game/level/Throwable.h"

namespace {

using namespace doortest;

// Keeps sound names and event codes in the order they arrive and ignores the other effects, so the
// tests can read what an item asked for without playing anything.
class SoundsOnly : public EffectsView {
public:
    void SpawnEffect(const char*, const GVector&, const GVector&, const char*) override {}
    void StartEffectOnClient(int32_t, const GVector&, const GVector&, const char*) override {}
    void PlayServerSound(const char* name, const GVector*) override { sounds.emplace_back(name); }
    void SpawnServerEffect(const char*, const GVector*, const GVector*, const char*) override {}
    void SendGameEvent(int32_t code, GameEntity&, GameEntity*) override { events.push_back(code); }
    std::vector<std::string> sounds;
    std::vector<int32_t> events;
};

class TacticalItemsTest : public DoorWorld {
protected:
    // The base sets up the world that SpawnServer needs. The view is installed before the officer
    // spawns, so calls made while spawning reach it too. If the assertion fails, the test body is
    // not run.
    void SetUp() override {
        DoorWorld::SetUp();
        SetEffectsView(&view);
        officer = AsChar(SpawnServer("VSK", {{"TargetName", "lead"}, {"Origin", "-40 0 32"}, {"Position", "1"},
                                             {"Type", "1"}}));
        ASSERT_NE(officer, nullptr);
    }
    // The view is a member of this fixture, so its pointer is withdrawn before the fixture goes
    // away.
    void TearDown() override {
        SetEffectsView(nullptr);
        DoorWorld::TearDown();
    }
    // Puts one piece of the named item in the officer's hands: count 1, current in the inventory,
    // and linked. Gives null if the item found is not a T. Each call sets the count back to 1,
    // which the tests that loop rely on.
    template <class T> T* Hold(const char* name) {
        CharInventory& inv = officer->Inventory();
        const int32_t index = inv.IndexOfItem(name);
        auto* item = dynamic_cast<T*>(inv.GetItem(index));
        if (!item) return nullptr;
        item->SetCount(1);
        inv.SetCurrentItem(index);
        item->Link();
        return item;
    }
    // One handle at a time is enough for these uses.
    const EntityHandle& HandleOf(GameEntity* e) {
        handle.SetFromEntity(e);
        return handle;
    }
    EntityHandle handle;
    SoundsOnly view;
    Char* officer = nullptr;
};

TEST_F(TacticalItemsTest, APickTakesTheToolkitTimeOnALockedDoorAndATenthOnAnOpenLock) {
    ToolkitItem* kit = Hold<ToolkitItem>("Toolkit");
    ASSERT_NE(kit, nullptr);
    door* locked = SpawnDoor({{"spawnflags", "2"}});
    // The second door has its own name and stands further along z, from 128 to 192, so it does not
    // share the first one's place.
    door* unlocked = SpawnDoor({{"TargetName", "door2"}, {"Origin", "0 0 128"}, {"Origin2", "0 0 192"}});
    EXPECT_FLOAT_EQ(kit->GetUseTime(HandleOf(locked)), 5.0f);
    EXPECT_FLOAT_EQ(kit->GetUseTime(HandleOf(unlocked)), 0.5f);
    // A successful start gives 1, sets the progress to 1 and stores the full use time as the
    // duration.
    EXPECT_EQ(kit->Use(0, HandleOf(locked)), 1);
    EXPECT_EQ(kit->mProgress.value, 1);
    EXPECT_FLOAT_EQ(kit->mDuration.value, 5.0f);
    EXPECT_EQ(view.sounds, std::vector<std::string>{"PickLock"});
    // The progress is no longer 0, so the second use is turned down without starting the time
    // again.
    EXPECT_EQ(kit->Use(0, HandleOf(locked)), 0) << "one pick at a time";
}

TEST_F(TacticalItemsTest, APlayerLookingAwayCancelsThePickAndTheAINeverDoes) {
    // Round 0 is a character run by the computer, round 1 one run by a player. The rest of the
    // setup is the same.
    for (int player = 0; player < 2; ++player) {
        SCOPED_TRACE(player ? "player" : "computer");
        ToolkitItem* kit = Hold<ToolkitItem>("Toolkit");
        door* d = SpawnDoor({{"spawnflags", "2"}});
        ASSERT_EQ(kit->Use(0, HandleOf(d)), 1);
        officer->Inventory().mState.value = kInvUsing;
        officer->mIsClientControlled.value = static_cast<uint8_t>(player);
        officer->mAimHeading.value = 3.0f; // away from the door
        // One second of the five needed has passed. The pick cannot have finished, so a progress
        // of 0 can only mean that it was cancelled.
        app.gameTime += 1.0f;
        kit->OnTime();
        // Compares two truths: the progress must be 0 for the player and must not be 0 for the
        // computer.
        EXPECT_EQ(kit->mProgress.value == 0, player == 1) << static_cast<int>(kit->mProgress.value);
        // Takes away this round's door and stops the pick, which is still running in the
        // computer's round, so that the next round can start a new one.
        d->Remove();
        server.EndTick();
        kit->Canceled();
    }
}

TEST_F(TacticalItemsTest, ARefusedChargeGoesBackToIdleWithItsCount) {
    SemtexItem* c2 = Hold<SemtexItem>("Semtex");
    ASSERT_NE(c2, nullptr);
    door* open = SpawnDoor({{"spawnflags", "1"}});
    // The target and the progress are set by hand so that Done can be tried without playing
    // through the placing.
    c2->mTarget.SetFromEntity(open);
    c2->mProgress.value = 99;
    c2->Done();
    EXPECT_EQ(c2->mProgress.value, 0) << "the door refused it";
    EXPECT_EQ(c2->GetCount(), 1);
    EXPECT_EQ(c2->IsLinked(), 1) << "still in hand";
}

TEST_F(TacticalItemsTest, AThrowSpendsOneAndAStrengthOfZeroDropsAtTheViewPoint) {
    // The first round runs without cheats and spends the item. The second has endless items and
    // must keep it.
    for (uint32_t cheats : {0u, kCheatEndlessItems}) {
        queries.cheats = cheats;
        FlashbangItem* bang = Hold<FlashbangItem>("Flashbang");
        ASSERT_NE(bang, nullptr);
        ASSERT_EQ(bang->Use(0, EntityHandle()), 1);
        // The count drops here and not in Use: from 1 to 0, or it stays at 1 with the cheat.
        bang->Trigger();
        EXPECT_EQ(bang->GetCount(), cheats ? 1 : 0);
        // Ends the throwing animation by hand, so that the next Use is decided by the count and
        // not by a throw still under way.
        officer->Body().FinishUpper(0);
        EXPECT_EQ(bang->Use(0, EntityHandle()), cheats ? 1 : 0) << "the next use";
        officer->Body().FinishUpper(0);
    }
    throwable* thrown = nullptr;
    // Goes through the whole entity list and keeps the last throwable found. Records marked as
    // deleted are passed over.
    for (int32_t i = 0; i < server.main.Count(); ++i)
        if (EntityRecord* r = server.main.At(i); r && !r->deleted && dynamic_cast<throwable*>(r->entity))
            thrown = dynamic_cast<throwable*>(r->entity);
    ASSERT_NE(thrown, nullptr);
    const GVector eye = officer->GetViewPoint();
    EXPECT_NEAR(thrown->mPos.value.y, eye.y, 0.01f);
    // A strength of zero gives the item no speed of its own, so it starts at eye height and simply
    // falls.
    EXPECT_NEAR(thrown->mInitialVel.value.Length(), 0.0f, 0.001f);
}

TEST_F(TacticalItemsTest, HandcuffsSecureOnlyAComplyingCharacterAtOnce) {
    HandcuffsItem* cuffs = Hold<HandcuffsItem>("Handcuffs");
    ASSERT_NE(cuffs, nullptr);
    Char* suspect = AsChar(SpawnServer("BG1", {{"TargetName", "gunman"}, {"Origin", "0 0 32"}, {"Type", "3"}}));
    // The same suspect is refused here and accepted below, with only the comply command in
    // between.
    EXPECT_EQ(cuffs->Use(0, HandleOf(suspect)), 0) << "not complying";
    suspect->RunCommandText("comply", nullptr);
    ASSERT_EQ(suspect->mState.value, kCharComplying);
    EXPECT_EQ(cuffs->Use(0, HandleOf(suspect)), 1);
    // No frame has run since Use, so the securer must have been set inside that call.
    EXPECT_EQ(suspect->securer, officer) << "secured as the animation starts";
    EXPECT_EQ(cuffs->GetCount(), 1) << "cuffs are not spent";
}

TEST_F(TacticalItemsTest, AMissingTemplateEndsTheGame) {
    // An item whose template name matches nothing. It is used directly, without an inventory,
    // because only SpawnThrown is under test.
    struct Stray : ThrowableItem {
        const char* GetName() const override { return "Stray"; }
        const char* TemplateName() const override { return "NoSuchThing"; }
    } stray;
    // FatalTextOf runs the call and hands back the text of the fatal error, which must name the
    // template so that a level's maker can find it.
    const std::string fatal = FatalTextOf([&] { stray.SpawnThrown({0, 0, 0}, {0, 0, 0}, EntityHandle()); });
    EXPECT_NE(fatal.find("NoSuchThing"), std::string::npos) << fatal;
}

} // namespace
