/*
 * Turns the body of an unasked server message into the fields of a notification op.
 * MakeRoutingNotificationOp picks the class by message type, the template's HandleReply checks
 * that type again, and the class's ReadBody takes the fields off the reader. The order of the
 * reads is the wire layout, so swapping two lines misreads every field after them. Messages of
 * derived servers take another path: RoutingDerivedServerOp keeps their bytes unparsed.
 */
#include "online/services/RoutingNotifications.h"

#include "online/services/RoutingConnection.h"
#include "online/services/RoutingRecords.h"
#include "online/services/RoutingWire.h"

namespace QenAPI {

using namespace routing;

void RoutingClientFlagsChangedOp::ReadBody(ReadBuffer& reader) {
    ClientId = reader.ReadShort();
    ClientFlags = reader.ReadLong();
}

// The first byte says which optional fields end the message. With ContentFlags 0x2 there is no
// name, and the four bytes after MemberFlags are ClientFlags; with 0x3 the name comes before them;
// with 0 the body ends at MemberFlags.
void RoutingClientJoinedGroupOp::ReadBody(ReadBuffer& reader) {
    ContentFlags = reader.ReadByte();
    GroupId = reader.ReadShort();
    ClientId = reader.ReadShort();
    MemberFlags = reader.ReadByte();
    if (ContentFlags & kHasName) ClientName = ReadWide(reader);
    if (ContentFlags & kHasFlags) {
        ClientFlags = reader.ReadLong();
        // Set only after the read has succeeded, so it tells flags sent as 0 from flags that were
        // not sent.
        HasClientFlags = true;
    }
}

void RoutingClientJoinedServerOp::ReadBody(ReadBuffer& reader) {
    ClientId = reader.ReadShort();
    ClientName = ReadWide(reader);
    ClientFlags = reader.ReadLong();
}

void RoutingClientLeftGroupOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    ClientId = reader.ReadShort();
}

void RoutingClientLeftServerOp::ReadBody(ReadBuffer& reader) {
    ClientId = reader.ReadShort();
}

// Same fields in the same order as one entry of ReadObjectList, including the 1 passed for the
// name; a change of layout has to be made in both places.
void RoutingDataObjectCreatedOp::ReadBody(ReadBuffer& reader) {
    LinkId = reader.ReadShort();
    DataType = ReadNarrow(reader);
    Name = ReadWide(reader, 1);
    Data = ReadBlock(reader);
}

void RoutingDataObjectDeletedOp::ReadBody(ReadBuffer& reader) {
    LinkId = reader.ReadShort();
    DataType = ReadNarrow(reader);
    Name = ReadWide(reader, 1);
}

// Starts with the same three fields as the created and deleted messages. Offset and ModifyFlag are
// only stored: nothing here applies the change to an object.
void RoutingDataObjectModifiedOp::ReadBody(ReadBuffer& reader) {
    LinkId = reader.ReadShort();
    DataType = ReadNarrow(reader);
    Name = ReadWide(reader, 1);
    Offset = reader.ReadShort();
    ModifyFlag = reader.ReadBool();
    Data = ReadBlock(reader);
}

void RoutingGroupCaptainChangedOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    CaptainId = reader.ReadShort();
}

void RoutingGroupCreatedOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    Name = ReadWide(reader);
    MaxPlayers = reader.ReadShort();
    GroupFlags = reader.ReadLong();
    GroupFlags2 = reader.ReadLong();
}

void RoutingGroupDeletedOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
}

void RoutingGroupFlagsChangedOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    GroupFlags = reader.ReadLong();
    GroupFlags2 = reader.ReadLong();
}

void RoutingGroupInvitationOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    InviterId = reader.ReadShort();
    Invited = reader.ReadBool();
    Text = ReadWide(reader);
}

// JoinFlags comes after the text, so a message cut short there leaves Text filled and JoinFlags at
// 0.
void RoutingGroupJoinAttemptOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    ClientId = reader.ReadShort();
    Text = ReadWide(reader);
    JoinFlags = reader.ReadByte();
}

void RoutingGroupMaxPlayersChangedOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    MaxPlayers = reader.ReadShort();
}

void RoutingGroupNameChangedOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    Name = ReadWide(reader);
}

void RoutingGroupObserverCountOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    ObserverCount = reader.ReadShort();
}

void RoutingMemberFlagsChangedOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    ClientId = reader.ReadShort();
    MemberFlags = reader.ReadByte();
}

void RoutingPeerChatOp::ReadBody(ReadBuffer& reader) {
    SenderId = reader.ReadShort();
    ChatFlags = reader.ReadShort();
    Text = ReadWide(reader);
    // Clears the vector before filling it, so Recipients holds just this message's ids.
    ReadRecipients(reader, Recipients);
}

void RoutingPeerDataOp::ReadBody(ReadBuffer& reader) {
    SenderId = reader.ReadShort();
    Data = ReadBlock(reader);
}

void RoutingServerAlertOp::ReadBody(ReadBuffer& reader) {
    Text = ReadWide(reader);
}

void RoutingServerShutdownStartedOp::ReadBody(ReadBuffer& reader) {
    Text = ReadWide(reader);
    ShutdownValue = reader.ReadLong();
}

void RoutingYouWereBannedOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    NoticeFlag = reader.ReadBool();
    Text = ReadWide(reader);
    NoticeValue = reader.ReadLong();
}

