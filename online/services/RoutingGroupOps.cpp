/*
 * Sends the group requests and reads their replies. Replies to a join or a member query name their
 * group, so those ops decline a message about another group and leave it for the next waiting op.
 * Creating and joining may need several messages before they finish. List replies are parsed into
 * the op's own container, which the completion can then read.
 */
#include "online/services/RoutingGroupOps.h"

#include "online/services/RoutingConnection.h"
#include "online/services/RoutingWire.h"

namespace QenAPI {

using namespace routing;

void RoutingCreateGroupOp::SendRequest() {
    BeginMessage(kRequest);
    WriteBuffer& out = GetRequestBuffer();
    out.AppendShort(GroupId);
    AppendWide(out, Name);
    AppendWide(out, Password);
    out.AppendShort(MaxPlayers);
    // The join byte goes before the two flag words, unlike the argument order of CreateGroup.
    out.AppendByte(JoinAfterCreate);
    out.AppendLong(GroupFlags);
    out.AppendLong(GroupFlags2);
    SendAndAwait(true);
}

WSStatus RoutingCreateGroupOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    if (messageType == kReply) {
        const WSStatus status = static_cast<int16_t>(reader.ReadShort());
        // A failed create ends the op at once, since no join will follow.
        if (status != WS_Success) return status;
        GroupId = reader.ReadShort();
        Name = ReadWide(reader);
        // With JoinAfterCreate set, a good create reply is only half the answer; the join reply
        // then supplies the final status.
        return JoinAfterCreate ? WS_RoutingOp_NeedMoreReplies : WS_Success;
    }
    // The join that follows the create names the new group; its id is not compared.
    if (messageType == RoutingJoinGroupOp::kReply && JoinAfterCreate) return static_cast<int16_t>(reader.ReadShort());
    return WS_RoutingOp_DontWantReply;
}

void RoutingJoinGroupOp::SendRequest() {
    BeginMessage(kRequest);
    WriteBuffer& out = GetRequestBuffer();
    out.AppendShort(GroupId);
    AppendWide(out, Password);
    AppendWide(out, Comment);
    out.AppendByte(JoinFlags);
    out.AppendByte(JoinOption);
    SendAndAwait(true);
}

WSStatus RoutingJoinGroupOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    if (messageType == kReply) {
        const WSStatus status = static_cast<int16_t>(reader.ReadShort());
        // The id is checked before the status is used, so another group's failure cannot end this
        // join.
        if (reader.ReadShort() != GroupId) return WS_RoutingOp_DontWantReply;
        Comment = ReadWide(reader);
        // Pending means that a later join reply will bring the decision, so the op stays queued
        // and passes through here again.
        if (status == WS_RoutingServG2_Pending) return WS_RoutingOp_NeedMoreReplies;
        if (status != WS_Success) return status;
        return (JoinFlags & kWantMembers) ? WS_RoutingOp_NeedMoreReplies : WS_Success;
    }
    if (messageType == RoutingGetMembersOfGroupOp::kReply) {
        RoutingGetMembersOfGroupOp scratch(GetConnection());
        // The borrowed parser compares ids too, so it needs this group's id or it would decline
        // the list. Its result is returned as it stands, including a refusal for another group.
        scratch.GroupId = GroupId;
        const WSStatus status = scratch.HandleReply(messageType, reader);
        if (status == WS_Success) Members = std::move(scratch.Members);
        return status;
    }
    return WS_RoutingOp_DontWantReply;
}

void RoutingLeaveGroupOp::SendRequest() {
    BeginMessage(kRequest);
    GetRequestBuffer().AppendShort(GroupId);
    SendAndAwait(true);
}

WSStatus RoutingLeaveGroupOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    return HandleStatusReply(messageType, reader);
}

void RoutingGetGroupListOp::SendRequest() {
    Groups.clear();
    BeginMessage(kRequest);
    GetRequestBuffer().AppendShort(ContentFlags);
    SendAndAwait(true);
}

WSStatus RoutingGetGroupListOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    if (messageType != kReply) return WS_RoutingOp_DontWantReply;
    const WSStatus status = static_cast<int16_t>(reader.ReadShort());
    if (status != WS_Success) return status;
    Groups.clear();
    // The list is read by the same ContentFlags that were sent, so the field must not change while
    // the request is waiting.
    ReadGroupList(reader, GetConnection().get(), ContentFlags, Groups);
    return WS_Success;
}

bool RoutingGetGroupListOp::ParseGroupList(const uint8_t* bytes, uint32_t length) {
    Groups.clear();
    ReadBuffer reader(bytes, length);
    try {
        ReadGroupList(reader, GetConnection().get(), ContentFlags, Groups);
    } catch (const ReadBufferException&) {
        // After a false result Groups may hold only part of the list.
        return false;
    }
    return true;
}

void RoutingGetMembersOfGroupOp::SendRequest() {
    Members.clear();
    BeginMessage(kRequest);
    GetRequestBuffer().AppendShort(GroupId);
    SendAndAwait(true);
}

WSStatus RoutingGetMembersOfGroupOp::HandleReply(uint8_t messageType, ReadBuffer& reader) {
    if (messageType != kReply) return WS_RoutingOp_DontWantReply;
    const WSStatus status = static_cast<int16_t>(reader.ReadShort());
    // The status comes first on the wire and has to be read to reach the id, but it counts only
    // once the group matches.
    if (reader.ReadShort() != GroupId) return WS_RoutingOp_DontWantReply;
    if (status != WS_Success) return status;
    ReadMemberList(reader, GetConnection().get(), ContentFlags, ListValue, Members);
    return WS_Success;
}

} // namespace QenAPI
