#include "EntityTestSupport.h"

#include "game/entity/NetVarTimer.h"
#include "game/entity/WireBytes.h"
#include "platform/headless.h"

namespace {

class EntityRecordTest : public EntityTest {
protected:
    void SetUp() override {
        EntityTest::SetUp();
        SetEntityServerGame(nullptr);
        SetEntityClientGame(&client);
    }
    // A block setting the health: index 0, the value, the end marker.
    std::vector<uint8_t> HealthBlock(uint16_t health) {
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
    record->ClientHandleMessage(kMsgVariableBlock, block.data(), 6);
    EXPECT_EQ(actor->clientStarts, 1);
    EXPECT_EQ(actor->mHealth.value, 60);
    plat::headless::Reset();
}

TEST_F(EntityRecordTest, ClientMessagesOtherThanBlocks) {
    EntityRecord* record = client.CreateFromUpdate(0, 1900, "actor");
    auto* actor = static_cast<TestActor*>(record->entity);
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
        CurrentRecordScope scope(record);
        new Ticking;
    }
    record->ParseSpawnKeys(0, 0, params);
    EXPECT_STREQ(record->name, "gate7");
    record->InitEntity(0, 0, params);
    record->ClientStart();
    ASSERT_EQ(record->perFrame.Count(), 1);
    EXPECT_EQ(record->perFrame.At(0)->GetTypeCode(), kVarTimer);
    record->Release();
}

TEST_F(EntityRecordTest, TheStateHeaderNamesSlotSerialCodeAndClass) {
    EntityRecord* record = client.CreateFromUpdate(9, 2000, "door");
    StateHeader header;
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
    for (const Case& c : {Case{false, 0, 100}, Case{true, 3, 100}, Case{true, 0, 1}}) {
        app.cheats = c.cheats;
        record->HandleClientMessage(kMsgCommandText, text, sizeof text, &link, c.client);
        EXPECT_EQ(actor->mHealth.value, c.health) << c.cheats << " " << c.client;
    }
    // The console path of the network layer follows the same rule.
    app.cheats = false;
    EXPECT_EQ(RunClientEntityCommand(*actor, "set health 50", 0), 0);
    EXPECT_EQ(actor->mHealth.value, 1);
    app.cheats = true;
    EXPECT_EQ(RunClientEntityCommand(*actor, "set health 50", 0), 1);
    EXPECT_EQ(actor->mHealth.value, 50);
}

TEST_F(ClientMessageRulesTest, AClientCannotHandAnEntityADelayedMessageRecord) {
    auto* actor = static_cast<TestActor*>(server.Spawn("actor"));
    TestLink link(true);
    std::vector<uint8_t> bytes(sizeof(EntityMessage), 0xAB);
    EXPECT_EQ(actor->Record()->HandleClientMessage(kMsgEntityMessage, bytes.data(), static_cast<uint32_t>(bytes.size()),
                                                   &link, 0),
              0);
    EXPECT_TRUE(actor->messageSerials.empty());
}
