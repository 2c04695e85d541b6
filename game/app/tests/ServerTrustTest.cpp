// What another machine may and may not make the server do: senders it may
// claim, clients it may remove, commands it may run, characters and
// variables it may change, direct links it may take over, and payloads cut
// short of what their handlers read.
#include <gtest/gtest.h>

#include <algorithm>

#include "ServerTestSupport.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/UpdateStream.h"
#include "game/entity/WireBytes.h"

using namespace servertest;

namespace {

// Three players, joined and ready before each test begins: client 0 sits in this process, clients
// 1 and 2 are remote at addresses 101 and 102. FromClient speaks from a client's own machine.
// Receive sets sender and address apart, which is how a test makes one machine claim another's id.
class ServerTrustTest : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        AddClient(0, true);
        AddClient(1);
        AddClient(2);
        // The players are added first because the start makes a link for each of them, and
        // MakeReady then needs that link to join through.
        StartServer();
        for (int32_t id : {0, 1, 2})
            MakeReady(id);
    }

    // A client-form update: the 9-byte header, then one entry of the record with the variables.
    static std::vector<uint8_t> ClientUpdate(uint16_t index, uint16_t serial, uint16_t classId,
                                             const std::vector<uint8_t>& variables) {
        EntityUpdateBuffer buffer(1, 0, 0, true);
        uint8_t head[6];
        PutU16(head, index);
        PutU16(head + 2, serial);
        PutU16(head + 4, classId);
        buffer.Append(head, sizeof head);
        buffer.Append(variables.data(), static_cast<uint32_t>(variables.size()));
        // 65535 stands where the next variable index would be and closes the entry.
        buffer.AppendU16(65535);
        return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
    }
    // The packed u16 index and i32 value of a variable.
    static std::vector<uint8_t> IntVar(uint16_t index, int32_t value) {
        // Low byte first: IntVar(3, 77) gives 03 00 4d 00 00 00.
        std::vector<uint8_t> out(6);
        PutU16(out.data(), index);
        PutU32(out.data() + 2, static_cast<uint32_t>(value));
        return out;
    }
    // Index and serial come from the live record, so the handle is right and a refusal must have
    // another cause. Passing another classId, such as TestProp's 5952, gives an update whose class
    // disagrees with the entity.
    std::vector<uint8_t> UpdateOf(FakeChar* c, const std::vector<uint8_t>& variables, uint16_t classId = 5951) {
        return ClientUpdate(c->Record()->listIndex, c->Record()->serial, classId, variables);
    }
    // These indices match the order of FakeChar's members: mPos 0, mHealth 1, mControllingID 2,
    // mClientValue 3, mRequest 4. Reordering the variables there means changing them here.
    static constexpr uint16_t kClientValueIndex = 3; // FakeChar's mode-3 variable
    static constexpr uint16_t kRequestIndex = 4;     // and the one any client may request
    static constexpr uint16_t kHealthIndex = 1;
    // An entity state of the entity with the code and no data.
    static std::vector<uint8_t> StateOf(GameEntity* e, uint16_t code) {
        // The code sits at offset 4 and the class at 6, unlike an update entry, which has its
        // class at 4.
        std::vector<uint8_t> state(8);
        PutU16(&state[0], e->Record()->listIndex);
        PutU16(&state[2], e->Record()->serial);
        PutU16(&state[4], code);
        PutU16(&state[6], static_cast<uint16_t>(e->GetClassId()));
        return state;
    }
    // Counts lines that hold the text, not occurrences within a line. Console lines also reach the
    // debug log, so they are counted too. The log grows through the whole test unless the test
    // clears it.
    size_t DebugCount(const std::string& text) const {
        return static_cast<size_t>(std::count_if(debug.begin(), debug.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        }));
    }
};

} // namespace

TEST_F(ServerTrustTest, TheServersOwnSenderValuesAreTakenOnlyFromThisProcess) {
    // The first word of the notice names client 2 as the one to remove. Senders 10 and -1 are
    // tried from client 1's address, and neither may work.
    for (int32_t sender : {10, -1})
        Receive(sender, kMsgUserNotice, U32s({2, 0, 1}), AddressOf(1));
    EXPECT_NE(server->FindClient(2), nullptr);
    // The same bytes from the local address do remove client 2, which proves that the refusals
    // above came from the origin and not from a bad payload.
    Receive(10, kMsgUserNotice, U32s({2, 0, 1}), kLocalOriginAddress);
    EXPECT_EQ(server->FindClient(2), nullptr);
}

