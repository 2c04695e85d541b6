/*
 * Checks how an entity record drives its entity: variable blocks and messages on the client, spawn
 * keys, the state header, the rules for what a client may send, and the per-frame pass over
 * variables. Where a test builds a record by hand, it makes the record current, creates the entity
 * inside that scope, calls InitEntity, runs frames or checks and finally releases the record. Time
 * comes from the fixture's application object, which the timer test sets directly.
 */
#include "EntityTestSupport.h"

#include "engine/GMemStream.h"
#include "game/entity/NetVarTimer.h"
#include "game/entity/WireBytes.h"
#include "platform/headless.h"

namespace {

class EntityRecordTest : public EntityTest {
protected:
    // The base set-up installs the server and clears the client, so the swap to the client must
    // come after it.
    void SetUp() override {
        EntityTest::SetUp();
        SetEntityServerGame(nullptr);
        SetEntityClientGame(&client);
    }
    // A block setting the health: index 0, the value, the end marker.
    std::vector<uint8_t> HealthBlock(uint16_t health) {
        // Three 16-bit fields make 6 bytes. Index 0 reaches mHealth because it is the first field
        // TestActor adds to its class.
        std::vector<uint8_t> block(6);
        PutU16(block.data(), 0);
        PutU16(block.data() + 2, health);
        PutU16(block.data() + 4, 65535);
        return block;
    }
};

} // namespace

TEST_F(EntityRecordTest, AClientRecordStartsItsEntityOnTheFirstBlockOnly) {
    // The clock reads 0, which must not make the second block look like the first.
    plat::headless::FreezeClock(0);
    EntityRecord* record = client.CreateFromUpdate(4, 1900, "actor");
    auto* actor = static_cast<TestActor*>(record->entity);
    auto block = HealthBlock(70);
    EXPECT_EQ(record->ClientHandleMessage(kMsgVariableBlock, block.data(), 6), 6);
    block = HealthBlock(60);
    // The second block must still be applied, taking the health from 70 to 60, while the start
    // count stays at 1.
    record->ClientHandleMessage(kMsgVariableBlock, block.data(), 6);
    EXPECT_EQ(actor->clientStarts, 1);
    EXPECT_EQ(actor->mHealth.value, 60);
    // The clock belongs to the whole process, so it must not stay frozen for later tests.
    plat::headless::Reset();
}

TEST_F(EntityRecordTest, ClientMessagesOtherThanBlocks) {
    EntityRecord* record = client.CreateFromUpdate(0, 1900, "actor");
    auto* actor = static_cast<TestActor*>(record->entity);
    // The lengths count the closing zero of the text. The ignored code is answered with 0 and
    // never reaches the entity, while 42 is passed on and the entity's own answer of 1 comes back.
    EXPECT_EQ(record->ClientHandleMessage(kMsgClientIgnored, "x", 2), 0);
    EXPECT_EQ(record->ClientHandleMessage(42, "hi", 3), 1);
    EXPECT_EQ(actor->clientMessages, std::vector<std::string>{"42:hi"});
    EXPECT_EQ(actor->clientStarts, 0);
}

TEST_F(EntityRecordTest, SpawnKeysNameTheRecordAndPerFrameVariablesAreCollectedOnce) {
    struct Ticking : GameEntity {
        NetVarTimer mTimer{1, 0};
        NetVarU8 mByte{1, 0};
    };
    KeyValueList pairs;
    pairs.Append("targetname", "gate7");
    EntityParams params(&pairs);
    auto* record = new EntityRecord;
    {
        // Members attach to the record that is current while they are constructed, so the scope
        // must be open before the entity is created.
        CurrentRecordScope scope(record);
        new Ticking;
    }
    record->ParseSpawnKeys(0, 0, params);
    EXPECT_STREQ(record->name, "gate7");
    record->InitEntity(0, 0, params);
    record->ClientStart();
    // Both InitEntity and ClientStart have run by now. A count of 1 means the timer was not
    // collected a second time and the plain byte not at all.
    ASSERT_EQ(record->perFrame.Count(), 1);
    EXPECT_EQ(record->perFrame.At(0)->GetTypeCode(), kVarTimer);
    record->Release();
}

