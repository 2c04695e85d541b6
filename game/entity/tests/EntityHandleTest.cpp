/*
 * Tests handles, which name an entity by slot and magic instead of by pointer, and the delayed
 * messages and timers that rely on them. A handle resolves only while both numbers still match the
 * entity in the slot, so one kept past an entity's removal gives null. Messages wait in a queue of
 * reusable records until DeliverDue finds them due, and timers fire from their own Update. Both
 * read the clock from app.gameTime, so the tests must set it before they deliver or update.
 */
#include "EntityTestSupport.h"

#include "game/entity/EntityHandle.h"
#include "game/entity/EntityMessage.h"
#include "game/entity/NetVarTimer.h"

namespace {

class EntityHandleTest : public EntityTest {
protected:
    // Entities in slots 0 to n-1.
    std::vector<GameEntity*> Fill(int n) {
        std::vector<GameEntity*> made;
        for (int i = 0; i < n; ++i)
            made.push_back(server.Spawn("actor", {{"TargetName", "e" + std::to_string(i)}}));
        return made;
    }
};

} // namespace

TEST_F(EntityHandleTest, AHandleResolvesOnlyToItsSlotAndMagic) {
    auto made = Fill(6);
    EntityHandle handle;
    handle.SetFromEntity(made[5]);
    EXPECT_EQ(handle.slot, 5);
    EXPECT_EQ(handle.GetServerEntity(), made[5]);

    struct Case {
        int16_t slot;
        uint16_t magic;
    };
    // The cases are a zero magic, the right slot with the next serial, a negative slot, the first
    // slot past the six in use, and a slot far outside the list.
    for (const Case& c : {Case{5, 0}, Case{5, static_cast<uint16_t>(made[5]->GetSerial() + 1)}, Case{-1, 1825},
                          Case{6, 1831}, Case{32767, 1830}}) {
        handle.Set(c.slot, c.magic);
        EXPECT_EQ(handle.GetServerEntity(), nullptr) << c.slot << ":" << c.magic;
    }
    handle.SetFromEntity(nullptr);
    EXPECT_EQ(handle.magic, 0);
    EXPECT_EQ(handle.GetClientEntity(), nullptr) << "no client game";
}

TEST_F(EntityHandleTest, AHandleGoesStaleWhenItsSlotIsReused) {
    auto made = Fill(6);
    EntityHandle handle;
    handle.SetFromEntity(made[5]);
    made[5]->Remove();
    // The slot is given back at the end of the tick; the spawn below then takes slot 5 again, but
    // with a new magic, which makes the old handle stale.
    server.EndTick();
    GameEntity* successor = server.Spawn("actor");
    ASSERT_EQ(successor->Record()->listIndex, 5);
    EXPECT_EQ(handle.GetServerEntity(), nullptr);
}

TEST_F(EntityHandleTest, ACursorVisitsEveryUsedSlotOnce) {
    auto made = Fill(5);
    made[1]->Remove();
    made[3]->Remove();
    server.EndTick();
    // The handle itself is the cursor. A fresh one starts at the first slot, skips the two freed
    // ones, and keeps answering null after the end instead of starting over.
    EntityHandle cursor;
    std::vector<GameEntity*> seen;
    while (GameEntity* e = cursor.NextServerEntity())
        seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<GameEntity*>{made[0], made[2], made[4]}));
    EXPECT_EQ(cursor.NextServerEntity(), nullptr);
    cursor.slot = -3;
    EXPECT_EQ(cursor.NextServerEntity(), nullptr);
}

