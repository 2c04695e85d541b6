// The character's commands, action bits, event posters, inventory and items.
#include <algorithm>

#include "CharTestSupport.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/GameError.h"

namespace {

// The list is a function-local static because the debug sink is a plain function pointer and
// cannot carry state of its own. It is built on first use and outlives each test, so SetUp has to
// empty it.
std::vector<std::string>& DebugLines() {
    static std::vector<std::string> lines;
    return lines;
}

// The text is copied into a std::string, so a captured line stays valid whatever happens to the
// caller's buffer.
void CaptureDebug(const char* line) {
    DebugLines().emplace_back(line);
}

// A named point that "moveto" walks to.
class TestPathNode : public GameEntity {
public:
    TestPathNode() { sClass.SetUp(*this); }
    ENTITY_CLASS_OPERATIONS(sClass)
    static inline EntityClass<1> sClass{"pathnode", 9810, "GameEntity"};
};
// Registration runs as a namespace-scope initializer, before any test starts. The name and number
// repeat those given to sClass, so change them together.
PluginRegistration<GameEntity, TestPathNode> gPathNode(kPluginEntity, "pathnode", 9810);

// Each test starts with a freshly spawned VSK character and an empty line list. The sink is
// installed only after the spawn, so lines printed while spawning do not enter the counts.
class CharCommandTest : public CharTest {
protected:
    void SetUp() override {
        CharTest::SetUp();
        c = SpawnChar("VSK");
        DebugLines().clear();
        SetEntityDebugSink(&CaptureDebug);
    }
    void TearDown() override {
        // The sink is taken out first, so nothing printed during the base teardown is captured.
        SetEntityDebugSink(nullptr);
        CharTest::TearDown();
    }
    // Counts lines equal to the whole text, not lines that contain it. A change of one word in a
    // message therefore turns an expected 1 into 0.
    int CountLines(const std::string& text) const {
        return static_cast<int>(std::count(DebugLines().begin(), DebugLines().end(), text));
    }
    CharInventory& Inv() const { return c->Inventory(); }
    // Gives every item a count and holds the item, linked and ready.
    void Hold(int32_t index) {
        // Index 0 is the empty hand and keeps its count; the loop starts at the first real item.
        for (int32_t i = 1; i < Inv().Count(); ++i)
            Inv().GetItem(i)->SetCount(1);
        // Setting the item and linking it directly skips TransitionTo, so a test begins without a
        // put-away or take-out in progress.
        Inv().SetCurrentItem(index);
        Inv().GetItem(index)->Link();
    }
    Char* c = nullptr;
};

} // namespace

// A number sets the strength and another word names the target. The order of the cases matters:
// "useitem door1" expects 0 straight after a strength of 50, which shows that a missing strength
// is reset and not carried over.
TEST_F(CharCommandTest, UseItemArguments) {
    GameEntity* door = SpawnActor({{"TargetName", "door1"}});
    struct Case {
        const char* text;
        int strength;
        GameEntity* target;
    } cases[] = {
        {"useitem 50", 50, nullptr},
        {"useitem door1", 0, door},
        {"useitem 70 door1", 70, door},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(Command(*c, k.text), 1);
        EXPECT_EQ(c->mUseStrength.value, k.strength) << k.text;
        EXPECT_EQ(c->mUseTarget.GetServerEntity(), k.target) << k.text;
    }
    // The 9 is a marker. Without arguments the command prints its format and leaves the stored
    // strength alone, yet still returns 1.
    c->mUseStrength.value = 9;
    EXPECT_EQ(Command(*c, "useitem"), 1);
    EXPECT_EQ(c->mUseStrength.value, 9);
    EXPECT_EQ(CountLines("USEITEM cmd format: USEITEM [strength] [target_entity]"), 1);
}