TEST_F(EntityRecordTest, TheStateHeaderNamesSlotSerialCodeAndClass) {
    EntityRecord* record = client.CreateFromUpdate(9, 2000, "door");
    StateHeader header;
    // 65000 is above 32767, so a code kept as a signed 16-bit number would come back negative and
    // fail the comparison.
    record->MakeStateHeader(header, 65000);
    EXPECT_EQ(header.listIndex, 9);
    EXPECT_EQ(header.serial, 2000);
    EXPECT_EQ(header.code, 65000);
    EXPECT_EQ(header.classId, 1001);
}

class ClientMessageRulesTest : public EntityTest {};

TEST_F(ClientMessageRulesTest, AClientsCommandsRunOnlyWithCheatsForTheHostsOwnPlayer) {
    auto* actor = static_cast<TestActor*>(server.Spawn("actor"));
    EntityRecord* record = actor->Record();
    TestLink link(true);
    const char text[] = "set health 1";
    struct Case {
        bool cheats;
        int32_t client;
        uint16_t health;
    };
    app.hostClient = 0;
    // The actor is shared by the cases, so the one that succeeds comes last: without cheats, or
    // from client 3 while the host is 0, the health must stay at its initial 100.
    for (const Case& c : {Case{false, 0, 100}, Case{true, 3, 100}, Case{true, 0, 1}}) {
        app.cheats = c.cheats;
        record->HandleClientMessage(kMsgCommandText, text, sizeof text, &link, c.client);
        EXPECT_EQ(actor->mHealth.value, c.health) << c.cheats << " " << c.client;
    }
    // The console path of the network layer follows the same rule.
    app.cheats = false;
    // The health is 1 from the last case above. A refused command returns 0 and leaves it alone;
    // one that runs returns 1.
    EXPECT_EQ(RunClientEntityCommand(*actor, "set health 50", 0), 0);
    EXPECT_EQ(actor->mHealth.value, 1);
    app.cheats = true;
    EXPECT_EQ(RunClientEntityCommand(*actor, "set health 50", 0), 1);
    EXPECT_EQ(actor->mHealth.value, 50);
}

TEST_F(ClientMessageRulesTest, AClientCannotHandAnEntityADelayedMessageRecord) {
    auto* actor = static_cast<TestActor*>(server.Spawn("actor"));
    TestLink link(true);
    // The buffer has exactly the size of an EntityMessage, so the refusal cannot come from a wrong
    // length. The empty serial list then shows that OnEntityMessage was not called.
    std::vector<uint8_t> bytes(sizeof(EntityMessage), 0xAB);
    EXPECT_EQ(actor->Record()->HandleClientMessage(kMsgEntityMessage, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                   &link, 0),
              0);
    EXPECT_TRUE(actor->messageSerials.empty());
}

namespace {

// A per-frame variable that logs its updates and can wake another as it runs;
// its Update must never be reached while it says it is idle.
class Ticker : public NetVar {
public:
    Ticker(std::string& log, char id) : NetVar(kModeListed, 0), log_(log), id_(id) { SetFrameIdle(kIdleOnBoth); }
    uint32_t GetTypeCode() const override { return kVarInt; }
    bool NeedsUpdate() const override { return true; }
    void Update(float, bool serverSide) override {
        EXPECT_FALSE(IsFrameIdle(serverSide)) << id_ << " ran while idle";
        log_ += id_;
        // Waking happens in the middle of a pass, which is the case the frame test needs: the list
        // of busy variables changes while it is being walked.
        if (wakes) wakes->Busy(true);
    }
    // Sets or clears idleness for server and client together, so both passes see the same busy
    // set.
    void Busy(bool on) { SetFrameIdle(on ? 0 : kIdleOnBoth); }
    Ticker* wakes = nullptr;

private:
    std::string& log_;
    char id_;
};

struct Tickers : GameEntity {
    // The log is declared before the tickers because they hold a reference to it; it is built
    // first and destroyed last.
    std::string log;
    Ticker a{log, 'a'}, b{log, 'b'}, c{log, 'c'}, d{log, 'd'};
    NetVarU8 plain{1, 0};
};

} // namespace