TEST_F(ServerTrustTest, AClientCannotSpeakForAnotherClient) {
    // Empties what joining sent, so that the counts below see only what these messages cause.
    toClient[2]->sent.clear();
    // Client 1's machine claims to be client 2.
    Receive(2, kMsgStatsRequest, {0}, AddressOf(1), 500);
    Receive(2, kMsgDialogLine, std::vector<uint8_t>(12, 1), AddressOf(1), 501);
    // A mission status is the answer to a stats request, so none sent means that the forged
    // request was not served.
    EXPECT_EQ(toClient[2]->Count(kMsgMissionStatus), 0u);
    EXPECT_EQ(toClient[0]->Count(kMsgDialogLine), 0u) << "a relayed line passes its sender's link first";
    // A sender that is no player of the game is dropped before any link.
    Receive(7, kMsgClientReady, {}, AddressOf(7), 502);
    EXPECT_EQ(server->FindClient(7), nullptr);
}

TEST_F(ServerTrustTest, AnotherMachineCannotRemoveAClient) {
    FromClient(1, kMsgUserNotice, U32s({2, 0, 1}));
    // This type names its victim by machine address, here 102 for client 2, rather than by client
    // id.
    FromClient(1, kMsgClientStreamBroke, U32s({AddressOf(2)}));
    FromClient(1, kMsgOnlinePlayerLeft, U32s({0}));
    FromClient(1, kMsgConnectionLost);
    FromClient(1, kMsgServerGone);
    EXPECT_NE(server->FindClient(2), nullptr);
    // No message in the group may make the server post an event to the application either.
    EXPECT_TRUE(host.events.empty());
    // The same 56 made by this machine's stream listener removes the player.
    Receive(10, kMsgClientStreamBroke, U32s({AddressOf(2)}), kLocalOriginAddress);
    EXPECT_EQ(server->FindClient(2), nullptr);
}

TEST_F(ServerTrustTest, EntityCommandsNeedCheatsAndTheHostsOwnClient) {
    auto* prop = static_cast<TestProp*>(Spawn("testprop", {{"TargetName", "crate"}}));
    const std::string line = "&testprop set V1 5";
    const std::vector<uint8_t> text(line.begin(), line.end());
    FromClient(0, kMsgConsoleCommand, text);
    EXPECT_EQ(prop->mV1.value, 0) << "cheats are off";
    // The refusal is reported once. The later one for client 1 comes after this count.
    EXPECT_EQ(app.ConsoleCount("may not run entity commands"), 1u);
    app.cheats = true;
    FromClient(1, kMsgConsoleCommand, text);
    EXPECT_EQ(prop->mV1.value, 0) << "client 1 is not the host's own";
    FromClient(0, kMsgConsoleCommand, text);
    EXPECT_EQ(prop->mV1.value, 5);
    // A command record through an entity state needs the same consent.
    app.cheats = false;
    // The eight bytes start as zero and the class at offset 6 is left so. The command text follows
    // them with a closing zero, and it names no entity because the handle already does.
    std::vector<uint8_t> state(8);
    PutU16(&state[0], prop->Record()->listIndex);
    PutU16(&state[2], prop->Record()->serial);
    PutU16(&state[4], 65001);
    const std::string command = "set V1 9";
    state.insert(state.end(), command.begin(), command.end());
    state.push_back(0);
    FromClient(0, kMsgEntityState, state);
    // Client 0 is the host's own client, so only the missing cheats can have kept the value at 5.
    EXPECT_EQ(prop->mV1.value, 5);
}

TEST_F(ServerTrustTest, AControlRecordReachesOnlyTheSendersOwnCharacter) {
    std::vector<uint8_t> control(31, 3);
    FromClient(1, kMsgPlayerControl, control);
    // Client 1's machine claims to be client 2. The record must reach neither character: client 2
    // gets none and client 1 stays at one.
    Receive(2, kMsgPlayerControl, control, AddressOf(1), 900);
    EXPECT_EQ(CharOf(1)->controls.size(), 1u);
    EXPECT_TRUE(CharOf(2)->controls.empty());
    // One byte less than the 31 that ApplyClientUpdate copies.
    FromClient(1, kMsgPlayerControl, std::vector<uint8_t>(30, 3));
    EXPECT_EQ(CharOf(1)->controls.size(), 1u) << "a short record is not read";
}