// 4096 is bit 0x1000 and dispatches the stand event; 3 is bits 0x1 and 0x2 together and yields a
// single move event. The trace lines being counted depend on the debugon event sent first.
// Afterwards the bits are found in mSentActions, while mActions stays 0.
TEST_F(CharCommandTest, SetActionsDispatchesTheirEvents) {
    c->DispatchCharEvent("debugon");
    EXPECT_EQ(Command(*c, "setactions 4096"), 1);
    EXPECT_EQ(CountLines("state=standing, event=stand, calling handler=Play"), 1);
    EXPECT_EQ(Command(*c, "setactions 3"), 1);
    EXPECT_EQ(CountLines("state=standing, event=move, calling handler=Play"), 1);
    EXPECT_EQ(c->mSentActions.value, 3);
    EXPECT_EQ(c->mActions.value, 0);
}

// A complying character does not carry out the drop, but the receiver still gets 0, the same
// answer as for success. Callers cannot detect this refusal from the answer, unlike the -1 of the
// refused posters below.
TEST_F(CharCommandTest, DropAnswersDoneEvenWhenRefused) {
    ASSERT_EQ(Command(*c, "comply"), 1);
    ASSERT_EQ(c->mState.value, kCharComplying);
    EXPECT_EQ(Command(*c, "drop"), 1);
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{0});
}

// Command returns 1 even though the character was not complying. The return value does not report
// the failure; the -1 sent to the receiver does.
TEST_F(CharCommandTest, RefusedPostersAnswerFailed) {
    EXPECT_EQ(Command(*c, "uncomply"), 1);
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{-1});
}

TEST_F(CharCommandTest, MoveToWhileDownedIsRefused) {
    server.Spawn("pathnode", {{"TargetName", "n1"}});
    // The state is written directly, so the two identical "moveto n1" commands differ only in it,
    // and the first refusal can have no other cause.
    c->mState.value = kCharDowned;
    EXPECT_EQ(Command(*c, "moveto n1"), 1);
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{-1});
    EXPECT_FALSE(c->MoveToController().IsActive());
    c->mState.value = kCharStanding;
    EXPECT_EQ(Command(*c, "moveto n1"), 1);
    EXPECT_TRUE(c->MoveToController().IsActive());
    // An unknown node name also returns 1; the debug line is what tells it apart from a walk that
    // started.
    EXPECT_EQ(Command(*c, "moveto nowhere"), 1);
    EXPECT_EQ(CountLines("Cannot find pathnode 'nowhere'"), 1);
}

// The refused "attic" must leave no trace: the hide location stays empty, so the character is not
// left half hidden. The accepted "closet" changes state, location, actor collisions and the leg
// animation together.
TEST_F(CharCommandTest, HidingNeedsBothAnimations) {
    EXPECT_EQ(Command(*c, "hide attic"), 1);
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{-1});
    EXPECT_STREQ(c->mHideLocation.value.Text(), "");
    EXPECT_EQ(CountLines("Cannot hide in attic: VSK_hide_attic or VSK_unhide_attic not found"), 1);
    EXPECT_EQ(Command(*c, "hide closet"), 1);
    EXPECT_STREQ(c->mHideLocation.value.Text(), "closet");
    EXPECT_EQ(c->mState.value, kCharHiding);
    EXPECT_EQ(c->mCollideActors.value, 0);
    EXPECT_EQ(c->Body().Legs().Current(), c->Body().FindAnim("VSK_hide_closet"));
    // The event is dispatched by hand, so the test need not play the unhide animation. It has to
    // undo everything hiding set: state, collisions and location.
    c->DispatchCharEvent("UnhideDone");
    EXPECT_EQ(c->mState.value, kCharStanding);
    EXPECT_EQ(c->mCollideActors.value, 1);
    EXPECT_STREQ(c->mHideLocation.value.Text(), "");
}

TEST_F(CharCommandTest, OtherWordsReachTheBaseCommands) {
    ASSERT_EQ(c->RunCommandText("log on", nullptr), 1);
    EXPECT_EQ(c->RunCommandText("get Health", nullptr), 1);
    EXPECT_NE(std::find(LogLines().begin(), LogLines().end(), "variable 'Health' = '100'"), LogLines().end());
}

