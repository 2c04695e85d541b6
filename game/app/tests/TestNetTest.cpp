/*
 * Runs the TestNet entity on a small server and on the client, joined by two in-memory transports,
 * and checks that both copies agree or notice when they do not. In a frame the server steps its
 * entities and sends their packed changes as one datagram; the client then updates and sends its
 * own variables back, which wait in the server's inbox until the next frame. The failure tests
 * spoil a value on one side between those steps and look for the console text. The value check and
 * the order of the variable list are tested directly, without exchanges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "ClientTestSupport.h"
#include "engine/GKeyValue.h"
#include "game/app/TestNet.h"
#include "game/data/PluginRegistry.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/EntityUpdateReader.h"
#include "game/entity/LoopbackTransport.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/PendingUpdates.h"
#include "game/entity/UpdateStream.h"

using namespace clienttest;

namespace {

// Used for the connection, for packing the changes and for the character added in SetUp, so all
// three refer to the same client.
constexpr int kClientId = 3;

// The server's side of the link, as far as TestNet needs it: its entities,
// the packing of their changes for the one client, and the client's updates.
class FakeServer : public EntityServerGame, public MessageTarget {
public:
    EntityList& MainList() override { return main; }
    EntityList& ActorList() override { return actors; }
    // Queues a record once however often it reports a change, so Tick packs it a single time per
    // frame.
    void QueueChangedEntity(EntityRecord& record) override {
        if (std::find(changed.begin(), changed.end(), &record) == changed.end()) changed.push_back(&record);
    }
    void DeleteEntity(EntityRecord&) override {}
    EntityRecord* SpawnEntity(int32_t, int32_t, const EntityParams&) override { return nullptr; }
    void PostDelayedMessage(const EntityMessage&, uint32_t, float) override {}
    GameEntity* FindCellEntity(int32_t) override { return nullptr; }
    GameEntity* GetClientPlayerChar(int32_t) override { return nullptr; }

    // Builds the record and its entity by hand. Serial and list index are filled in before
    // InitEntity, because client updates are matched to the record by exactly these two.
    TestNet* SpawnTestNet() {
        auto* record = new EntityRecord;
        record->side = EntityRecord::kServerSide;
        GameEntity* entity = nullptr;
        {
            // The record has to be the current one while the plugin constructs the entity; the
            // inner block ends that as soon as the entity exists.
            CurrentRecordScope scope(record);
            entity = static_cast<GameEntity*>(CreatePlugin(kPluginEntity, "TestNet", 0));
        }
        record->serial = 1825;
        record->listIndex = static_cast<uint16_t>(main.Add(record));
        record->InitEntity(0, 0, EntityParams(nullptr));
        return static_cast<TestNet*>(entity);
    }

    // The client's entity updates: every entry applied to the record of its handle.
    void OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* data, uint32_t length, uintptr_t,
                      uint32_t) override {
        if (static_cast<int32_t>(type) != kMsgClientEntityUpdate) return;
        EntityUpdateReader reader(data, length, true);
        EntityEntryHead head;
        while (reader.NextEntry(head)) {
            EntityRecord* record = main.At(head.listIndex);
            // Reading stops at an entry for an empty slot or another serial. How long an entry's
            // variables are is known only by applying them to the right record, so the entries
            // behind it could not be found.
            if (!record || record->serial != head.serial) break;
            // ApplyUpdate returns how many bytes it used, and the reader moves on by that much to
            // the next entry head.
            reader.Consume(static_cast<uint32_t>(record->ApplyUpdate(reader.Variables(), reader.Remaining())));
        }
        // Counts messages, not entries, and includes one whose reading was broken off.
        ++updatesReceived;
    }

    // One server frame: the entities' step, then their changes to the client as message 49.
    void Tick(const std::function<void()>& beforeSend = nullptr) {
        // The client's echo from the previous frame is taken in first, so that the entities' step
        // below checks it against the values it answers.
        inbox.Dispatch();
        for (int32_t i = 0; i < main.Count(); ++i)
            if (EntityRecord* record = main.At(i)) record->Update(0.04f);
        if (beforeSend) beforeSend();
        for (EntityRecord* record : changed) {
            record->CheckChanged();
            record->PackForClient(sequence, kClientId, pending);
        }
        // The message is built and sent even when no record changed, so the client gets one update
        // per server frame.
        EntityUpdateBuffer buffer(sequence, 0, 0, false);
        pending.WriteChanges(sequence, buffer, main);
        NetMessage message;
        message.Set(kUnsequenced, kClientId, kServerPeerId, kMsgEntityUpdate, buffer.Data(), buffer.Size());
        toClient->Send(message, kSendDatagram);
        // The change lists are emptied only once the message is written and sent; from here on
        // just new changes are collected for the next sequence number.
        for (EntityRecord* record : changed)
            record->ClearChangedList();
        changed.clear();
        pending.Clear();
        ++sequence;
    }

    EntityList main{true};
    EntityList actors{false};
    std::vector<EntityRecord*> changed;
    EntityUpdateList pending;
    NetInbox inbox{*this};
    // Given up through Release in the fixture's TearDown and not deleted, since the client's
    // connection uses the same transport.
    LoopbackTransport* toClient = new LoopbackTransport;
    uint32_t sequence = 2;
    int updatesReceived = 0;
};

class TestNetExchange : public ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        setup.multiplayer = false;
        // Set before any test spawns an entity, so that entities reach this server as the current
        // game.
        SetEntityServerGame(&server);
        auto* toServer = new LoopbackTransport;
        // Each transport is opened on the inbox of the receiving end: this one delivers to the
        // server, the other to the client.
        toServer->Open(&server.inbox);
        server.toClient->Open(&client->Inbox());
        // The qualified name calls the base class's Connect, which takes the two ready transports.
        client->NetPeer::Connect(kClientId, toServer, server.toClient);
        toServer->Release();
        AddChar(100, kClientId, kClientId);
    }
    // The client goes first, then the link. The server's entities are released while it is still
    // the registered game, and only then is the registration cleared.
    void TearDown() override {
        client.reset();
        server.toClient->Close();
        server.toClient->Release();
        server.main.ReleaseAll();
        SetEntityServerGame(nullptr);
        ClientTest::TearDown();
    }
    // The server's frame, then the client's; the client's update reaches the server on its next frame.
    void Exchange(int frames) {
        for (int i = 0; i < frames; ++i) {
            server.Tick();
            client->Update();
        }
    }
    // Looks in slot 0, the index of the server's only entity. It gives null when the slot is empty
    // or holds another class, and is asked anew each time because the copy can be replaced.
    TestNet* ClientCopy() const {
        EntityRecord* record = client->MainList().At(0);
        return record ? dynamic_cast<TestNet*>(record->entity) : nullptr;
    }
    // Compares whole console lines, so part of a line does not match.
    bool ConsoleHas(const char* text) const {
        return std::find(app.console.begin(), app.console.end(), text) != app.console.end();
    }

    FakeServer server;
};

} // namespace

TEST_F(TestNetExchange, FiftyExchangesRunWithoutAMismatch) {
    for (bool mapCopy : {false, true}) {
        SCOPED_TRACE(mapCopy ? "the client's copy spawned from the map" : "the client's copy made by class id");
        if (mapCopy) {
            KeyValueList pairs;
            pairs.Append("classname", "TestNet");
            // In the second round slot 0 still holds the copy of the first; it must go before the
            // map spawn can take its place.
            if (EntityRecord* old = client->MainList().At(0)) client->RemoveEntity(*old);
            ASSERT_NE(client->SpawnEntity(0, 0, EntityParams(&pairs)), nullptr);
        }
        TestNet* testNet = server.SpawnTestNet();
        ASSERT_NE(testNet, nullptr);
        BeginReceiving();
        // The first state carries counter 1 and each later frame adds one, so 51 frames end at 51:
        // the initial state and fifty exchanges.
        Exchange(51);
        ASSERT_NE(ClientCopy(), nullptr);
        EXPECT_FALSE(ClientCopy()->HasFailed());
        EXPECT_FALSE(testNet->HasFailed());
        EXPECT_EQ(testNet->mUpdate.value, 51) << "one exchange in each pair of frames after the first";
        EXPECT_EQ(ClientCopy()->mClientUpdate.value, 51) << "the client has echoed the latest counter";
        EXPECT_TRUE(app.console.empty());
        // The queue holds bare pointers, so it is cleared together with the records before the
        // next round.
        server.main.ReleaseAll();
        server.changed.clear();
    }
}

TEST_F(TestNetExchange, AServerMismatchLeavesWithItsTextAndTheProcessGoesOn) {
    TestNet* testNet = server.SpawnTestNet();
    BeginReceiving();
    Exchange(6);
    // Takes in the echo of the sixth frame now. The next Tick then finds the inbox empty and
    // checks the altered byte instead of overwriting it with a fresh echo.
    server.inbox.Dispatch();
    ASSERT_EQ(testNet->mClientUpdate.value, testNet->mUpdate.value) << "the client's echo has arrived";
    testNet->mClientTestByte.value = static_cast<uint8_t>(testNet->mClientTestByte.value + 1);
    const int32_t reached = testNet->mUpdate.value;
    Exchange(6);
    EXPECT_TRUE(testNet->HasFailed());
    EXPECT_TRUE(ConsoleHas("TestNet: $$$ OUT OF SYNC ERROR"));
    EXPECT_EQ(testNet->mUpdate.value, reached) << "the exchange stops";
}

TEST_F(TestNetExchange, AClientMismatchDropsTheLinkToTheServer) {
    server.SpawnTestNet();
    BeginReceiving();
    Exchange(6);
    // Half an exchange by hand: the new state is already applied to the client's copy when the
    // string is spoilt, so the following client update checks the spoilt text.
    server.Tick();
    client->Inbox().Dispatch();
    ClientCopy()->mTestString.value.Assign("not the pattern");
    client->Update();
    EXPECT_TRUE(ClientCopy()->HasFailed());
    EXPECT_TRUE(client->IsDropped());
    EXPECT_TRUE(ConsoleHas("TestNet: $$$ OUT OF SYNC ERROR"));
}

TEST_F(TestNetExchange, AFirstStateWithoutCounterOneIsAMissingInitialUpdate) {
    TestNet* testNet = server.SpawnTestNet();
    testNet->mUpdate.value = 4;
    // Fills the other values to fit counter 4. The state agrees with itself, and the failure can
    // only come from the counter not starting at 1.
    testNet->SetServerValues();
    BeginReceiving();
    server.Tick();
    client->Update();
    ASSERT_NE(ClientCopy(), nullptr);
    EXPECT_TRUE(ClientCopy()->HasFailed());
    EXPECT_TRUE(ConsoleHas("TestNet: Missing initial server update"));
}

TEST_F(TestNetExchange, TheChecksAcceptWrappedWidthsAndCaseAndRefuseASmallError) {
    // Makes the entity without a server frame, so values are set and checked on one and the same
    // object.
    EntityRecord* record = client->CreateEntityFromUpdate(0, 1825, 3105);
    ASSERT_NE(record, nullptr);
    auto* testNet = static_cast<TestNet*>(record->entity);
    struct Case {
        int32_t n;
        std::function<void(TestNet&)> change;
        bool agrees;
    };
    // The first three counters sit where something wraps: 26 for the pattern's letter, 256 for a
    // byte, 65536 for a 16-bit value. The rest use 5: a change of letter case must pass, while
    // 0.01 in a coordinate or 1 in the short must not.
    const Case cases[] = {
        {26, nullptr, true},
        {256, nullptr, true},
        {65536, nullptr, true},
        {5,
         [](TestNet& t) {
             std::string text = t.mTestString.value.Text();
             std::transform(text.begin(), text.end(), text.begin(), [](char c) { return std::toupper(c); });
             t.mTestString.value.Assign(text.c_str());
         },
         true},
        {5, [](TestNet& t) { t.mTestPoint3.value.y += 0.01f; }, false},
        {5, [](TestNet& t) { t.mTestShort.value = static_cast<uint16_t>(t.mTestShort.value + 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        testNet->mUpdate.value = c.n;
        testNet->SetServerValues();
        // The change comes after SetServerValues, which would otherwise write over it.
        if (c.change) c.change(*testNet);
        EXPECT_EQ(testNet->CheckServerValues(), c.agrees);
    }
    char pattern[kTestNetPatternLength + 1];
    // The letter moves on with the counter modulo 26: 1 gives 'b', and 26 is back at 'a'. The
    // buffer has one more place for the closing zero.
    TestNetPattern(1, pattern);
    EXPECT_EQ(std::string(pattern), std::string(99, 'b'));
    TestNetPattern(26, pattern);
    EXPECT_EQ(std::string(pattern), std::string(99, 'a'));
}

TEST_F(TestNetExchange, TheVariablesAreListedArraysFirstThenTheFields) {
    TestNet* testNet = server.SpawnTestNet();
    EntityRecord* record = testNet->Record();
    // The groups take indices 0-9, 10-39, 40-49, 50-79 and 80-92. So 40 is the first client
    // integer, 80 the first single field and 92 the last of the 93.
    ASSERT_EQ(record->variables.Count(), 10 + 30 + 10 + 30 + 13);
    EXPECT_EQ(record->variables.At(80), &testNet->mUpdate);
    EXPECT_EQ(record->variables.At(92), &testNet->mLastUpdateTime);
    EXPECT_EQ(record->variables.At(80)->Mode(), kModeServerToClient);
    EXPECT_EQ(record->variables.At(86)->Mode(), kModeClientToServer);
    EXPECT_EQ(record->variables.At(40)->Mode(), kModeClientToServer) << "the client integers follow the server records";
}
