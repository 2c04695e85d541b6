// The game-facing calls of the routing connection: each fills its request
// and starts it with no time limit.
#include "online/services/RoutingClientOps.h"
#include "online/services/RoutingConnection.h"
#include "online/services/RoutingDataObjectOps.h"
#include "online/services/RoutingGroupOps.h"
#include "online/services/RoutingMessageOps.h"

namespace QenAPI {

// The string views are copied into the op's own strings, so the caller's text need only live until
// this call returns. With bit 0x4 set in registerFlags the op waits for the client list as well as
// the register reply. After a success its ClientName and RegisterValue1 hold what the server sent
// back, not what was passed in here.
void RoutingConnection::Register(std::u16string_view clientName, std::u16string_view password, uint32_t value1,
                                 uint32_t value2, uint32_t registerFlags, uint32_t value4,
                                 SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingRegisterClientOp> op(new RoutingRegisterClientOp(this));
    op->ClientName = clientName;
    op->Password = password;
    op->RegisterValue1 = value1;
    op->RegisterValue2 = value2;
    op->RegisterFlags = registerFlags;
    op->RegisterValue4 = value4;
    // A null completion is allowed: the op then gets the default for its type, or the catch-all,
    // when it joins the waiting ops.
    Start(op, std::move(completion));
}

// There are no fields to fill, so the op goes straight to Start. It sends with no reply awaited,
// so the completion cannot serve as proof that the server saw the request.
void RoutingConnection::Disconnect(SmartPtr<AsyncOpCompletion> completion) {
    Start(SmartPtr<RoutingOp>(new RoutingDisconnectClientOp(this)), std::move(completion));
}

// The group id does double duty: it is sent, and the reply is accepted only if it names the same
// group. Two such requests for different groups can therefore wait side by side.
void RoutingConnection::GetMembersOfGroup(uint16_t groupId, SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingGetMembersOfGroupOp> op(new RoutingGetMembersOfGroupOp(this));
    op->GroupId = groupId;
    Start(op, std::move(completion));
}

// A non-zero joinAfterCreate makes this one op span two replies, the create and then the join, and
// a failed create ends it at the first. On success the server's id and name replace the ones given
// here.
void RoutingConnection::CreateGroup(uint16_t groupId, std::u16string_view name, std::u16string_view password,
                                    uint16_t maxPlayers, uint32_t groupFlags, uint8_t joinAfterCreate,
                                    uint32_t groupFlags2, SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingCreateGroupOp> op(new RoutingCreateGroupOp(this));
    op->GroupId = groupId;
    op->Name = name;
    op->Password = password;
    op->MaxPlayers = maxPlayers;
    op->GroupFlags = groupFlags;
    op->JoinAfterCreate = joinAfterCreate;
    op->GroupFlags2 = groupFlags2;
    Start(op, std::move(completion));
}

// A single reply may not end the join: it goes on waiting while the server reports it as pending,
// or when joinFlags asks for the member list.
void RoutingConnection::JoinGroup(uint16_t groupId, std::u16string_view password, std::u16string_view comment,
                                  uint8_t joinFlags, uint8_t joinOption, SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingJoinGroupOp> op(new RoutingJoinGroupOp(this));
    op->GroupId = groupId;
    op->Password = password;
    op->Comment = comment;
    op->JoinFlags = joinFlags;
    op->JoinOption = joinOption;
    Start(op, std::move(completion));
}

void RoutingConnection::LeaveGroup(uint16_t groupId, SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingLeaveGroupOp> op(new RoutingLeaveGroupOp(this));
    op->GroupId = groupId;
    Start(op, std::move(completion));
}

// The arguments are stored in order but sent in another: a call with 1, 2, 3, 4 goes out as 3, 4,
// 1, 2.
void RoutingConnection::SetClientFlags(uint16_t first, uint32_t second, uint32_t third, uint32_t fourth,
                                       SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingSetClientFlagsOp> op(new RoutingSetClientFlagsOp(this));
    op->Value1 = first;
    op->Value2 = second;
    op->Value3 = third;
    op->Value4 = fourth;
    Start(op, std::move(completion));
}

// With listenFirst set, the op opens its own listener on the port and sends the number actually
// bound. With zero it opens none and sends the port as given.
void RoutingConnection::DetectFirewall(uint16_t port, uint32_t waitTime, uint8_t listenFirst,
                                       SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingDetectFirewallOp> op(new RoutingDetectFirewallOp(this));
    op->Port = port;
    op->WaitTime = waitTime;
    op->ListenFirst = listenFirst;
    Start(op, std::move(completion));
}

void RoutingConnection::SendChat(std::u16string_view text, uint16_t chatFlags, std::vector<uint16_t> recipients,
                                 SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingSendChatOp> op(new RoutingSendChatOp(this));
    op->Text = text;
    op->ChatFlags = chatFlags;
    // The list was taken by value, so moving it gives the op its own copy without a second
    // allocation.
    op->Recipients = std::move(recipients);
    Start(op, std::move(completion));
}

void RoutingConnection::SendChatTo(std::u16string_view text, uint16_t chatFlags, uint16_t clientId,
                                   SmartPtr<AsyncOpCompletion> completion) {
    // The braces build a list holding one id: clientId 5 gives the single recipient 5, not five
    // empty entries.
    SendChat(text, chatFlags, {clientId}, std::move(completion));
}

// Only the reference to the buffer is handed over; the bytes are not copied here, so a caller that
// keeps its own reference should leave them unchanged while the request is being sent.
void RoutingConnection::SendData(SmartPtr<ByteBuffer> data, uint8_t sendFlags, std::vector<uint16_t> recipients,
                                 SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingSendDataOp> op(new RoutingSendDataOp(this));
    op->Data = std::move(data);
    op->SendFlags = sendFlags;
    op->Recipients = std::move(recipients);
    Start(op, std::move(completion));
}

void RoutingConnection::SendDataTo(SmartPtr<ByteBuffer> data, uint8_t sendFlags, uint16_t clientId,
                                   SmartPtr<AsyncOpCompletion> completion) {
    SendData(std::move(data), sendFlags, {clientId}, std::move(completion));
}

void RoutingConnection::CreateDataObject(uint8_t objectFlags, uint16_t linkId, std::string_view dataType,
                                         std::u16string_view name, SmartPtr<ByteBuffer> data,
                                         SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingCreateDataObjectOp> op(new RoutingCreateDataObjectOp(this));
    op->ObjectFlags = objectFlags;
    op->LinkId = linkId;
    op->DataType = dataType;
    op->Name = name;
    op->Data = std::move(data);
    Start(op, std::move(completion));
}

// Link id, data type and name together pick the object, so they must equal those used at creation.
void RoutingConnection::DeleteDataObject(uint16_t linkId, std::string_view dataType, std::u16string_view name,
                                         SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingDeleteDataObjectOp> op(new RoutingDeleteDataObjectOp(this));
    op->LinkId = linkId;
    op->DataType = dataType;
    op->Name = name;
    Start(op, std::move(completion));
}

SmartPtr<AsyncOp> RoutingConnection::SubscribeDataObject(uint16_t linkId, std::string_view dataType,
                                                         uint8_t objectFlags, SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingReadDataObjectOp> op(new RoutingReadDataObjectOp(this));
    op->LinkId = linkId;
    op->DataType = dataType;
    op->ObjectFlags = objectFlags;
    // This flag alone turns the read into a subscription: the op sends message 67 in place of 50,
    // and the reply is parsed the same way.
    op->Subscribe = true;
    Start(op, std::move(completion));
    // The second pointer is made from the raw one while op still owns the object, which works only
    // because the reference count lives in the object itself. The op may already have finished by
    // the time the caller gets it.
    return SmartPtr<AsyncOp>(op.get());
}

// This is a separate request that does not touch the op returned by SubscribeDataObject. It
// carries no object name, only link id, type and flags.
void RoutingConnection::UnsubscribeDataObject(uint16_t linkId, std::string_view dataType, uint8_t objectFlags,
                                              SmartPtr<AsyncOpCompletion> completion) {
    SmartPtr<RoutingUnsubscribeDataObjectOp> op(new RoutingUnsubscribeDataObjectOp(this));
    op->LinkId = linkId;
    op->DataType = dataType;
    op->ObjectFlags = objectFlags;
    Start(op, std::move(completion));
}

} // namespace QenAPI
