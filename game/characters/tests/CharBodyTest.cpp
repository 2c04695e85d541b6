// The region machines, region play, animation events and the state machine.
#include <algorithm>
#include <string>
#include <vector>

#include "CharTestSupport.h"
#include "game/data/AnimDataTable.h"
#include "game/entity/GameError.h"

namespace {

std::vector<std::string>& DebugLines() {
    static std::vector<std::string> lines;
    return lines;
}

void CaptureDebug(const char* line) {
    DebugLines().emplace_back(line);
}

class CharBodyTest : public CharTest {
protected:
    void SetUp() override {
        CharTest::SetUp();
        c = SpawnChar("VSK");
        DebugLines().clear();
        SetEntityDebugSink(&CaptureDebug);
    }
    void TearDown() override {
        SetEntityDebugSink(nullptr);
        CharTest::TearDown();
    }
    int32_t Row(const char* name) const { return c->Body().FindAnim(name); }
    const AnimData& Anim(const char* name) const { return *c->Body().GetAnim(Row(name)); }
    int Play(const char* name, const EntityMessage* notify = nullptr, float minimum = 0.0f) {
        return c->Body().PlayEntry(Anim(name), Row(name), notify, minimum);
    }
    // Every item carried, the gun in item 1 in hand, and a switch to the bare item 3 begun.
    CharInventory& StartSwitchToBare() {
        CharInventory& inv = c->Inventory();
        for (int32_t i = 1; i < inv.Count(); ++i)
            inv.GetItem(i)->SetCount(1);
        inv.SetCurrentItem(1);
        inv.GetItem(1)->Link();
        inv.TransitionTo(3);
        return inv;
    }
    int CountLines(const std::string& text) const {
        return static_cast<int>(std::count(DebugLines().begin(), DebugLines().end(), text));
    }
    Char* c = nullptr;
};

} // namespace

TEST_F(CharBodyTest, StartingOnABusyMachineCancelsTheOldRowFirst) {
    EntityMessage first;
    ReplyTo(first, *Receiver());
    c->Inventory().mState.value = kInvTakingOut;
    ASSERT_EQ(Play("takeout", &first), 1);
    EXPECT_EQ(c->Body().Upper().Current(), Row("takeout"));
    ASSERT_EQ(Play("upper70"), 1);
    // The cancel event reached the inventory, and the record got -2.
    EXPECT_EQ(c->Inventory().mState.value, kInvReady);
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{-2});
    EXPECT_EQ(c->Body().Upper().Current(), Row("upper70"));
    EXPECT_TRUE(c->Body().Upper().mTimers[kAnimTimers - 1].IsRunning());
    EXPECT_FALSE(c->Body().Upper().mTimers[0].IsRunning());
}

TEST_F(CharBodyTest, CompletionIsTheLongestOfLengthAndBlendMinimumAndEvents) {
    ASSERT_EQ(Play("upper10"), 1);
    // Nothing played before: no blend, no length, no events.
    EXPECT_FLOAT_EQ(c->Body().Upper().CompletionTime(), 0.0f);
    ASSERT_EQ(Play("upper70"), 1);
    EXPECT_FLOAT_EQ(c->Body().Upper().CompletionTime(), 0.2f);
    c->Body().CancelUpper(0);
    ASSERT_EQ(Play("use"), 1);
    EXPECT_FLOAT_EQ(c->Body().Upper().CompletionTime(), 0.3f);
    c->Body().CancelUpper(0);
    ASSERT_EQ(Play("upper70", nullptr, 2.0f), 1);
    EXPECT_FLOAT_EQ(c->Body().Upper().CompletionTime(), 2.0f);
}

TEST_F(CharBodyTest, TheCompletionTimerFinishesTheRowAndAnswersDone) {
    EntityMessage notify;
    ReplyTo(notify, *Receiver());
    ASSERT_EQ(c->Body().PlayByName("upper70", &notify, 0.5f), 1);
    Advance(*c, 0.6f);
    EXPECT_EQ(c->Body().Upper().Current(), -1);
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{0});
}

