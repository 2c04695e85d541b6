// Notifications decoded from hand-written messages, and the list layouts.
#include <gtest/gtest.h>

#include <functional>

#include "online/services/RoutingDataObjectOps.h"
#include "online/services/RoutingGroupOps.h"
#include "online/services/RoutingNotifications.h"
#include "online/services/tests/RoutingTestSupport.h"

namespace QenAPI::test {
namespace {

std::string Text(const SmartPtr<ByteBuffer>& block) {
    return block ? std::string(reinterpret_cast<const char*>(block->GetData()), block->GetLength()) : "<none>";
}

// A connection that is never connected: messages are handed to it directly,
// and completions run on the calling thread.
class Notifications : public ::testing::Test {
protected:
    // Nothing is pending in these tests, so an op made from a message has no completion of its own
    // and ends up at the catch-all.
    Notifications() { connection->SetCatchAllCompletion(all); }
    // Clearing the recorder drops the ops it kept, so a pointer returned by Receive must not be
    // used after this.
    ~Notifications() override {
        connection->CloseAndRelease();
        all->Clear();
    }

    // The one op the message made, with its status.
    AsyncOp* Receive(const Wire& message) {
        const size_t before = all->Count();
        connection->OnMsgReceived(message.Buffer());
        if (all->Count() != before + 1) return nullptr;
        status = all->Status(before);
        return all->Calls().back().op.get();
    }