// The two ways of naming an item treat an unknown name differently. The setitem command falls back
// to index 0, even with item 1 in hand, whereas PostItemTransEvent returns -1 and leaves mNextItem
// at kNoNextItem.
TEST_F(CharCommandTest, SetItemWithAnUnknownNameSelectsTheEmptyHand) {
    Hold(1);
    EXPECT_EQ(Command(*c, "setitem nosuchthing"), 1);
    EXPECT_EQ(Inv().mCurrentItem.value, 0);
    EXPECT_EQ(Command(*c, "setitem plaingun"), 1);
    EXPECT_EQ(Inv().mCurrentItem.value, 2);
    EXPECT_EQ(c->PostItemTransEvent("nosuchthing", nullptr), -1);
    EXPECT_EQ(c->mNextItem.value, kNoNextItem);
}

TEST_F(CharCommandTest, EvacuationAnswersAndHides) {
    EntityMessage notify;
    // The message must be addressed to the receiver before Evacuate gets it, since the 0 is sent
    // back through it.
    ReplyTo(notify, *Receiver());
    c->Evacuate(&notify);
    EXPECT_EQ(c->mVisible.value, 0);
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{0});
}

// Comply comes first to bring the character into the state from which it is secured here. Securing
// clears the world collision flag as well as the actor one.
TEST_F(CharCommandTest, SecuringTakesTheCharacterOutOfCollisions) {
    ASSERT_EQ(Command(*c, "comply"), 1);
    EXPECT_EQ(Command(*c, "secure"), 1);
    EXPECT_EQ(c->mState.value, kCharSecured);
    EXPECT_EQ(c->mSecured.value, 1);
    EXPECT_EQ(c->mCollideActors.value, 0);
    EXPECT_EQ(c->mCollideWorld.value, 0);
}

// ---- inventory ----

TEST_F(CharCommandTest, InventoryFileFaultsAreFatal) {
    // The first table has no None row at the top, which would leave index 0 without the empty
    // hand. The second has it but names a class that does not exist.
    CharDataText data = StandardCharData("MH2");
    data.items = "InventoryItems\n{\n lightgun 0 0 0 0 0 0 0 0 0 0 0 0\n}\n";
    SetData("MH2", data);
    EXPECT_NE(FatalSpawnText("MH2").find("'None' inventory item must be first"), std::string::npos);
    data.items = "InventoryItems\n{\n None 0 0 0 0 0 0 0 0 0 0 0 0\n zzz 0 0 0 0 0 0 0 0 0 0 0 0\n}\n";
    SetData("BF1", data);
    EXPECT_NE(FatalSpawnText("BF1").find("Character item class 'zzz' not found"),
              std::string::npos);
    // FindItemIndex on a live inventory is fatal for an unknown name, so text typed by a user
    // needs a softer path, such as the one setitem takes.
    EXPECT_NE(FatalTextOf([&] { Inv().FindItemIndex("zzz"); }).find("Item 'zzz' not found"), std::string::npos);
}

// While item 1 is being put away, each further transition only overwrites mNextItem: 2, then 0,
// then 2 again. The first half second ends the put-away and makes item 2 current; the second ends
// its take-out, and only then is the state ready.
TEST_F(CharCommandTest, TwoTransitionsDuringAPutAwayTakeOutTheLast) {
    Hold(1);
    Inv().TransitionTo(2);
    ASSERT_EQ(Inv().mState.value, kInvPuttingAway);
    Inv().TransitionTo(0);
    Inv().TransitionTo(2);
    EXPECT_EQ(Inv().mNextItem.value, 2);
    Advance(*c, 0.5f);
    EXPECT_EQ(Inv().mCurrentItem.value, 2);
    Advance(*c, 0.5f);
    EXPECT_EQ(Inv().mState.value, kInvReady);
    EXPECT_EQ(Inv().GetItem(2)->IsLinked(), 1);
    EXPECT_EQ(Inv().GetItem(1)->IsLinked(), 0);
}