TEST_F(CharBodyTest, ClientsPlayARowOnceLoopARowAndSkipAHighRowTheyPlayed) {
    CharAnimMachine& legs = c->Body().Legs();
    struct Case {
        const char* row;
        bool replayedBefore;
        int32_t currentAfter; // -2: the row itself
    } cases[] = {
        {"legs50", false, -1}, // played once: current cleared
        {"stand", false, -2},  // loops: stays current
        {"legs50", true, -2},  // above priority 3 and already played: left alone
        {"pose0", true, -1},   // priority 0: replayed
    };
    for (const Case& k : cases) {
        legs.mCurrent.value = static_cast<uint8_t>(Row(k.row));
        legs.mLastPlayed.value = static_cast<uint8_t>(k.replayedBefore ? Row(k.row) : 0xFF);
        legs.mPending.value = 0xFF;
        legs.ClientUpdate(0.016f);
        EXPECT_EQ(legs.Current(), k.currentAfter == -2 ? Row(k.row) : k.currentAfter) << k.row;
        EXPECT_EQ(legs.LastPlayed(), Row(k.row)) << k.row;
    }
    // A pending row is taken up once current is free.
    legs.mCurrent.value = 0xFF;
    legs.mPending.value = static_cast<uint8_t>(Row("legs40"));
    legs.mLastPlayed.value = 0xFF;
    legs.ClientUpdate(0.016f);
    EXPECT_EQ(legs.LastPlayed(), Row("legs40"));
    EXPECT_EQ(legs.Pending(), -1);
}

TEST_F(CharBodyTest, RegionPlayPriorities) {
    EntityMessage refused;
    ReplyTo(refused, *Receiver());
    ASSERT_EQ(Play("legs50"), 1);
    EXPECT_EQ(Play("legs40", &refused), 0);
    EXPECT_EQ(AnswersTo(*Receiver()), std::vector<int32_t>{-3});
    EXPECT_EQ(Play("legs50b"), 1);
    // The same non-looping row again is refused; one of priority 0 restarts.
    EXPECT_EQ(Play("legs50b"), 0);
    c->Body().CancelLower(0);
    ASSERT_EQ(Play("pose0"), 1);
    EXPECT_EQ(Play("pose0"), 1);
    ASSERT_EQ(Play("full60"), 1);
    EXPECT_EQ(Play("upper10"), 0);
    EXPECT_EQ(Play("upper70"), 1);
    EXPECT_EQ(c->Body().Legs().Current(), -1);
    EXPECT_EQ(c->Body().Upper().Current(), Row("upper70"));
}

TEST_F(CharBodyTest, LowerRowsPlayFullBodyWhileTheItemHasNoAimAnimation) {
    ASSERT_EQ(Play("upper10"), 1);
    ASSERT_EQ(Play("legs40"), 1);
    EXPECT_EQ(c->Body().Legs().Region(), kAnimFull);
    EXPECT_EQ(c->Body().Upper().Current(), -1);
    c->Inventory().GetItem(1)->SetCount(1);
    c->Inventory().SetCurrentItem(1);
    c->Body().CancelLower(0);
    ASSERT_EQ(Play("upper10"), 1);
    ASSERT_EQ(Play("legs50"), 1);
    EXPECT_EQ(c->Body().Legs().Region(), kAnimLower);
    EXPECT_EQ(c->Body().Upper().Current(), Row("upper10"));
}

// A switch from a gun to an item without an aim row ("bare"): a walk started while the gun is
// put away keeps to the legs and the put-away runs to its end; once the item is in hand, walks
// move the whole body again.
TEST_F(CharBodyTest, AWalkDoesNotCutShortThePutAwayOfASwitchToAnItemWithoutAnAimRow) {
    CharInventory& inv = StartSwitchToBare();
    ASSERT_EQ(inv.mState.value, kInvPuttingAway);
    ASSERT_EQ(c->Body().Upper().Current(), Row("putaway"));
    ASSERT_EQ(Play("VSK_Move"), 1);
    EXPECT_EQ(c->Body().Legs().Region(), kAnimLower);
    EXPECT_EQ(c->Body().Upper().Current(), Row("putaway"));
    EXPECT_EQ(inv.mState.value, kInvPuttingAway) << "the put-away is not cancelled";
    Advance(*c, 1.0f);
    EXPECT_EQ(inv.mCurrentItem.value, 3);
    EXPECT_EQ(inv.mState.value, kInvReady);
    c->Body().CancelLower(0);
    ASSERT_EQ(Play("legs40"), 1);
    EXPECT_EQ(c->Body().Legs().Region(), kAnimFull);
}

// A whole-body row started while a gun is put away: the base pose, which a networked game asks
// for every update, keeps to the legs and the switch runs to its end; a row that outranks the
// put-away still takes the whole body and cancels it.
TEST_F(CharBodyTest, AWholeBodyRowCutsShortAPutAwayOnlyWhenItOutranksIt) {
    struct Case {
        const char* row;
        int32_t region;
        bool switched;
    };
    for (const Case& k : {Case{"stand", kAnimLower, true}, Case{"full60", kAnimFull, false}}) {
        SCOPED_TRACE(k.row);
        c = SpawnChar("VSK");
        CharInventory& inv = StartSwitchToBare();
        ASSERT_EQ(c->Body().Upper().Current(), Row("putaway"));
        ASSERT_EQ(Play(k.row), 1);
        EXPECT_EQ(c->Body().Legs().Region(), k.region);
        EXPECT_EQ(c->Body().Upper().Current(), k.switched ? Row("putaway") : -1);
        Advance(*c, 1.0f);
        EXPECT_EQ(inv.mCurrentItem.value, k.switched ? 3 : 1);
        EXPECT_EQ(inv.mState.value, kInvReady);
    }
}