TEST_F(ServerTrustTest, AClientsUpdateChangesOnlyClientWrittenVariablesOfItsOwnEntities) {
    FakeChar* own = CharOf(1);
    FakeChar* other = CharOf(2);
    FromClient(1, kMsgClientEntityUpdate, UpdateOf(own, IntVar(kClientValueIndex, 77)));
    EXPECT_EQ(own->mClientValue.value, 77);

    // The same variable that was accepted for client 1's own character is refused on client 2's,
    // so control of the entity decides.
    FromClient(1, kMsgClientEntityUpdate, UpdateOf(other, IntVar(kClientValueIndex, 66)));
    EXPECT_EQ(other->mClientValue.value, 0);
    EXPECT_EQ(app.ConsoleCount("does not control"), 1u);

    // Index 1 and the value 1, both as u16: health is two bytes wide where IntVar writes four.
    std::vector<uint8_t> health = {kHealthIndex, 0, 1, 0};
    std::vector<uint8_t> both = IntVar(kClientValueIndex, 88);
    both.insert(both.end(), health.begin(), health.end());
    // Variables are applied in order up to the first refused one. The 88 is therefore already
    // written when health is refused and keeps its 100.
    FromClient(1, kMsgClientEntityUpdate, UpdateOf(own, both));
    EXPECT_EQ(own->mClientValue.value, 88) << "what came before the refused variable stays";
    EXPECT_EQ(own->mHealth.value, 100);
    EXPECT_EQ(app.ConsoleCount("is not the client's"), 1u);

    // The handle is client 1's own character, but 5952 is the prop's class, so the whole entry is
    // refused and 88 does not become 55.
    FromClient(1, kMsgClientEntityUpdate, UpdateOf(own, IntVar(kClientValueIndex, 55), 5952));
    EXPECT_EQ(own->mClientValue.value, 88);
    EXPECT_EQ(app.ConsoleCount("wrong entity class"), 1u);

    // 4096 is the first of two indices past the entity list, and each must give its own console
    // line.
    FromClient(1, kMsgClientEntityUpdate, ClientUpdate(4096, 1825, 5951, IntVar(kClientValueIndex, 1)));
    FromClient(1, kMsgClientEntityUpdate, ClientUpdate(65535, 1825, 5951, IntVar(kClientValueIndex, 1)));
    EXPECT_EQ(app.ConsoleCount("index out of range"), 2u);
    // Refused entries cost the client nothing but the entry. Its link is kept, unlike after an
    // unknown variable index.
    EXPECT_FALSE(server->FindClient(1)->IsDropped());
}

TEST_F(ServerTrustTest, AnEntityStateFromAClientIsHeldToTheSameRules) {
    FakeChar* other = CharOf(2);
    std::vector<uint8_t> state(8);
    PutU16(&state[0], other->Record()->listIndex);
    PutU16(&state[2], other->Record()->serial);
    // Code 65000 carries variables in the same packed form as an update, so it must not become a
    // way round the ownership rule.
    PutU16(&state[4], 65000);
    PutU16(&state[6], 5951);
    const std::vector<uint8_t> var = IntVar(kClientValueIndex, 44);
    state.insert(state.end(), var.begin(), var.end());
    FromClient(1, kMsgEntityState, state);
    EXPECT_EQ(other->mClientValue.value, 0);
    PutU16(&state[4], 65002); // a delayed entity message only this process makes
    // Client 2 controls this character, so the refusal is due to the code and not to ownership.
    FromClient(2, kMsgEntityState, state);
    EXPECT_TRUE(other->commands.empty());
    // The buffer is reused with only the index changed, so the code is still 65002.
    PutU16(&state[0], 5000);
    FromClient(1, kMsgEntityState, state);
    EXPECT_EQ(app.ConsoleCount("index out of range"), 1u);
}

TEST_F(ServerTrustTest, AnIndexBeyondTheVariablesDropsARemoteLink) {
    // FakeChar has five variables, indices 0 to 4. A value's width depends on its variable, so
    // after the unknown index 40 the reader cannot tell where the next one begins, and the link is
    // dropped instead of the entry alone.
    FromClient(1, kMsgClientEntityUpdate, UpdateOf(CharOf(1), IntVar(40, 1)));
    EXPECT_TRUE(server->FindClient(1)->IsDropped());
    EXPECT_EQ(app.ConsoleCount("out of sync"), 1u);
    EXPECT_FALSE(server->FindClient(2)->IsDropped());
}