TEST_F(EntityHandleTest, WireAndTextForms) {
    EntityHandle handle;
    handle.Set(12, 1830);
    uint8_t buffer[8];
    // Six bytes are two of header and four of payload. The payload is low byte first: 12 is 0C 00,
    // and 1830 is 0x0726, stored as 26 07.
    ASSERT_EQ(handle.Pack(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::vector<uint8_t>(buffer + 2, buffer + 6), (std::vector<uint8_t>{12, 0, 0x26, 0x07}));
    // The first call reports the change and remembers the value, so the second finds nothing new.
    EXPECT_TRUE(handle.TestAndCommit());
    EXPECT_FALSE(handle.TestAndCommit());
    EXPECT_STREQ(handle.ToShortText(), "12:1830");
    char text[64];
    handle.ToText(text, sizeof text);
    EXPECT_STREQ(text, "index=12, magic=1830");
    EXPECT_EQ(handle.FromText("1:2"), 0);

    EntityHandle parsed;
    struct Case {
        const char* text;
        int16_t slot;
        uint16_t magic;
    };
    // Both numbers are cut to 16 bits: 65537 - 65536 = 1 and 70000 - 65536 = 4464. Text without a
    // colon or without digits gives 0:0.
    for (const Case& c : {Case{"12:1830", 12, 1830}, Case{"  3:4", 3, 4}, Case{"12", 0, 0}, Case{"", 0, 0},
                          Case{"65537:70000", 1, 4464}, Case{"a:b", 0, 0}}) {
        // Starting from 9:9 shows that a failed parse clears the handle and does not keep the old
        // value.
        parsed.Set(9, 9);
        parsed.ParseShortText(c.text);
        EXPECT_EQ(parsed.slot, c.slot) << c.text;
        EXPECT_EQ(parsed.magic, c.magic) << c.text;
    }
    // Starts behind the two header bytes. Three bytes are too few for slot and magic and give 0;
    // with four, the count used comes back.
    EXPECT_EQ(parsed.Unpack(buffer + 2, 3), 0u);
    EXPECT_EQ(parsed.Unpack(buffer + 2, 4), 4u);
    EXPECT_EQ(parsed.lastMagic, 1830);
}

TEST_F(EntityHandleTest, SendMessageReachesTheResolvedEntityOnItsSide) {
    std::vector<std::string> debug;
    // The lambda below captures nothing, so it reaches the local vector through a static pointer.
    static std::vector<std::string>* sink;
    sink = &debug;
    SetEntityDebugSink([](const char* line) { sink->emplace_back(line); });
    auto made = Fill(1);
    EntityHandle handle;
    handle.SetFromEntity(made[0]);
    const char text[] = "set health 3";
    // The size includes the terminating zero of the command text.
    handle.SendMessage(true, kMsgCommandText, text, sizeof text);
    EXPECT_EQ(static_cast<TestActor*>(made[0])->mHealth.value, 3);
    // The slot is in use but the magic is wrong, so the message is reported and not delivered.
    handle.Set(0, 1);
    handle.SendMessage(true, 77, nullptr, 0);
    EXPECT_EQ(debug, std::vector<std::string>{"Attempt to send message to unknown entity, msg=77, index=0, magic=1"});
    SetEntityDebugSink(nullptr);
}

class DelayedMessageTest : public EntityHandleTest {
protected:
    // Posts a fresh message to the target; answers its serial.
    uint32_t Post(GameEntity* target, uint32_t code, float delay) {
        EntityMessage m;
        EntityMessage::Create(m, target, nullptr);
        server.queue.Post(m, code, delay);
        return m.serial;
    }
};

TEST_F(DelayedMessageTest, MessagesDueInOneFrameArriveInOrderAndFreedSlotsAreReused) {
    auto* target = static_cast<TestActor*>(Fill(1)[0]);
    const uint32_t first = Post(target, 1, 0.5f);
    const uint32_t second = Post(target, 2, 0.5f);
    Post(target, 3, 2.0f);
    EXPECT_EQ(server.queue.HighestPending(), 2);
    app.gameTime = 0.5f;
    server.queue.DeliverDue();
    EXPECT_EQ(target->messageSerials, (std::vector<uint32_t>{first, second}));
    // Records 0 and 1 are free again, but the message due at 2.0 still sits in record 2 and holds
    // the mark there.
    EXPECT_EQ(server.queue.HighestPending(), 2);
    Post(target, 4, 0.0f);
    EXPECT_EQ(server.queue.RecordAt(0)->code, 4u) << "the lowest free record is reused";
    app.gameTime = 2.0f;
    server.queue.DeliverDue();
    EXPECT_EQ(target->messageSerials.size(), 4u);
    EXPECT_EQ(server.queue.HighestPending(), -1);
}

TEST_F(DelayedMessageTest, AMessageWithoutATargetOrWhoseTargetHasGoneIsDropped) {
    auto made = Fill(1);
    // Without a target the message never enters the queue. The next one does, and its record is
    // freed at delivery, when the target no longer resolves.
    Post(nullptr, 1, 0.0f);
    EXPECT_EQ(server.queue.HighestPending(), -1);
    Post(made[0], 1, 0.0f);
    made[0]->Remove();
    server.EndTick();
    server.queue.DeliverDue();
    EXPECT_EQ(server.queue.HighestPending(), -1);
    EXPECT_EQ(server.queue.RecordAt(0)->due, kFreeMessage);
}

TEST_F(DelayedMessageTest, AFullQueueAppendsARecord) {
    auto* target = Fill(1)[0];
    EXPECT_EQ(server.queue.RecordCount(), 10);
    for (int i = 0; i < 11; ++i)
        Post(target, 1, 5.0f);
    // The eleventh message finds the ten records taken, so the queue grows by one and the highest
    // index becomes 10.
    EXPECT_EQ(server.queue.RecordCount(), 11);
    EXPECT_EQ(server.queue.HighestPending(), 10);
}

// Posts one more message, due at once, when it receives its first.
class Relay : public TestActor {
public:
    void OnEntityMessage(const EntityMessage& message) override {
        TestActor::OnEntityMessage(message);
        // The base call has already logged this message, so a size of 1 means the first one.
        // Without the check each delivery would post another.
        if (messageSerials.size() == 1) PostEntityMessage(message, 9, 0.0f);
    }
};

TEST_F(DelayedMessageTest, AMessagePostedDuringDeliveryIntoAPassedSlotIsStillDelivered) {
    auto* plain = Fill(1)[0];
    EntityRecord* record = NewServerRecord();
    {
        CurrentRecordScope scope(record);
        new Relay;
    }
    auto* relay = static_cast<Relay*>(record->entity);
    Post(plain, 1, 0.0f); // slot 0, freed first
    Post(relay, 1, 0.0f); // slot 1 posts into slot 0
    // The pass frees slot 0, then slot 1 posts into it. Slot 0 is already behind the pass, so the
    // new message stays pending and has to wait for the next call.
    server.queue.DeliverDue();
    EXPECT_EQ(server.queue.HighestPending(), 0);
    server.queue.DeliverDue();
    EXPECT_EQ(relay->messageSerials.size(), 2u);
}

class TimerTest : public EntityHandleTest {};

TEST_F(TimerTest, ATimerStartedWithNoDelayFiresAtItsNextUpdate) {
    auto* target = static_cast<TestActor*>(Fill(1)[0]);
    NetVarTimer timer;
    app.gameTime = 3.0f;
    // Even with no delay Start does not send; the command goes out in Update.
    timer.Start(0.0f, target, kMsgCommandText, "set health 7");
    EXPECT_TRUE(timer.IsRunning());
    timer.Update(0.1f, true);
    EXPECT_EQ(target->mHealth.value, 7);
    EXPECT_FALSE(timer.IsRunning());
    char text[32];
    timer.ToText(text, sizeof text);
    EXPECT_STREQ(text, "idle");
    // A changed value would reveal a second firing, which would set it back to 7.
    target->mHealth.value = 1;
    timer.Update(0.1f, true);
    EXPECT_EQ(target->mHealth.value, 1) << "it fires once";
}

TEST_F(TimerTest, ATimerWaitsForItsExpiryAndCanBeStopped) {
    auto* target = static_cast<TestActor*>(Fill(1)[0]);
    NetVarTimer timer;
    app.gameTime = 1.0f;
    // Started at 1.0 with a delay of 2.0, it is due at 3.0, so the update at 2.9 must leave the
    // health alone.
    timer.Start(2.0f, target, kMsgCommandText, "set health 5");
    app.gameTime = 2.9f;
    timer.Update(0.1f, true);
    EXPECT_EQ(target->mHealth.value, 100);
    char text[64];
    timer.ToText(text, sizeof text);
    EXPECT_STREQ(text, "expires in 3.000000 sec");
    timer.Stop();
    app.gameTime = 9.0f;
    timer.Update(0.1f, true);
    EXPECT_EQ(target->mHealth.value, 100);
    // Stopping cancels the firing but keeps the parameter.
    EXPECT_STREQ(timer.parameter.Text(), "set health 5");
}

TEST_F(TimerTest, AClientTimerFiresIntoTheClientCopy) {
    SetEntityClientGame(&client);
    EntityRecord* copy = client.CreateFromUpdate(0, 1900, "actor");
    NetVarTimer timer;
    app.gameTime = 1.0f;
    timer.Start(0.0f, copy->entity, 500, "");
    // Passing false resolves the target in the client game, so the client's copy in slot 0 gets
    // the message; code 500 with an empty parameter is logged as "500:".
    timer.Update(0.0f, false);
    EXPECT_EQ(static_cast<TestActor*>(copy->entity)->clientMessages, std::vector<std::string>{"500:"});
}