TEST_F(CharBodyTest, PlayMoveAndUnknownNames) {
    const int16_t move[3] = {0, 0, 40};
    c->Body().PlayMove(Anim("upper70"), Row("upper70"), move);
    EXPECT_EQ(c->Body().Upper().Current(), -1);
    c->Body().PlayMove(Anim("full60"), Row("full60"), move);
    EXPECT_EQ(c->Body().Legs().Current(), Row("full60"));
    EXPECT_EQ(c->Body().Legs().move[2], 40);
    c->Body().CancelLower(0);
    EXPECT_EQ(c->Body().PlayByName("no_such_row", nullptr, 0.0f), 1);
    EXPECT_EQ(c->Body().Legs().Current(), 0);
}

TEST_F(CharBodyTest, AnimationEventsIgnoreCase) {
    c->Body().OnAnimEvent("SOUND= door_knock");
    EXPECT_STREQ(c->Body().lastSound.Text(), "door_knock");
    c->Body().OnAnimEvent("itemsound=draw");
    EXPECT_STREQ(c->Body().lastSound.Text(), "draw_None");
    c->Body().OnAnimEvent("lplant");
    c->Body().OnAnimEvent("RPLANT");
    c->Body().OnAnimEvent("rlift");
    EXPECT_EQ(c->Body().Legs().mPlanted[0].value, 1);
    EXPECT_EQ(c->Body().Legs().mPlanted[1].value, 0);
    c->Body().OnAnimEvent("step_l");
    EXPECT_EQ(CountLines("Unknown animation event received: 'step_l'"), 1);
}

TEST_F(CharBodyTest, ADataRowBeatsTheDefaultRow) {
    EXPECT_EQ(c->DispatchCharEvent("flashlight"), 1);
    EXPECT_EQ(c->Body().Legs().Current(), Row("pose0"));
}

TEST_F(CharBodyTest, DoNothingRefusesAndKeepsTheState) {
    EntityStateMachine& m = *c->StateMachine();
    const int32_t standing = m.Current();
    EXPECT_EQ(c->DispatchCharEvent("debugoff"), 0);
    EXPECT_EQ(m.Current(), standing);
    EXPECT_EQ(c->mState.value, kCharStanding);
}

TEST_F(CharBodyTest, DefaultRowsSetThePreviousState) {
    EntityStateMachine& m = *c->StateMachine();
    ASSERT_EQ(c->RunCommandText("setstate crouching", nullptr), 1);
    const int32_t crouching = m.Current();
    EXPECT_NE(m.Previous(), crouching);
    EXPECT_EQ(c->DispatchCharEvent("ItemLink"), 1);
    EXPECT_EQ(m.Previous(), crouching);
    EXPECT_EQ(m.Current(), crouching);
    // A data row without a change leaves the previous state alone.
    ASSERT_EQ(c->RunCommandText("setstate standing", nullptr), 1);
    EXPECT_EQ(m.Previous(), crouching);
    EXPECT_EQ(c->DispatchCharEvent("flashlight"), 1);
    EXPECT_EQ(m.Previous(), crouching);
}

TEST_F(CharBodyTest, MessagesDebugAndUnknownEvents) {
    EXPECT_EQ(c->HandleMessage(60000, nullptr, 0), 0);
    Char* other = SpawnChar("VSK");
    EXPECT_EQ(c->DispatchCharEvent("debugon"), 1);
    EXPECT_TRUE(c->StateMachine()->IsLogging());
    EXPECT_FALSE(other->StateMachine()->IsLogging());
    EXPECT_EQ(c->DispatchCharEvent("no_such_event"), 0);
    EXPECT_EQ(CountLines("'no_such_event' is not a valid event"), 1);
    // Timers reach the machine by message.
    const int32_t flashlight = c->StateMachine()->FindEvent("flashlight", false);
    EXPECT_EQ(c->HandleMessage(static_cast<uint32_t>(flashlight), "", 1), 1);
    EXPECT_EQ(CountLines("state=standing, event=flashlight, calling handler=Play"), 1);
}

TEST_F(CharBodyTest, WithoutAMoveRowMovementBitsAreIgnored) {
    CharDataText data = StandardCharData("MH1");
    data.states = "StateTable\n{\n standing stand Play(pose0)\n}\n";
    SetData("MH1", data);
    Char* still = SpawnChar("MH1");
    ASSERT_EQ(still->RunCommandText("setactions 5", nullptr), 1);
    EXPECT_EQ(still->mSentActions.value, 5);
    EXPECT_EQ(still->mActions.value, 0);
    EXPECT_EQ(still->Body().Legs().Current(), -1);
}