TEST_F(ServerTrustTest, ADirectLinkIsTakenOnlyFromTheClientsOwnAddress) {
    auto direct = TransportRef<SentTransport>::Adopt(new SentTransport);
    state.setup.FindPlayerByClientId(2)->SetDirectTransport(direct.get());
    // A link takes up the player's direct transport when it is made. The link from SetUp is older
    // than the transport, so it is deleted and made again.
    server->DeleteClient(server->FindClient(2));
    server->CreateRemoteClients(*state.setup.FindPlayerByClientId(2));
    ASSERT_EQ(server->FindClient(2)->DirectTransport(), direct.get());
    // Both calls name client 2 but come from address 101, while its link knows 102, so no socket
    // may be handed over.
    server->ForwardToClient(2, 7, AddressOf(1), 4000, 16638);
    server->SetClientPort(2, AddressOf(1), 4001);
    EXPECT_TRUE(direct->adopted.empty());
    server->ForwardToClient(2, 7, AddressOf(2), 4000, 16638);
    EXPECT_EQ(direct->adopted, (std::vector<uint32_t>{AddressOf(2)}));
    // These two calls have no expectation beyond returning: one is for the local client, the other
    // for an id that was never added.
    server->ForwardToClient(0, 7, kLocalOriginAddress, 4000, 16638);
    server->ForwardToClient(9, 7, AddressOf(9), 4000, 16638);
}

TEST_F(ServerTrustTest, EveryTypeCutShortOrPaddedLeavesTheServerRunning) {
    const std::vector<uint8_t> padding(600, 0xEE);
    for (int32_t type = 0; type <= 100; ++type) {
        // The lengths tried are none, one short, exact and ten over. A minimum of 0 is guarded
        // because 0 - 1 would wrap to a huge unsigned length. The padding's 600 bytes must cover
        // the largest minimum plus ten, or the copy would run past its end.
        const uint32_t minimum = MinimumPayloadLength(type);
        for (uint32_t length : {0u, minimum ? minimum - 1 : 0u, minimum, minimum + 10})
            FromClient(1, type, std::vector<uint8_t>(padding.begin(), padding.begin() + length));
    }
    // Runs a tick over whatever state the messages left behind.
    server->Update();
    EXPECT_NE(server->FindClient(1), nullptr);
    EXPECT_NE(server->FindClient(2), nullptr);
    FromClient(2, kMsgStatsRequest, {0});
    // Client 2's record was not cleared, so this one status also shows that none of client 1's
    // messages had one sent to client 2.
    EXPECT_EQ(toClient[2]->Count(kMsgMissionStatus), 1u) << "the other client is still served";
}

TEST_F(ServerTrustTest, NoEntityStateButABlockReachesAnEntityFromAClient) {
    // Event indices of a state table (0 is also a timer's firing), a delayed message and a code no side knows,
    // for the sender's own character and for another's: none reaches the entity, each is refused once.
    struct Case {
        int32_t client;
        // The client whose character the state names, which may differ from the sender.
        int32_t owner;
        uint16_t code;
    } cases[] = {{1, 1, 0}, {1, 1, 5}, {1, 1, 40}, {1, 2, 0}, {1, 2, 12}, {1, 0, 3}, {1, 2, 65002}, {1, 1, 65003},
                 {0, 0, 65001}};
    for (const Case& k : cases) {
        FakeChar* target = CharOf(k.owner);
        // Cleared for each case, so that the count below belongs to that case alone.
        debug.clear();
        FromClient(k.client, kMsgEntityState, StateOf(target, k.code));
        EXPECT_TRUE(target->messages.empty()) << k.client << " " << k.owner << " " << k.code;
        const std::string line = "Server: refused code " + std::to_string(k.code) + " of client " +
                                 std::to_string(k.client) + " for entity " +
                                 std::to_string(target->Record()->listIndex);
        EXPECT_EQ(DebugCount(line), 1u) << k.code;
    }
    EXPECT_FALSE(server->FindClient(1)->IsDropped());
    // A command text with the host's consent still reaches the entity.
    app.cheats = true;
    // The target is client 1's character: a permitted command is not tied to the sender's own
    // entity.
    FromClient(0, kMsgEntityState, StateOf(CharOf(1), 65001));
    EXPECT_EQ(CharOf(1)->messages, (std::vector<uint32_t>{65001}));
}