    SmartPtr<RoutingConnection> connection{new RoutingConnection};
    SmartPtr<KeepingCompletion> all{new KeepingCompletion};
    WSStatus status = WS_None;
};

struct NoteCase {
    const char* name;
    Wire message;
    // Not the message's own type number: message 14, for example, makes an op of type 13.
    uint32_t opType;
    std::function<void(AsyncOp*)> check;
};

// Wraps a check on a concrete op class so that the table can hold checks for different classes in
// one type. The cast also proves the class, which the op type number alone would not.
template <class Op> std::function<void(AsyncOp*)> Expect(std::function<void(const Op&)> check) {
    // Captures the check by copy, since the table runs it long after Expect has returned. The
    // lambda returns nothing, as ASSERT_NE requires, and a failed assert leaves only the lambda,
    // not the test that called it.
    return [check](AsyncOp* op) {
        auto* typed = dynamic_cast<Op*>(op);
        ASSERT_NE(typed, nullptr);
        check(*typed);
    };
}

class NotificationTypes : public Notifications, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(NotificationTypes, DecodeEveryField) {
    AsyncOp* op = Receive(GetParam().message);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(status, WS_Success);
    EXPECT_EQ(static_cast<RoutingOp*>(op)->GetType(), GetParam().opType);
    GetParam().check(op);
    // A notification answers no request, so its op must not stay behind in the pending list.
    EXPECT_EQ(connection->PendingCount(), 0u);
}

// Each message lists its fields in the order they are read. Neighbouring fields mostly get
// different values, so that two swapped reads show up.
const NoteCase kNotes[] = {
    {"ClientFlagsChanged", Wire::Msg(6).U16(3).U32(0x20008), 6, Expect<RoutingClientFlagsChangedOp>([](const auto& op) {
         EXPECT_EQ(op.ClientId, 3);
         EXPECT_EQ(op.ClientFlags, 0x20008u);
     })},
    {"ClientJoinedGroup", Wire::Msg(7).U8(3).U16(5).U16(6).U8(2).Wide(u"Bo").U32(8), 7,
     Expect<RoutingClientJoinedGroupOp>([](const auto& op) {
         EXPECT_EQ(op.GroupId, 5);
         EXPECT_EQ(op.ClientId, 6);
         EXPECT_EQ(op.MemberFlags, 2);
         EXPECT_EQ(op.ClientName, u"Bo");
         EXPECT_EQ(op.ClientFlags, 8u);
         // The message starts with 3 and carries both a name and client flags. In the bare case
         // below it starts with 0 and ends after the member flags.
         EXPECT_TRUE(op.HasClientFlags);
     })},
    {"ClientJoinedGroupBare", Wire::Msg(7).U8(0).U16(5).U16(6).U8(2), 7,
     Expect<RoutingClientJoinedGroupOp>([](const auto& op) {
         EXPECT_EQ(op.ClientId, 6);
         EXPECT_TRUE(op.ClientName.empty());
         // Tells flags that were not sent from flags sent as 0.
         EXPECT_FALSE(op.HasClientFlags);
     })},
    {"ClientJoinedServer", Wire::Msg(8).U16(4).Wide(u"Cy").U32(1), 8,
     Expect<RoutingClientJoinedServerOp>([](const auto& op) {
         EXPECT_EQ(op.ClientId, 4);
         EXPECT_EQ(op.ClientName, u"Cy");
         EXPECT_EQ(op.ClientFlags, 1u);
     })},
    {"ClientLeftGroup", Wire::Msg(9).U16(5).U16(6), 9, Expect<RoutingClientLeftGroupOp>([](const auto& op) {
         EXPECT_EQ(op.GroupId, 5);
         EXPECT_EQ(op.ClientId, 6);
     })},
    {"ClientLeftServer", Wire::Msg(10).U16(6), 10,
     Expect<RoutingClientLeftServerOp>([](const auto& op) { EXPECT_EQ(op.ClientId, 6); })},
    {"DataObjectCreated", Wire::Msg(14).U16(2).Narrow("GAMEINFO").Wide(u"g1", 1).Block("abc"), 13,
     Expect<RoutingDataObjectCreatedOp>([](const auto& op) {
         EXPECT_EQ(op.LinkId, 2);
         EXPECT_EQ(op.DataType, "GAMEINFO");
         // The 1 passed to Wide makes the name's count a single byte, as object names have it; the
         // chat and group texts use the default.
         EXPECT_EQ(op.Name, u"g1");
         EXPECT_EQ(Text(op.Data), "abc");
     })},
    {"DataObjectDeleted", Wire::Msg(15).U16(2).Narrow("T").Wide(u"g1", 1), 14,
     Expect<RoutingDataObjectDeletedOp>([](const auto& op) {
         EXPECT_EQ(op.LinkId, 2);
         EXPECT_EQ(op.DataType, "T");
         EXPECT_EQ(op.Name, u"g1");
     })},
    {"DataObjectModified", Wire::Msg(16).U16(2).Narrow("T").Wide(u"g", 1).U16(7).U8(1).Block("zz"), 15,
     Expect<RoutingDataObjectModifiedOp>([](const auto& op) {
         EXPECT_EQ(op.Name, u"g");
         EXPECT_EQ(op.Offset, 7);
         EXPECT_TRUE(op.ModifyFlag);
         EXPECT_EQ(Text(op.Data), "zz");
     })},
    {"GroupCaptainChanged", Wire::Msg(31).U16(5).U16(9), 23, Expect<RoutingGroupCaptainChangedOp>([](const auto& op) {
         EXPECT_EQ(op.GroupId, 5);
         EXPECT_EQ(op.CaptainId, 9);
     })},
    {"GroupCreated", Wire::Msg(32).U16(5).Wide(u"Room").U16(256).U32(1).U32(0x603), 24,
     Expect<RoutingGroupCreatedOp>([](const auto& op) {
         EXPECT_EQ(op.GroupId, 5);
         EXPECT_EQ(op.Name, u"Room");
         // 256 is 0x0100, so reading only the low byte would give 0 and swapping the bytes would
         // give 1.
         EXPECT_EQ(op.MaxPlayers, 256);
         EXPECT_EQ(op.GroupFlags, 1u);
         EXPECT_EQ(op.GroupFlags2, 0x603u);
     })},
    {"GroupDeleted", Wire::Msg(33).U16(5), 25,
     Expect<RoutingGroupDeletedOp>([](const auto& op) { EXPECT_EQ(op.GroupId, 5); })},
    {"GroupFlagsChanged", Wire::Msg(34).U16(5).U32(2).U32(3), 26,
     Expect<RoutingGroupFlagsChangedOp>([](const auto& op) {
         EXPECT_EQ(op.GroupFlags, 2u);
         EXPECT_EQ(op.GroupFlags2, 3u);
     })},
    {"GroupInvitation", Wire::Msg(35).U16(5).U16(9).U8(1).Wide(u"come"), 27,
     Expect<RoutingGroupInvitationOp>([](const auto& op) {
         EXPECT_EQ(op.InviterId, 9);
         EXPECT_TRUE(op.Invited);
         EXPECT_EQ(op.Text, u"come");
     })},
    {"GroupJoinAttempt", Wire::Msg(36).U16(5).U16(6).Wide(u"let me").U8(4), 28,
     Expect<RoutingGroupJoinAttemptOp>([](const auto& op) {
         EXPECT_EQ(op.ClientId, 6);
         EXPECT_EQ(op.Text, u"let me");
         // Follows a text of variable length, so it is right only if the text was read to its
         // exact end.
         EXPECT_EQ(op.JoinFlags, 4);
     })},
    {"GroupMaxPlayersChanged", Wire::Msg(37).U16(5).U16(32), 29,
     Expect<RoutingGroupMaxPlayersChangedOp>([](const auto& op) { EXPECT_EQ(op.MaxPlayers, 32); })},
    {"GroupNameChanged", Wire::Msg(38).U16(5).Wide(u"New"), 31,
     Expect<RoutingGroupNameChangedOp>([](const auto& op) { EXPECT_EQ(op.Name, u"New"); })},
    {"GroupObserverCount", Wire::Msg(39).U16(5).U16(3), 32,
     Expect<RoutingGroupObserverCountOp>([](const auto& op) { EXPECT_EQ(op.ObserverCount, 3); })},
    {"MemberFlagsChanged", Wire::Msg(44).U16(5).U16(6).U8(0x81), 36,
     Expect<RoutingMemberFlagsChangedOp>([](const auto& op) {
         EXPECT_EQ(op.ClientId, 6);
         // 0x81 has the top bit set: kept as a signed byte it would be -127 and not equal 129.
         EXPECT_EQ(op.MemberFlags, 0x81);
     })},
    {"PeerChat", Wire::Msg(47).U16(6).U16(4).Wide(u"psst").U16(2).U16(1).U16(3), 39,
     Expect<RoutingPeerChatOp>([](const auto& op) {
         EXPECT_EQ(op.SenderId, 6);
         EXPECT_EQ(op.ChatFlags, 4);
         EXPECT_EQ(op.Text, u"psst");
         // The 2 before the ids is their count and must not turn up as a recipient.
         EXPECT_EQ(op.Recipients, (std::vector<uint16_t>{1, 3}));
     })},
    {"PeerChatNoRecipients", Wire::Msg(47).U16(6).U16(0).Wide(u"all").U16(0), 39,
     Expect<RoutingPeerChatOp>([](const auto& op) { EXPECT_TRUE(op.Recipients.empty()); })},
    {"PeerData", Wire::Msg(48).U16(6).Block("frame"), 40, Expect<RoutingPeerDataOp>([](const auto& op) {
         EXPECT_EQ(op.SenderId, 6);
         EXPECT_EQ(Text(op.Data), "frame");
     })},
    {"ServerAlert", Wire::Msg(57).Wide(u"mind"), 48,
     Expect<RoutingServerAlertOp>([](const auto& op) { EXPECT_EQ(op.Text, u"mind"); })},
    {"ServerShutdownAborted", Wire::Msg(58), 49, Expect<RoutingServerShutdownAbortedOp>([](const auto&) {})},
    {"ServerShutdownStarted", Wire::Msg(59).Wide(u"bye").U32(600), 50,
     Expect<RoutingServerShutdownStartedOp>([](const auto& op) {
         EXPECT_EQ(op.Text, u"bye");
         EXPECT_EQ(op.ShutdownValue, 600u);
     })},
    {"YouWereBanned", Wire::Msg(69).U16(5).U8(1).Wide(u"out").U32(7), 58,
     Expect<RoutingYouWereBannedOp>([](const auto& op) {
         EXPECT_EQ(op.GroupId, 5);
         EXPECT_TRUE(op.NoticeFlag);
         EXPECT_EQ(op.Text, u"out");
         EXPECT_EQ(op.NoticeValue, 7u);
     })},
    {"YouWereMuted", Wire::Msg(70).U16(5).U8(0).Wide(u"hush").U32(8), 59,
     Expect<RoutingYouWereMutedOp>([](const auto& op) {
         // The ban above sends 1 and this sends 0, so both values of the flag are covered.
         EXPECT_FALSE(op.NoticeFlag);
         EXPECT_EQ(op.Text, u"hush");
         EXPECT_EQ(op.NoticeValue, 8u);
     })},
    {"GroupMemberCount", Wire::Msg(71).U16(5).U16(11), 30, Expect<RoutingGroupMemberCountOp>([](const auto& op) {
         EXPECT_EQ(op.GroupId, 5);
         EXPECT_EQ(op.MemberCount, 11);
     })},
    {"DerivedServerType200", Wire::Msg(200, 8).Raw("body"), 60, Expect<RoutingDerivedServerOp>([](const auto& op) {
         EXPECT_EQ(op.MessageType, 200);
         // The bytes after the header are kept as they came, since the connection has no layout
         // for a derived server's message.
         EXPECT_EQ(Text(op.Body), "body");
         EXPECT_TRUE(op.IsDerivedServerOp());
     })},
};

INSTANTIATE_TEST_SUITE_P(AllTypes, NotificationTypes, ::testing::ValuesIn(kNotes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Notifications, CutShortCompletesWithUnpackFailure) {
    // The name's count says 10 units; the message ends after 4.
    ASSERT_NE(Receive(Wire::Msg(14).U16(2).Narrow("T").U8(10).Raw(std::string(8, 'a'))), nullptr);
    // Ten units need 20 bytes and only 8 follow. The op still completes, so a handler has to look
    // at the status before it uses the fields.
    EXPECT_EQ(status, WS_RoutingOp_ReplyUnpackFailure);
}

// Type 66 is a reply, and with no op pending it has no taker. Receive gives null because the
// recorder's count doesn't move.
TEST_F(Notifications, TypesWithoutAClassReachNobody) {
    EXPECT_EQ(Receive(Wire::Msg(66).I16(0)), nullptr);
    EXPECT_EQ(Receive(Wire::Msg(11)), nullptr);
}

// The count claims 65535 ids, or 131070 bytes, but only one id follows. Even that one must not be
// stored, so the count is held against the bytes left before any id is read.
TEST_F(Notifications, HugeCountInAShortMessageMakesNoRecipients) {
    AsyncOp* op = Receive(Wire::Msg(47).U16(6).U16(0).Wide(u"").U16(0xFFFF).U16(1));
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(status, WS_RoutingOp_ReplyUnpackFailure);
    EXPECT_TRUE(static_cast<RoutingPeerChatOp*>(op)->Recipients.empty());
}

// Calls HandleReply on an op that has no connection, so only the decoding is under test.
TEST(RoutingMemberList, ContentFlagsZeroGiveMembersWithoutClientRecords) {
    RoutingGetMembersOfGroupOp op;
    op.GroupId = 7;
    // In order: status 0, group 7, content flags 0, the list value, a count of 2, then the
    // records. The second record has four bytes more than its id and flags, which the op has to
    // pass over.
    const Wire reply = Wire()
                           .I16(0)
                           .U16(7)
                           .U8(0)
                           .U16(0x1234)
                           .U16(2)
                           .Record(Wire().U16(4).U8(1))
                           .Record(Wire().U16(9).U8(2).Raw("more"));
    ReadBuffer reader(reply.bytes.data(), static_cast<uint32_t>(reply.bytes.size()));
    EXPECT_EQ(op.HandleReply(RoutingGetMembersOfGroupOp::kReply, reader), WS_Success);
    EXPECT_EQ(op.ListValue, 0x1234);
    ASSERT_EQ(op.Members.size(), 2u);
    EXPECT_EQ(op.Members.at(9)->MemberFlags, 2);
    // Client is null when the content flags ask for no client data, so code that walks the members
    // must test it first.
    EXPECT_FALSE(op.Members.at(4)->Client);
    EXPECT_FALSE(op.Members.at(9)->Client);
}

// A group record: id, then the fields the content flags name.
Wire GroupList(uint16_t flags, std::initializer_list<Wire> records) {
    // The count is taken from the records given, so a test that needs a false count has to write
    // its bytes itself.
    Wire w = Wire().U16(flags).U16(static_cast<uint16_t>(records.size()));
    for (const Wire& record : records)
        w.Record(record);
    return w;
}

// 0x21 is 0x01 for the name plus 0x20 for the member count. The first record has seven bytes left
// after those, and the second group comes out right only if the parser moves on by the record's
// length and not by what it has read.
TEST(RoutingGroupList, NameAndMemberCountOnlySkipTheRestOfEachRecord) {
    RoutingGetGroupListOp op;
    const Wire list =
        GroupList(0x21, {Wire().U16(5).Wide(u"A").U16(3).Raw("ignored"), Wire().U16(6).Wide(u"B").U16(0)});
    ASSERT_TRUE(op.ParseGroupList(reinterpret_cast<const uint8_t*>(list.bytes.data()), list.bytes.size()));
    EXPECT_EQ(op.ContentFlags, 0x21);
    ASSERT_EQ(op.Groups.size(), 2u);
    const auto& a = op.Groups.at(5);
    EXPECT_EQ(a->Name, u"A");
    EXPECT_EQ(a->MemberCount, 3);
    // The captain's bit is not set, so the field keeps its default.
    EXPECT_EQ(a->CaptainId, 0);
    EXPECT_TRUE(a->Members.empty());
    EXPECT_EQ(op.Groups.at(6)->Name, u"B");
}

// With all bits set, the record reads as id 5, name "A", captain 9, 32 players at most, flags 1
// and 2, 4 observers and 2 members, then an id and a flag byte for each member. The fields carry
// no tags, so one read out of order would shift those after it.
TEST(RoutingGroupList, EveryFieldInItsOrderWithMembers) {
    RoutingGetGroupListOp op;
    const Wire list = GroupList(
        0xFF, {Wire().U16(5).Wide(u"A").U16(9).U16(32).U32(1).U32(2).U16(4).U16(2).U16(9).U8(1).U16(10).U8(0)});
    ASSERT_TRUE(op.ParseGroupList(reinterpret_cast<const uint8_t*>(list.bytes.data()), list.bytes.size()));
    const auto& g = op.Groups.at(5);
    EXPECT_EQ(g->CaptainId, 9);
    EXPECT_EQ(g->MaxPlayers, 32);
    EXPECT_EQ(g->GroupFlags, 1u);
    EXPECT_EQ(g->GroupFlags2, 2u);
    EXPECT_EQ(g->ObserverCount, 4); // before the member count
    EXPECT_EQ(g->MemberCount, 2);
    ASSERT_EQ(g->Members.size(), 2u);
    EXPECT_EQ(g->Members.at(9)->MemberFlags, 1);
    EXPECT_FALSE(g->Members.at(9)->Client);
}

// 0x80 announces members, but without 0x20 no count says how many there are. The three bytes are
// skipped with the rest of the record, and the parse still succeeds.
TEST(RoutingGroupList, MembersBitWithoutMemberCountStoresNoMembers) {
    RoutingGetGroupListOp op;
    const Wire list = GroupList(0x80, {Wire().U16(5).U16(9).U8(1)});
    ASSERT_TRUE(op.ParseGroupList(reinterpret_cast<const uint8_t*>(list.bytes.data()), list.bytes.size()));
    EXPECT_TRUE(op.Groups.at(5)->Members.empty());
}

// The lost byte belongs to the name "B", so the second group is dropped while the first stays. A
// false result therefore doesn't mean that Groups is empty.
TEST(RoutingGroupList, CutBytesGiveFalseAndKeepTheGroupsRead) {
    RoutingGetGroupListOp op;
    Wire list = GroupList(0x01, {Wire().U16(5).Wide(u"A"), Wire().U16(6).Wide(u"B")});
    list.bytes.resize(list.bytes.size() - 1);
    EXPECT_FALSE(op.ParseGroupList(reinterpret_cast<const uint8_t*>(list.bytes.data()), list.bytes.size()));
    ASSERT_EQ(op.Groups.size(), 1u);
    EXPECT_EQ(op.Groups.at(5)->Name, u"A");
}

// Unlike the cut list above, all the bytes the list promises are there; the record itself is too
// short. One byte is left where the captain needs two, and the group is not stored even though its
// id was read.
TEST(RoutingGroupList, RecordShorterThanItsFieldsIsRefused) {
    RoutingGetGroupListOp op;
    const Wire list = GroupList(0x02, {Wire().U16(5).U8(1)}); // the captain field would need two bytes
    EXPECT_FALSE(op.ParseGroupList(reinterpret_cast<const uint8_t*>(list.bytes.data()), list.bytes.size()));
    EXPECT_TRUE(op.Groups.empty());
}

TEST(RoutingObjects, CutBytesGiveFalseAndKeepTheObjectsRead) {
    RoutingReadDataObjectOp op;
    // Objects have no record length around them, so the second is found only if every field of the
    // first was read at its exact size.
    Wire list = Wire().U16(2).U16(1).Narrow("T").Wide(u"a", 1).Block("x").U16(2).Narrow("T").Wide(u"b", 1).Block("yy");
    ASSERT_TRUE(op.ParseObjects(reinterpret_cast<const uint8_t*>(list.bytes.data()), list.bytes.size()));
    ASSERT_EQ(op.Objects.size(), 2u);
    EXPECT_EQ(op.Objects[1]->Name, u"b");
    EXPECT_EQ(Text(op.Objects[1]->Data), "yy");
    // A fresh op, because the first one already holds two objects and would hide what the cut list
    // adds.
    RoutingReadDataObjectOp cut;
    list.bytes.resize(list.bytes.size() - 1);
    EXPECT_FALSE(cut.ParseObjects(reinterpret_cast<const uint8_t*>(list.bytes.data()), list.bytes.size()));
    ASSERT_EQ(cut.Objects.size(), 1u);
    // The missing byte is the last of "yy", so object 2 is left out and object 1 remains.
    EXPECT_EQ(cut.Objects[0]->LinkId, 1);
}

// A count that can't fit is refused before the first entry is made, unlike a cut list, which keeps
// the entries already read. The smallest object takes 6 bytes, so 65535 of them would need 393210,
// and only 6 follow the count.
TEST(RoutingLists, CountOf65535InAShortMessageMakesNothing) {
    // Each holds one whole entry after the count: read one by one, it would be made.
    const std::string objectList = Wire().U16(0xFFFF).U16(1).U8(0).U8(0).U16(0).bytes;
    RoutingReadDataObjectOp objects;
    EXPECT_FALSE(objects.ParseObjects(reinterpret_cast<const uint8_t*>(objectList.data()), objectList.size()));
    EXPECT_TRUE(objects.Objects.empty());
    // Content flags 0, the false count, then one record of length 2 that holds only id 5.
    const std::string groupList = Wire().U16(0).U16(0xFFFF).U16(2).U16(5).bytes;
    RoutingGetGroupListOp groups;
    EXPECT_FALSE(groups.ParseGroupList(reinterpret_cast<const uint8_t*>(groupList.data()), groupList.size()));
    EXPECT_TRUE(groups.Groups.empty());
}

} // namespace
} // namespace QenAPI::test