// Rows found by name are kept for the next asks; every answer stays the table's own.
TEST_F(CharBodyTest, FindAnimAnswersAsTheTableDoesHoweverTheNamesAlternate) {
    const AnimDataTable* table = c->Body().Anims();
    ASSERT_NE(table, nullptr);
    const char* const names[] = {"pose0", "takeout", "no_such_row", "POSE0", "legs40", "",
                                 "a_name_longer_than_the_kept_names_hold_0", "pose0", "upper70"};
    for (int round = 0; round < 3; ++round)
        for (const char* name : names)
            EXPECT_EQ(c->Body().FindAnim(name), table->FindKey(name)) << name << " round " << round;
    EXPECT_EQ(c->Body().FindAnim(nullptr), -1);
    EXPECT_GE(c->Body().FindAnim("pose0"), 0);
}

// The action bits' events are found once, when the table is bound: each bit
// still sends its own event in the action table's order, and an event the
// table lacks is named every time it would be sent.
TEST_F(CharBodyTest, ActionBitsSendTheirEventsInOrderAndNameMissingOnesEachTime) {
    CharDataText data = StandardCharData("MH1");
    data.states = "StateTable\n{\n standing stand Play(pose0)\n standing crouch Play(pose0)\n}\n";
    SetData("MH1", data);
    Char* m = SpawnChar("MH1");
    m->DispatchCharEvent("debugon");
    const struct Case {
        const char* actions;
        std::vector<std::string> lines;
    } cases[] = {
        {"setactions 12288",
         {"state=standing, event=stand, calling handler=Play", "state=standing, event=crouch, calling handler=Play",
          "'stop' is not a valid event", "state=standing: unrecognized msg (-1)"}},
        {"setactions 8193",
         {"state=standing, event=crouch, calling handler=Play", "'move' is not a valid event",
          "state=standing: unrecognized msg (-1)", "'stop' is not a valid event",
          "state=standing: unrecognized msg (-1)"}},
        {"setactions 0", {"'stop' is not a valid event", "state=standing: unrecognized msg (-1)"}},
    };
    for (const Case& k : cases) {
        DebugLines().clear();
        ASSERT_EQ(m->RunCommandText(k.actions, nullptr), 1);
        std::vector<std::string> events;
        for (const std::string& line : DebugLines())
            if (line.find("event") != std::string::npos || line.find("msg") != std::string::npos)
                events.push_back(line);
        EXPECT_EQ(events, k.lines) << k.actions;
        EXPECT_EQ(m->mActions.value, 0) << k.actions;
    }
}

// A walker runs a few events over and over; each still finds its own row, in
// the state it is in then, however many pairs came between.
TEST_F(CharBodyTest, EachEventRunsTheRowOfTheStateItFinds) {
    ASSERT_EQ(c->DispatchCharEvent("debugon"), 1);
    const struct {
        const char* state; // set first, when given
        const char* event;
        const char* line;
    } kCases[] = {
        {nullptr, "flashlight", "state=standing, event=flashlight, calling handler=Play"},
        {nullptr, "aim", "state=standing, event=aim, calling default handler=aim"},
        {nullptr, "stand", "state=standing, event=stand, calling handler=Play"},
        {nullptr, "ItemLink", "state=standing, event=ItemLink, calling default handler=ItemLink"},
        {nullptr, "move", "state=standing, event=move, calling handler=Play"},
        {nullptr, "aim", "state=standing, event=aim, calling default handler=aim"},
        {nullptr, "flashlight", "state=standing, event=flashlight, calling handler=Play"},
        {"crouching", "flashlight", "state=crouching, event=flashlight, calling default handler=flashlight"},
        // The row stands the body up; without the clip the handler takes it back.
        {nullptr, "stand", "state=crouching, event=stand, calling handler=CrouchToStand"},
        {nullptr, "flashlight", "state=crouching, event=flashlight, calling default handler=flashlight"},
        {"standing", "flashlight", "state=standing, event=flashlight, calling handler=Play"},
        {nullptr, "stand", "state=standing, event=stand, calling handler=Play"},
    };
    for (const auto& k : kCases) {
        if (k.state) {
            ASSERT_EQ(c->RunCommandText((std::string("setstate ") + k.state).c_str(), nullptr), 1);
        }
        DebugLines().clear();
        c->DispatchCharEvent(k.event);
        ASSERT_FALSE(DebugLines().empty()) << k.event;
        EXPECT_EQ(DebugLines().front(), k.line) << k.event;
    }
}