// The frame pass runs, in list order, exactly the variables that are busy when
// it reaches them, as a walk over all of them would: one woken earlier in the
// same pass runs in it, one woken behind its waker runs from the next frame.
TEST_F(EntityRecordTest, TheFramePassRunsTheBusyVariablesAsAFullWalkWould) {
    auto* record = new EntityRecord;
    Tickers* t = nullptr;
    {
        CurrentRecordScope scope(record);
        t = new Tickers;
    }
    KeyValueList pairs;
    record->InitEntity(0, 0, EntityParams(&pairs));
    // The four tickers are collected in the order of their declaration; the plain byte is not.
    ASSERT_EQ(record->perFrame.Count(), 4);
    // The log is emptied first, so the result holds the letters of one pass only.
    auto frame = [&](bool serverSide) {
        t->log.clear();
        if (serverSide)
            record->Update(0.1f);
        else
            record->ClientUpdate(0.1f);
        return t->log;
    };
    EXPECT_EQ(frame(true), "");
    t->a.Busy(true);
    t->c.Busy(true);
    EXPECT_EQ(frame(true), "ac");
    EXPECT_EQ(frame(true), "ac") << "from the kept list";
    t->b.Busy(true);
    EXPECT_EQ(frame(true), "abc") << "woken between frames";
    t->a.Busy(false);
    EXPECT_EQ(frame(true), "bc");
    // b runs before d in the list, so d is woken while the walk is still ahead of it and must run
    // in the same pass.
    t->b.wakes = &t->d;
    EXPECT_EQ(frame(true), "bcd") << "woken ahead of the walk";
    t->b.wakes = nullptr;
    // The walk has already gone past a when d wakes it. This frame therefore still gives "bcd",
    // and a joins in the next one with "abcd".
    t->d.wakes = &t->a;
    EXPECT_EQ(frame(true), "bcd") << "woken behind the walk";
    t->d.wakes = nullptr;
    EXPECT_EQ(frame(true), "abcd");
    EXPECT_EQ(frame(false), "abcd") << "the client's pass";
    t->c.Busy(false);
    // A sleeping c must not wake anything: with c and d idle the pass gives "ab". Once c is busy
    // again it wakes d, and all four run.
    t->c.wakes = &t->d;
    t->d.Busy(false);
    EXPECT_EQ(frame(false), "ab");
    t->c.Busy(true);
    EXPECT_EQ(frame(true), "abcd");
    EXPECT_EQ(frame(true), "abcd");
    record->Release();
}

// A timer is idle for the frame pass exactly while it is not running.
TEST_F(EntityRecordTest, ATimerIsFrameIdleExactlyWhileItIsNotRunning) {
    auto* record = new EntityRecord;
    struct Timed : GameEntity {
        NetVarTimer mTimer{1, 0};
    };
    Timed* t = nullptr;
    {
        CurrentRecordScope scope(record);
        t = new Timed;
    }
    KeyValueList pairs;
    record->InitEntity(0, 0, EntityParams(&pairs));
    NetVarTimer& timer = t->mTimer;
    // Idleness is kept as a flag apart from the running state, so after each step that starts,
    // ends or loads the timer the two are compared for both sides.
    auto check = [&](const char* step) {
        EXPECT_EQ(timer.IsFrameIdle(true), !timer.IsRunning()) << step;
        EXPECT_EQ(timer.IsFrameIdle(false), !timer.IsRunning()) << step;
    };
    check("new");
    // Started at 2 for 1 second, the timer is due at 3. The passes look at this game time, not at
    // the 0.1 handed to Update.
    app.gameTime = 2.0f;
    timer.Start(1.0f, t, 77, "");
    check("started");
    record->Update(0.1f);
    EXPECT_TRUE(timer.IsRunning()) << "not due";
    app.gameTime = 3.0f;
    record->Update(0.1f);
    check("fired");
    EXPECT_FALSE(timer.IsRunning()) << "the pass reached it when due";
    // Starting at -1 for 1 second puts the expiry at exactly 0, a value easily mistaken for "not
    // running". The idle flag must agree with IsRunning here too.
    app.gameTime = -1.0f;
    timer.Start(1.0f, t, 77, "");
    check("expiring at zero");
    timer.Start(5.0f, t, 77, "");
    GMemStream saved;
    saved.OpenOnBuffer(nullptr, 64, true, GStream::kReadWrite);
    ASSERT_TRUE(timer.Save(saved));
    timer.Stop();
    check("stopped");
    // Reading must start where the save began. The timer was running when saved and is stopped
    // now, so Load has to clear the idle flag as well as restore the time.
    saved.Seek(0);
    timer.Load(saved);
    check("loaded running");
    EXPECT_TRUE(timer.IsRunning());
    record->Release();
}