// From the empty hand there is no put-away phase, so item 1 is current as soon as the take-out
// starts. Interrupting it moves directly to taking out item 2, and item 1 must not end up linked
// on the way.
TEST_F(CharCommandTest, ATransitionDuringATakeOutCancelsItWithoutRelinking) {
    Hold(0);
    Inv().TransitionTo(1);
    ASSERT_EQ(Inv().mState.value, kInvTakingOut);
    ASSERT_EQ(Inv().mCurrentItem.value, 1);
    Inv().TransitionTo(2);
    EXPECT_EQ(Inv().GetItem(1)->IsLinked(), 0);
    EXPECT_EQ(Inv().mCurrentItem.value, 2);
    EXPECT_EQ(Inv().mState.value, kInvTakingOut);
}

// The value runs 1 (lit), 3 (suspended), 1 again. It stays 3 for as long as item 2 is held and
// returns to 1 only when item 1 is back in hand.
TEST_F(CharCommandTest, FlashlightIsSuspendedAcrossASwitch) {
    Hold(1);
    Inv().ToggleFlashlight();
    EXPECT_EQ(Inv().mFlashlight.value, 1);
    Inv().TransitionTo(2);
    EXPECT_EQ(Inv().mFlashlight.value, 3);
    Advance(*c, 1.0f);
    ASSERT_EQ(Inv().mCurrentItem.value, 2);
    EXPECT_EQ(Inv().mFlashlight.value, 3);
    Inv().TransitionTo(1);
    Advance(*c, 1.0f);
    ASSERT_EQ(Inv().mCurrentItem.value, 1);
    EXPECT_EQ(Inv().mFlashlight.value, 1);
    // Toggled while suspended (the lit gun is being put away): off.
    Inv().TransitionTo(2);
    ASSERT_EQ(Inv().mFlashlight.value, 3);
    Inv().ToggleFlashlight();
    EXPECT_EQ(Inv().mFlashlight.value, 2);
}

// With no animation to wait for, the reload finishes inside StartReload: it is counted once and
// the state is ready on return, without any Advance.
TEST_F(CharCommandTest, AReloadWithoutAnimationCompletesInsideReload) {
    Hold(2);
    auto* gun = static_cast<TestGunItem*>(Inv().GetItem(2));
    Inv().StartReload();
    EXPECT_EQ(gun->reloadsDone, 1);
    EXPECT_EQ(Inv().mState.value, kInvReady);
    // Word 13 falls back to word 12: an empty gun still reloads with its animation.
    Hold(1);
    Inv().GetItem(1)->SetCount(0);
    Inv().StartReload();
    EXPECT_EQ(Inv().mState.value, kInvReloading);
}

// The primary item index has to be reset with the drop, or it would go on naming a gun that is no
// longer carried.
TEST_F(CharCommandTest, DroppingThePrimaryGunClearsIt) {
    Hold(1);
    c->mPrimaryItem.value = 1;
    Inv().DropCurrentItem();
    EXPECT_EQ(c->mPrimaryItem.value, 0);
    EXPECT_EQ(Inv().mCurrentItem.value, 0);
    EXPECT_EQ(static_cast<TestGunItem*>(Inv().GetItem(1))->drops, 1);
    EXPECT_EQ(Inv().GetItem(1)->IsDropped(), 1);
    // A dropped item is not taken out again.
    Inv().TransitionTo(1);
    EXPECT_EQ(Inv().mState.value, kInvReady);
}

TEST_F(CharCommandTest, TransitionsRefuseIndicesOutsideTheItems) {
    Hold(1);
    Inv().TransitionTo(200);
    EXPECT_EQ(Inv().mState.value, kInvReady);
    // The index is put straight into the field, as a client's control record can do, so the
    // ItemTrans event must check the range itself.
    c->mNextItem.value = 250;
    c->DispatchCharEvent("ItemTrans");
    EXPECT_EQ(Inv().mCurrentItem.value, 1);
    EXPECT_EQ(Inv().GetGunAt(-3), nullptr);
    EXPECT_EQ(Inv().GetItem(99), nullptr);
}

