/*
 * Hands hand-built message payloads to a client and checks the results in its entity list, its
 * recorded outgoing messages, the calls its HUD received and its queued events. Most entity tests
 * begin with BeginReceiving, because entity state that arrives earlier is ignored. The tests about
 * the player add a character first, then either call CreatePlayerUI or let Update do it. Payloads
 * are put together field by field, so the sizes and offsets asserted here pin down the wire
 * layout; an entity update is a head followed by entries, which the helpers at the top build.
 */
#include <gtest/gtest.h>

#include "ClientTestSupport.h"
#include "engine/GKeyValue.h"
#include "game/app/AppSwitches.h"
#include "game/app/GameApp.h"
#include "game/entity/EntityParams.h"
#include "game/entity/EntityRecord.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/PendingUpdates.h"
#include "game/entity/UpdateStream.h"

using namespace clienttest;

namespace {

// Server entities in these tests use serials from 1900 up, clear of the 1825 and 1826 that the
// client hands out itself in the map spawn test.
constexpr uint16_t kSerial = 1900;

// Two 24-bit numbers, 6 bytes in all. Entries follow directly with no count, so a reader finds the
// next entry only by having parsed the one before it.
std::vector<uint8_t> UpdateHead(uint32_t sequence, uint32_t acknowledged) {
    return Bytes().U24(sequence).U24(acknowledged).data;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// An entry setting variable 0 of the entity to the value.
std::vector<uint8_t> ValueEntry(uint16_t slot, uint16_t serial, uint16_t classId, int32_t value) {
    // 14 bytes: slot, serial and class id take 6, the variable number 2, the value 4 and the end
    // marker 0xFFFF 2. A negative value travels as its two's complement bits.
    return Bytes().U16(slot).U16(serial).U16(classId).U16(0).U32(static_cast<uint32_t>(value)).U16(0xFFFF).data;
}

// Laid out like a value entry, but with class id 0 and no variable before the end marker, which
// makes it 8 bytes long.
std::vector<uint8_t> DeletionEntry(uint16_t slot, uint16_t serial) {
    return Bytes().U16(slot).U16(serial).U16(0).U16(0xFFFF).data;
}

// The cast is unchecked, so the slot must hold a Probe. An empty slot gives -1, a value that no
// test here sends, so the two cannot be confused.
int32_t ServerValueAt(GameClient& client, uint16_t slot) {
    EntityRecord* record = client.MainList().At(slot);
    return record ? static_cast<Probe*>(record->entity)->mServerValue.value : -1;
}

} // namespace

// The same state is delivered twice and takes effect the second time. One start shows that the
// early delivery left nothing behind.
TEST_F(ClientTest, EntityStateBeforeTheInitialUpdateIsIgnored) {
    EXPECT_EQ(StateOf(5, kSerial, kProbeClassId, 7), nullptr);
    BeginReceiving();
    EXPECT_EQ(send->Count(kMsgInitialUpdateReceived), 1u) << "the initial update is answered with 6";
    EntityRecord* record = StateOf(5, kSerial, kProbeClassId, 7);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(static_cast<Probe*>(record->entity)->mServerValue.value, 7);
    EXPECT_EQ(static_cast<Probe*>(record->entity)->starts, 1);
}

// The class mismatch is tried first because it needs a living copy: its 9 must not replace the 7.
// The removal then names the right class and has no variable before 0xFFFF.
TEST_F(ClientTest, StateRecordsThatRemoveOrNameAnotherClass) {
    BeginReceiving();
    ASSERT_NE(StateOf(5, kSerial, kProbeClassId, 7), nullptr);
    // A state naming another class than the copy's is ignored.
    client->Receive(kMsgEntityState,
                    Bytes().U16(5).U16(kSerial).U16(65000).U16(kCharClassId).U16(0).U32(9).U16(0xFFFF).data);
    EXPECT_EQ(ServerValueAt(*client, 5), 7);
    // Just the end marker: the entity is gone.
    client->Receive(kMsgEntityState, Bytes().U16(5).U16(kSerial).U16(65000).U16(kProbeClassId).U16(0xFFFF).data);
    EXPECT_EQ(client->MainList().At(5), nullptr);
    // A head at slot 4096 or above is refused; an unknown class makes nothing.
    EXPECT_EQ(StateOf(4096, kSerial, kProbeClassId, 1), nullptr);
    EXPECT_EQ(StateOf(6, kSerial, 9999, 1), nullptr);
}

// The deletion stands in front of the value entry, so slot 6 reaching 42 proves that exactly the
// deletion's 8 bytes were consumed and that reading went on at the next slot number.
TEST_F(ClientTest, ALeadingDeletionEntryRemovesThatEntityAndReadsOn) {
    BeginReceiving();
    ASSERT_NE(StateOf(5, kSerial, kProbeClassId, 7), nullptr);
    ASSERT_NE(StateOf(6, kSerial + 1, kProbeClassId, 8), nullptr);
    std::vector<uint8_t> update = UpdateHead(2, 0);
    Append(update, DeletionEntry(5, kSerial));
    Append(update, ValueEntry(6, kSerial + 1, kProbeClassId, 42));
    client->Receive(kMsgEntityUpdate, update);
    EXPECT_EQ(client->MainList().At(5), nullptr);
    EXPECT_EQ(ServerValueAt(*client, 6), 42);
}

// An entry carries no length, so one that cannot be interpreted leaves no known start for the
// next. The good entry behind it makes this visible: if the reader skipped ahead, slot 6 would
// change from 8 to 99.
TEST_F(ClientTest, AnEntryThatCannotBePlacedEndsItsUpdate) {
    BeginReceiving();
    ASSERT_NE(StateOf(6, kSerial, kProbeClassId, 8), nullptr);
    struct Case {
        const char* what;
        std::vector<uint8_t> entry;
    };
    const Case cases[] = {
        {"an unknown class", ValueEntry(7, kSerial + 1, 9999, 5)},
        {"another class than the copy's", ValueEntry(6, kSerial, kCharClassId, 5)},
        {"a slot beyond the list", ValueEntry(4096, kSerial, kProbeClassId, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> update = UpdateHead(3, 0);
        Append(update, c.entry);
        Append(update, ValueEntry(6, kSerial, kProbeClassId, 99));
        client->Receive(kMsgEntityUpdate, update);
        EXPECT_EQ(ServerValueAt(*client, 6), 8) << "nothing after the entry is applied";
        EXPECT_EQ(client->MainList().At(7), nullptr);
    }
}

TEST_F(ClientTest, TheClientSendsItsOwnUpdateOnlyAfterAServerHeader) {
    AddChar(1, 3, 3);
    BeginReceiving();
    EntityRecord* probe = StateOf(5, kSerial, kProbeClassId, 7);
    ASSERT_NE(probe, nullptr);
    // Without a server header these calls send nothing, yet they do make the HUD root, and the
    // second call does not make another.
    client->Update();
    client->Update();
    EXPECT_EQ(send->Count(kMsgClientEntityUpdate), 0u);
    EXPECT_EQ(hud.roots, 1) << "the player's HUD is made around the character";

    // The header carries its two numbers as 32-bit values, while the client's own update repeats
    // the sequence in 24 bits.
    client->Receive(kMsgUpdateHeader, Bytes().U32(4).U32(0).data);
    auto* entity = static_cast<Probe*>(probe->entity);
    entity->mClientValue.value = 9;
    entity->mClientValue.NoticeChange();
    client->Update();
    // Two calls after one header yield one message; the next message goes out once header 5 has
    // arrived.
    client->Update();
    ASSERT_EQ(send->Count(kMsgClientEntityUpdate), 1u);
    const std::vector<uint8_t>& first = send->sent.back().payload;
    ASSERT_GE(first.size(), 9u);
    EXPECT_EQ(GetU24(first.data()), 1u) << "its own sequence";
    EXPECT_EQ(GetU24(first.data() + 3), 4u) << "the latest server sequence";
    // The first header sent in this test is 4, so the 1 was in place before it. After header 5 the
    // pair moves on to 5 and 4.
    EXPECT_EQ(GetU24(first.data() + 6), 1u) << "and the one before it";
    // 23 bytes: three 24-bit numbers make 9, the entry's head 6, the variable number with its
    // 32-bit value 6, and 0xFFFF 2. Hence the slot is read at 9, the variable number at 15 and the
    // value at 17.
    ASSERT_EQ(first.size(), 9u + 6 + 6 + 2) << "one entry: its head, variable 1 and the end marker";
    EXPECT_EQ(GetU16(first.data() + 9), 5u);
    EXPECT_EQ(GetU16(first.data() + 15), 1u);
    EXPECT_EQ(GetU32(first.data() + 17), 9u);

    client->Receive(kMsgUpdateHeader, Bytes().U32(5).U32(1).data);
    client->Update();
    ASSERT_EQ(send->Count(kMsgClientEntityUpdate), 2u);
    const std::vector<uint8_t>& second = send->sent.back().payload;
    EXPECT_EQ(GetU24(second.data()), 2u);
    EXPECT_EQ(GetU24(second.data() + 3), 5u);
    EXPECT_EQ(GetU24(second.data() + 6), 4u);
}

TEST_F(ClientTest, ADeadLinkGivesASelfMadeConnectionLostAndEvent5) {
    // Needed because a client without a player character also queues an event in Update, which
    // would be mistaken for the one expected here.
    AddChar(1, 3, 3);
    BeginReceiving();
    receive->Close();
    client->Update();
    ASSERT_EQ(client->events.size(), 1u);
    EXPECT_EQ(client->events[0], kEventConnectionLost);
}

TEST_F(ClientTest, WithoutAPlayerCharacterTheMissionEndsAtOnce) {
    BeginReceiving();
    client->Update();
    ASSERT_EQ(client->events.size(), 1u);
    EXPECT_EQ(client->events[0], kEventMissionOver);
    EXPECT_FALSE(client->IsReceiving());
}

// Both ways of having no direct link must give the same answer: the switch forbids it, or the
// offer's two zeros leave nothing to connect to. Clearing the sent messages in each round makes
// the count of 1 belong to that offer.
TEST_F(ClientTest, ADirectLinkOfferIsAnsweredWith48WhenNoLinkOpens) {
    struct Case {
        const char* what;
        int32_t noPeerToPeer;
    };
    for (const Case& c : {Case{"-nop2p", 1}, Case{"no address to open", 0}}) {
        SCOPED_TRACE(c.what);
        send->sent.clear();
        noPeerToPeer = c.noPeerToPeer;
        client->Receive(kMsgDirectLinkOffer, Bytes().U32(0).U32(0).data);
        EXPECT_EQ(send->Count(kMsgNoDirectLink), 1u);
        EXPECT_EQ(send->Count(kMsgDirectLinkUp), 0u);
        EXPECT_EQ(client->DirectTransport(), nullptr);
    }
    // The switch assigned in the loop outlives this test, so it is put back for the tests that run
    // after it.
    ResetAppSwitches();
}

// With the filter on, group 3 takes roles 1 and 2 and refuses 0, 3 and 5. The row with role 4
// passes because sender 3 is the number the player's character was added with.
TEST_F(ClientTest, ChatAndDialogRecipientsByGroupRoleAndSender) {
    Char* me = AddChar(1, 3, 3);
    ASSERT_TRUE(client->CreatePlayerUI());
    struct Case {
        int32_t filter, group, senderSlot, role;
        bool accepted;
    };
    const Case cases[] = {
        {0, 3, 7, 4, true},   {1, 3, 7, 1, true},  {1, 3, 7, 2, true},   {1, 3, 7, 0, false},
        {1, 3, 7, 3, false},  {1, 3, 7, 5, false}, {1, 3, 3, 4, true},   {1, 11, 7, 5, true},
        {1, 10, 7, 5, false}, {1, 7, 7, 5, true},  {1, 12, 7, 5, false}, {1, 6, 7, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << " role " << c.role << " sender " << c.senderSlot);
        me->role = c.role;
        // The rule is asked directly first and then through a complete chat message, so a parser
        // that mixed up group, sender and filter would fail even if the rule itself held.
        EXPECT_EQ(client->IsChatForMe(c.filter, c.group, c.senderSlot, 0), c.accepted);
        hud.lines.clear();
        Bytes chat;
        chat.U32(static_cast<uint32_t>(c.group)).U32(static_cast<uint32_t>(c.senderSlot)).U8(c.filter);
        // The three zeros after the filter byte complete a 32-bit field, lowest byte first; the
        // next chat test writes the same field with U32.
        chat.U8(0).U8(0).U8(0).U8(0).U8(2).Text("", 37).Text("hello", 6);
        client->Receive(kMsgChat, chat.data);
        EXPECT_EQ(hud.lines.size(), c.accepted ? 1u : 0u);
    }
}

// The sound has a fixed field of 37 bytes, room for 36 characters and a zero, so 37 characters
// leave no end inside it. The text takes the rest of the payload: "hi" ends within 3 bytes but not
// within 2.
TEST_F(ClientTest, AChatLineWhoseSoundOrTextRunsOnIsDropped) {
    AddChar(1, 3, 3);
    ASSERT_TRUE(client->CreatePlayerUI());
    struct Case {
        const char* what;
        std::string sound;
        std::string text;
        size_t textSize;
        size_t lines;
    };
    const Case cases[] = {
        {"both end", "siren", "hi", 3, 1},
        {"a 36-character sound", std::string(36, 's'), "hi", 3, 1},
        {"a sound without its end", std::string(37, 's'), "hi", 3, 0},
        {"a text without its end", "", "hi", 2, 0},
        {"no text at all", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hud.lines.clear();
        Bytes chat;
        chat.U32(1).U32(7).U32(0).U8(1).U8(2).Text(c.sound, 37).Text(c.text, c.textSize);
        client->Receive(kMsgChat, chat.data);
        EXPECT_EQ(hud.lines.size(), c.lines);
    }
}

// A notice from the network counts when its address is the one given to SetHostAddress. Messages
// the client makes itself have their own origin address, accepted for a lost connection or a
// vanished server, but not for leaving a game it does not host.
TEST_F(ClientTest, HostOnlyNoticesComeOnlyFromTheHost) {
    client->SetHostAddress(kHostAddress);
    struct Case {
        const char* what;
        int32_t type;
        uint32_t address;
        size_t events;
    };
    const Case cases[] = {
        {"58 from the host", kMsgLeaveGame, kHostAddress, 1},
        {"58 from another machine", kMsgLeaveGame, kOtherAddress, 0},
        {"58 made here, not hosting", kMsgLeaveGame, kLocalOriginAddress, 0},
        {"60 from another machine", kMsgServerGone, kOtherAddress, 0},
        {"60 made here", kMsgServerGone, kLocalOriginAddress, 1},
        {"54 made here", kMsgConnectionLost, kLocalOriginAddress, 1},
        {"21 from another machine", kMsgMissionStats, kOtherAddress, 0},
        {"21 cut short, from the host", kMsgMissionStats, kHostAddress, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client->events.clear();
        // 100 bytes fall short of the 505 in the complete statistics message below, so even the
        // host's own copy ends nothing.
        std::vector<uint8_t> payload(c.type == kMsgMissionStats ? 100 : 0);
        client->Receive(c.type, payload, c.address);
        EXPECT_EQ(client->events.size(), c.events);
    }
    client->events.clear();
    client->Receive(kMsgMissionStats, std::vector<uint8_t>(1 + 504), kHostAddress);
    EXPECT_EQ(client->events, std::vector<uint32_t>{kEventMissionOver});
}

// The press made before the root exists is not replayed later, so the single recorded pair is the
// release of button 4. Button 65 is neither passed on nor remembered.
TEST_F(ClientTest, ButtonStatesReachTheHudRoot) {
    AddChar(1, 3, 3);
    client->SetButtonState(4, 1);
    EXPECT_TRUE(hud.buttons.empty()) << "no HUD root yet";
    ASSERT_TRUE(client->CreatePlayerUI());
    client->SetButtonState(4, 0);
    client->SetButtonState(65, 1);
    EXPECT_EQ(hud.buttons, (std::vector<std::pair<int32_t, int32_t>>{{4, 0}}));
    EXPECT_EQ(client->GetButtonState(65), 0);
}

TEST_F(ClientTest, CreatingThePlayerUIMakesTheCharacterThePlayers) {
    // Added first on purpose: taking the first character found would pick the wrong one.
    Char* other = AddChar(1, 2, 2);
    Char* me = AddChar(2, 5, 3);
    ASSERT_TRUE(client->CreatePlayerUI());
    EXPECT_EQ(client->PlayerCharacter(), me) << "by controlling id in a network game";
    EXPECT_TRUE(me->localPlayer);
    EXPECT_TRUE(me->clientControlled);
    EXPECT_FALSE(other->localPlayer);
    EXPECT_EQ(me->pos.x, 10.0f) << "at its respawn point";
    client->RemoveEntity(*me->Record());
    EXPECT_EQ(client->PlayerCharacter(), nullptr) << "a removed character is not kept";
}

// The first %s receives the signed change, "+5", and the remaining conversions stay plain text. In
// a real printf call they would read arguments that were never passed, and %n would write through
// one.
TEST_F(ClientTest, AScoreChangeTextFromTheNetworkIsNeverAFormat) {
    AddChar(1, 3, 3);
    ASSERT_TRUE(client->CreatePlayerUI());
    // Without a string table the key comes back inside the "not found" text, which is then the format.
    client->Receive(kMsgScoreChange, Bytes().U32(5).U32(2).U32(0xFFFFFFFF).Raw("%s%n%s%d").data);
    client->Receive(kMsgScoreChange, Bytes().U32(static_cast<uint32_t>(-3)).U32(4).U32(0xFFFFFFFF).Raw("%s").data);
    ASSERT_EQ(hud.lines.size(), 2u);
    EXPECT_EQ(hud.lines[0].text, "<string '+5%n%s%d' not found>") << "only the one conversion given a value";
    EXPECT_EQ(hud.lines[0].slot, 2);
    EXPECT_EQ(hud.lines[1].text, "<string '-3' not found>");
}

// Both failed spawns lie between the two good ones, so the second probe's serial 1826 and list
// index 1 show that a failure uses up neither a serial nor a place in the list.
TEST_F(ClientTest, MapEntitiesSpawnOnTheClientWithItsOwnSerials) {
    KeyValueList probe;
    probe.Append("classname", "ClientProbe");
    KeyValueList unknown;
    unknown.Append("classname", "NoSuchClass");
    KeyValueList none;
    EntityRecord* first = client->SpawnEntity(0, 0, EntityParams(&probe));
    EXPECT_EQ(client->SpawnEntity(0, 0, EntityParams(&unknown)), nullptr);
    EXPECT_EQ(client->SpawnEntity(0, 0, EntityParams(&none)), nullptr) << "\"(no classname)\" is no class";
    EntityRecord* second = client->SpawnEntity(0, 0, EntityParams(&probe));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->serial, 1825);
    EXPECT_EQ(second->serial, 1826) << "an unknown class takes no serial";
    EXPECT_FALSE(first->IsServerSide());
    EXPECT_EQ(static_cast<Probe*>(first->entity)->starts, 1) << "a map copy starts at once";
    EXPECT_EQ(second->listIndex, 1);
}
