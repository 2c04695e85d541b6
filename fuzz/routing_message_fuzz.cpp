// Routing messages from a server: the input is a run of frames, each behind a
// u16 length, handed to a connection that holds one waiting op of every
// request class and the lobby's completions, so each reply and notification
// is decoded, completed and turned into its lobby event, which a module reads.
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

// Reads every event it is given, as a screen would.
class ReadingModule : public LobbyModule {
public:
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override {
        for (uint32_t i = 0; i < payloadLength; ++i)
            sum_ += payload[i];
        LobbyModule::OnNetMessage(sequence, target, sender, type, payload, payloadLength, connection, port);
    }

private:
    uint32_t sum_ = 0;
};

// The lobby's completion for each op type it starts or subscribes to.
const struct {
    uint32_t type;
    LobbyCompletionFunction post;
} kLobbyCompletions[] = {
    {RoutingClientFlagsChangedOp::kType, PostClientFlagsChanged},
    {RoutingClientJoinedGroupOp::kType, PostClientJoined},
    {RoutingClientLeftGroupOp::kType, PostClientLeft},
    {RoutingDataObjectCreatedOp::kType, PostObjectCreated},
    {RoutingDataObjectDeletedOp::kType, PostObjectDeleted},
    {RoutingDataObjectModifiedOp::kType, PostObjectModified},
    {RoutingPeerChatOp::kType, PostPeerChat},
    {RoutingPeerDataOp::kType, PostPeerData},
    {RoutingRegisterClientOp::kType, PostRegistered},
    {RoutingJoinGroupOp::kType, PostJoined},
    {RoutingGetMembersOfGroupOp::kType, PostMemberList},
    {RoutingCreateGroupOp::kType, PostGroupCreated},
    {RoutingDetectFirewallOp::kType, PostFirewallTested},
    {RoutingReadDataObjectOp::kType, PostSubscription},
    {RoutingCreateDataObjectOp::kType, PostGameInfoPublished},
};

// Reads what a subscriber would read of the ops the lobby does not handle.
class TouchingCompletion : public AsyncOpCompletion {
public:
    void Complete(SmartPtr<AsyncOp> op) override {
        auto* routing = static_cast<RoutingOp*>(op.get());
        sink_ += static_cast<size_t>(op->GetStatus()) + routing->GetType();
        if (auto* derived = dynamic_cast<RoutingDerivedServerOp*>(routing))
            sink_ += derived->Body ? derived->Body->GetLength() : 0;
        else if (auto* groups = dynamic_cast<RoutingGetGroupListOp*>(routing))
            for (const auto& [id, group] : groups->Groups)
                sink_ += id + WStringToString(group->Name).size() + group->Members.size();
        else if (auto* reg = dynamic_cast<RoutingRegisterClientOp*>(routing))
            for (const auto& [id, client] : reg->Clients)
                sink_ += id + WStringToString(client->ClientName).size();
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
    ReadingModule module;
    module.Start();
    SmartPtr<RoutingConnection> connection(new RoutingConnection);
    connection->SetCatchAllCompletion(SmartPtr<AsyncOpCompletion>(new TouchingCompletion));
    for (const auto& entry : kLobbyCompletions)
        connection->SetTypeCompletion(entry.type, module.Completion(entry.post));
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
    module.Pump();
    return 0;
}