TEST_F(ServerTrustTest, AnotherClientsEntityTakesOnlyARequestThatItJudges) {
    FakeChar* other = CharOf(2);
    FromClient(1, kMsgClientEntityUpdate, UpdateOf(other, IntVar(kRequestIndex, 1)));
    // Client 1 asked for the value 1. CheckClientWrite reads it from mRequest, so the variable
    // already holds the value when the entity judges it.
    EXPECT_EQ(other->requests, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
    // A request with another variable behind it stops at that variable.
    std::vector<uint8_t> both = IntVar(kRequestIndex, 7);
    const std::vector<uint8_t> value = IntVar(kClientValueIndex, 66);
    both.insert(both.end(), value.begin(), value.end());
    FromClient(1, kMsgClientEntityUpdate, UpdateOf(other, both));
    // The 7 was judged as a second request before the variable behind it was refused.
    EXPECT_EQ(other->requests.size(), 2u);
    EXPECT_EQ(other->mClientValue.value, 0);
    EXPECT_EQ(DebugCount("an entity the client does not control"), 1u);
}

TEST_F(ServerTrustTest, AUseTargetOutOfReachIsRefusedAndTheRestOfTheRecordStands) {
    FakeChar* own = CharOf(1);
    FakeChar* door = CharOf(2);
    own->mControllingID.value = 1;
    std::vector<uint8_t> control(31, 0);
    control[0] = 9; // a position byte
    // In the 31-byte record the action bits are a u32 at offset 12, and the use target is an index
    // at 27 and a serial at 29.
    PutU16(&control[27], door->Record()->listIndex);
    PutU16(&control[29], door->Record()->serial);
    const uint16_t named = door->Record()->serial;
    struct Case {
        const char* what;
        float distance;
        uint32_t actions;
        uint16_t magic; // of the target applied
        uint32_t useBits;
        // A running total, since the log is not cleared between cases: it rises to 1 at distance
        // 97 and to 2 at 500, then stays there.
        size_t lines;
    } cases[] = {
        {"a generic use in reach", 50, 0x40001, named, 0x40000, 0},
        {"at the margin", 96, 0x40001, named, 0x40000, 0},
        {"just beyond", 97, 0x40001, 0, 0, 1},
        {"far", 500, 0x40001, 0, 0, 2},
        {"a use that acts from afar (a shot)", 500, 0x20001, named, 0x20000, 2},
        {"no use: the server's target stays", 500, 0x1, 77, 0, 2},
        {"no use, in reach", 20, 0x1, named, 0, 2},
    };
    // At 97 with 0x40001, FakeChar's reach of 96 is exceeded and bit 0x40000 acts at reach, so
    // target and use bit are cleared. With 0x20001 the distance does not matter and the target
    // stands. With 0x1 at 500 nothing is refused, but the server's own target 77 replaces the
    // named one.
    for (const Case& k : cases) {
        own->reachDistance = k.distance;
        PutU32(&control[12], k.actions);
        FromClient(1, kMsgPlayerControl, control);
        ASSERT_FALSE(own->controls.empty());
        const std::vector<uint8_t>& applied = own->controls.back();
        EXPECT_EQ(applied[0], 9) << k.what << ": the move stands";
        EXPECT_EQ(GetU16(&applied[29]), k.magic) << k.what;
        // 0x60000 covers both use bits, 0x20000 and 0x40000, so the check ignores bit 0x1.
        EXPECT_EQ(GetU32(&applied[12]) & 0x60000, k.useBits) << k.what;
        EXPECT_EQ(DebugCount("out of reach"), k.lines) << k.what;
    }
    // A handle that names nothing is no target.
    own->reachDistance = 500;
    // With the door's real serial this use at 500 would be refused. With 999 the record passes
    // through unchanged.
    PutU32(&control[12], 0x40000);
    PutU16(&control[29], 999);
    FromClient(1, kMsgPlayerControl, control);
    EXPECT_EQ(GetU16(&own->controls.back()[29]), 999);
}