// ---- items ----

TEST_F(CharCommandTest, AnItemWithoutTakeOutAnimationIsReadyAtOnce) {
    // Item 3 becomes current, linked and ready within the TransitionTo call, so no time is
    // advanced.
    Hold(0);
    Inv().TransitionTo(3);
    EXPECT_EQ(Inv().mCurrentItem.value, 3);
    EXPECT_EQ(Inv().mState.value, kInvReady);
    EXPECT_EQ(Inv().GetItem(3)->IsLinked(), 1);
}

// Neither half of this switch has an animation: item 1 is not linked and item 3 has no take-out.
// Both halves finish in one call, and the upper body stays at -1, playing nothing.
TEST_F(CharCommandTest, AnUnlinkedItemIsPutAwayWithoutAnimation) {
    Hold(1);
    Inv().GetItem(1)->Unlink();
    Inv().TransitionTo(3);
    EXPECT_EQ(Inv().mState.value, kInvReady);
    EXPECT_EQ(Inv().mCurrentItem.value, 3);
    EXPECT_EQ(c->Body().Upper().Current(), -1);
}

TEST_F(CharCommandTest, TargetHeightBands) {
    // Offsets are measured from the eye, not the feet. Up to 24 units either way is band 1; 25
    // below gives 0 and 25 above gives 2. An empty handle also gives the middle band.
    const float view = c->GetViewPoint().y;
    struct Case {
        float dy;
        int band;
    } cases[] = {{-24.0f, 1}, {-25.0f, 0}, {24.0f, 1}, {25.0f, 2}, {0.0f, 1}};
    for (const Case& k : cases) {
        actor* target = SpawnActor({});
        target->mPos.value = {0, view + k.dy, 0};
        EntityHandle h;
        h.SetFromEntity(target);
        EXPECT_EQ(Inv().GetItem(0)->HeightBand(h), k.band) << k.dy;
    }
    EXPECT_EQ(Inv().GetItem(0)->HeightBand(EntityHandle()), 1);
}

TEST_F(CharCommandTest, GenericUseWithoutTargetIsRefused) {
    Hold(0);
    EXPECT_EQ(Inv().GetItem(0)->GenericUse(0, EntityHandle()), 0);
    Inv().GenericUse(0, EntityHandle());
    EXPECT_EQ(Inv().mState.value, kInvReady);
}

// The empty hand is never linked, yet it opens doors; without a row for the height the use is done at once.
TEST_F(CharCommandTest, TheEmptyHandsGenericUseIsDoneAtOnceAndABusyOneIsRefused) {
    actor* target = SpawnActor({});
    EntityHandle h;
    h.SetFromEntity(target);
    struct Case {
        uint8_t state;
        int result;
    } cases[] = {{kInvReady, CharItem::kGenericUseDone}, {kInvReloading, 0}, {kInvUsing, 0}};
    for (const Case& k : cases) {
        Hold(0);
        // Hold links whatever it selects, so the link is undone here to bring the hand back to its
        // usual unlinked state.
        Inv().GetItem(0)->Unlink();
        Inv().mState.value = k.state;
        EXPECT_EQ(Inv().GenericUse(0, h), k.result) << static_cast<int>(k.state);
        EXPECT_EQ(Inv().mState.value, k.state) << "a use done at once leaves the hand as it was";
    }
}

TEST_F(CharCommandTest, TheEmptyHandsUseRunsReadyUsingReady) {
    Hold(0);
    EXPECT_EQ(Command(*c, "useitem"), 1);
    EXPECT_EQ(Command(*c, "useitem 1"), 1);
    EXPECT_EQ(Inv().mState.value, kInvUsing);
    // 0.7 seconds is enough for the use animation to end, which returns the hand to ready without
    // a further command.
    Advance(*c, 0.7f);
    EXPECT_EQ(Inv().mState.value, kInvReady);
}
