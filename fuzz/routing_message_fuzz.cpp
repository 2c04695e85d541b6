// Routing messages from a server: the input is a run of frames, each behind a
// u16 length, handed to a connection that holds one waiting op of every
// request class and a completion for every op type (the lobby's where it has
// one, so its events are built and delivered), so each reply and each
// notification is decoded and completed.
#include <cstddef>
#include <cstdint>

#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/LobbyModule.h"
#include "online/core/StringConvert.h"
#include "online/services/RoutingClientOps.h"
#include "online/services/RoutingConnection.h"
#include "online/services/RoutingDataObjectOps.h"
#include "online/services/RoutingGroupOps.h"
#include "online/services/RoutingMessageOps.h"
#include "online/services/RoutingNotifications.h"
#include "platform/platform.h"

using namespace QenAPI;

namespace {

// Reads what a subscriber would read of the op.
class TouchingCompletion : public AsyncOpCompletion {
public:
    void Complete(SmartPtr<AsyncOp> op) override {
        auto* routing = static_cast<RoutingOp*>(op.get());
        sink_ += static_cast<size_t>(op->GetStatus()) + routing->GetType();
        if (auto* chat = dynamic_cast<RoutingPeerChatOp*>(routing))
            sink_ += WStringToString(chat->Text).size() + chat->Recipients.size();
        else if (auto* data = dynamic_cast<RoutingPeerDataOp*>(routing))
            sink_ += data->Data ? data->Data->GetLength() : 0;
        else if (auto* joined = dynamic_cast<RoutingClientJoinedGroupOp*>(routing))
            sink_ += WStringToString(joined->ClientName).size();
        else if (auto* created = dynamic_cast<RoutingDataObjectCreatedOp*>(routing))
            sink_ += created->DataType.size() + WStringToString(created->Name).size();
        else if (auto* join = dynamic_cast<RoutingJoinGroupOp*>(routing))
            for (const auto& [id, member] : join->Members)
                sink_ += id + (member->Client ? member->Client->ClientName.size() : 0);
        else if (auto* read = dynamic_cast<RoutingReadDataObjectOp*>(routing))
            for (const auto& object : read->Objects)
                sink_ += object->Data->GetLength();
    }

private:
    size_t sink_ = 0;
};

// Reads every event it is handed and takes the operation an event carries.
class LobbySink : public LobbyModule {
public:
    void OnNetMessage(uint32_t, uint32_t, uint32_t, uint32_t type, const uint8_t* payload, uint32_t length, uintptr_t,
                      uint32_t) override {
        for (uint32_t i = 0; i < length; ++i)
            sink_ += payload[i];
        sink_ += type;
        if (SmartPtr<AsyncOp> op = TakeLobbyEventOperation<AsyncOp>()) sink_ += static_cast<size_t>(op->GetStatus());
    }

private:
    size_t sink_ = 0;
};

template <class Op> SmartPtr<Op> Pending(RoutingConnection& connection) {
    return SmartPtr<Op>(new Op(&connection));
}

void AddOneOfEach(RoutingConnection& c) {
    auto reg = Pending<RoutingRegisterClientOp>(c);
    reg->RegisterFlags = RoutingRegisterClientOp::kWantClientList;
    c.AddPendingOp(reg);
    c.AddPendingOp(Pending<RoutingDisconnectClientOp>(c));
    c.AddPendingOp(Pending<RoutingGetClientListOp>(c));
    auto groups = Pending<RoutingGetGroupListOp>(c);
    groups->ContentFlags = 0xFF;
    c.AddPendingOp(groups);
    auto members = Pending<RoutingGetMembersOfGroupOp>(c);
    members->GroupId = 1;
    c.AddPendingOp(members);
    auto create = Pending<RoutingCreateGroupOp>(c);
    create->JoinAfterCreate = 1;
    c.AddPendingOp(create);
    auto join = Pending<RoutingJoinGroupOp>(c);
    join->GroupId = 1;
    join->JoinFlags = RoutingJoinGroupOp::kWantMembers;
    c.AddPendingOp(join);
    c.AddPendingOp(Pending<RoutingLeaveGroupOp>(c));
    c.AddPendingOp(Pending<RoutingSetClientFlagsOp>(c));
    c.AddPendingOp(Pending<RoutingDetectFirewallOp>(c));
    auto chat = Pending<RoutingSendChatOp>(c);
    chat->ChatFlags = RoutingSendChatOp::kWantStatus;
    c.AddPendingOp(chat);
    auto data = Pending<RoutingSendDataOp>(c);
    data->SendFlags = RoutingSendDataOp::kWantStatus;
    c.AddPendingOp(data);
    c.AddPendingOp(Pending<RoutingCreateDataObjectOp>(c));
    c.AddPendingOp(Pending<RoutingDeleteDataObjectOp>(c));
    c.AddPendingOp(Pending<RoutingReadDataObjectOp>(c));
    c.AddPendingOp(Pending<RoutingUnsubscribeDataObjectOp>(c));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = plat::Initialise(plat::Backend::Headless);
    (void)started;
    SmartPtr<RoutingConnection> connection(new RoutingConnection);
    auto* lobby = new LobbySink;
    lobby->Start();
    for (uint32_t type = 0; type < RoutingConnection::kTypeCount; ++type)
        if (LobbyCompletionFunction post = LobbyCompletionForType(type))
            connection->SetTypeCompletion(type, lobby->Completion(post));
        else
            connection->SetTypeCompletion(type, SmartPtr<AsyncOpCompletion>(new TouchingCompletion));
    AddOneOfEach(*connection);
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t n = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
        at += 2;
        // The first frame's high bit of its length turns derived-server ops off.
        if (at == 2 && (data[1] & 0x80)) connection->SetDerivedServerOpsEnabled(false);
        connection->OnMsgReceived(SmartPtr<ByteBuffer>(new ByteBuffer(data + at, static_cast<uint32_t>(n), false)));
        at += n;
    }
    // Breaks the cycles between the connection and its waiting ops.
    connection->CloseAndRelease();
    lobby->Pump();
    lobby->Release();
    return 0;
}