// Field for field the layout of RoutingYouWereBannedOp; the message number alone tells the two
// apart.
void RoutingYouWereMutedOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    NoticeFlag = reader.ReadBool();
    Text = ReadWide(reader);
    NoticeValue = reader.ReadLong();
}

void RoutingGroupMemberCountOp::ReadBody(ReadBuffer& reader) {
    GroupId = reader.ReadShort();
    MemberCount = reader.ReadShort();
}

RoutingDerivedServerOp::RoutingDerivedServerOp(SmartPtr<RoutingConnection> connection)
    : RoutingOp(std::move(connection)) {
    // Marks the op so that IsDerivedServerOp is true, and so that BeginMessage, if used on it,
    // writes service byte 8 instead of 7.
    SetDerivedServerOp(true);
}

// Accepts every message type and never answers WS_RoutingOp_DontWantReply, so the first message
// offered finishes the op.
WSStatus RoutingDerivedServerOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    MessageType = messageType;
    // Taken before ReadBytes moves the reader. Calling Remaining inside the constructor call would
    // depend on the order in which the arguments are evaluated, which C++ leaves open. A message
    // with nothing after its header still gets a Body, of length 0.
    const uint32_t rest = reader.Remaining();
    Body = new ByteBuffer(reader.ReadBytes(rest), rest, false);
    return WS_Success;
}

namespace {

// One instance per class gives all constructors the same signature, so their addresses fit in one
// table. The new op goes straight into a SmartPtr of the base type.
template <class Op> SmartPtr<RoutingOp> Make(SmartPtr<RoutingConnection> connection) {
    return SmartPtr<RoutingOp>(new Op(std::move(connection)));
}

} // namespace

SmartPtr<RoutingOp> MakeRoutingNotificationOp(uint8_t messageType, SmartPtr<RoutingConnection> connection) {
    using Maker = SmartPtr<RoutingOp> (*)(SmartPtr<RoutingConnection>);
    // Each row takes its number from the class itself, so the number is written once, in the
    // header. A new notification class also needs a row here, or this function never makes it.
    // Message numbers must stay unique, because the first match wins.
    static constexpr struct {
        uint8_t message;
        Maker make;
    } kClasses[] = {
        {RoutingClientFlagsChangedOp::kMessage, &Make<RoutingClientFlagsChangedOp>},
        {RoutingClientJoinedGroupOp::kMessage, &Make<RoutingClientJoinedGroupOp>},
        {RoutingClientJoinedServerOp::kMessage, &Make<RoutingClientJoinedServerOp>},
        {RoutingClientLeftGroupOp::kMessage, &Make<RoutingClientLeftGroupOp>},
        {RoutingClientLeftServerOp::kMessage, &Make<RoutingClientLeftServerOp>},
        {RoutingDataObjectCreatedOp::kMessage, &Make<RoutingDataObjectCreatedOp>},
        {RoutingDataObjectDeletedOp::kMessage, &Make<RoutingDataObjectDeletedOp>},
        {RoutingDataObjectModifiedOp::kMessage, &Make<RoutingDataObjectModifiedOp>},
        {RoutingGroupCaptainChangedOp::kMessage, &Make<RoutingGroupCaptainChangedOp>},
        {RoutingGroupCreatedOp::kMessage, &Make<RoutingGroupCreatedOp>},
        {RoutingGroupDeletedOp::kMessage, &Make<RoutingGroupDeletedOp>},
        {RoutingGroupFlagsChangedOp::kMessage, &Make<RoutingGroupFlagsChangedOp>},
        {RoutingGroupInvitationOp::kMessage, &Make<RoutingGroupInvitationOp>},
        {RoutingGroupJoinAttemptOp::kMessage, &Make<RoutingGroupJoinAttemptOp>},
        {RoutingGroupMaxPlayersChangedOp::kMessage, &Make<RoutingGroupMaxPlayersChangedOp>},
        {RoutingGroupNameChangedOp::kMessage, &Make<RoutingGroupNameChangedOp>},
        {RoutingGroupObserverCountOp::kMessage, &Make<RoutingGroupObserverCountOp>},
        {RoutingMemberFlagsChangedOp::kMessage, &Make<RoutingMemberFlagsChangedOp>},
        {RoutingPeerChatOp::kMessage, &Make<RoutingPeerChatOp>},
        {RoutingPeerDataOp::kMessage, &Make<RoutingPeerDataOp>},
        {RoutingServerAlertOp::kMessage, &Make<RoutingServerAlertOp>},
        {RoutingServerShutdownAbortedOp::kMessage, &Make<RoutingServerShutdownAbortedOp>},
        {RoutingServerShutdownStartedOp::kMessage, &Make<RoutingServerShutdownStartedOp>},
        {RoutingYouWereBannedOp::kMessage, &Make<RoutingYouWereBannedOp>},
        {RoutingYouWereMutedOp::kMessage, &Make<RoutingYouWereMutedOp>},
        {RoutingGroupMemberCountOp::kMessage, &Make<RoutingGroupMemberCountOp>},
    };
    // The connection is moved only in the row that matches, and the function returns at once, so
    // it is never used after the move.
    for (const auto& entry : kClasses)
        if (entry.message == messageType) return entry.make(std::move(connection));
    // Reached for types without a row, such as the status reply 66 or the join reply 41; callers
    // have to check for null.
    return nullptr;
}

} // namespace QenAPI
