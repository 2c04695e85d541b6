#pragma once
// The kept-open connection to a routing server. Over it the client sends
// requests and receives their replies and unasked notifications in any mix;
// each incoming message is matched to the operation it belongs to by its
// content: a notification op made for it first, then the waiting requests
// in the order they were registered. Replies carry no request number, so two
// requests of the same kind are answered in the order they were sent.
//
// Pending operations and this connection hold one another until the
// connection closes: a close kills them all (100002).
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "online/core/ByteBuffer.h"
#include "online/core/Completion.h"
#include "online/core/SmartPtr.h"
#include "online/services/RoutingOp.h"
#include "online/services/RoutingRecords.h"
#include "online/services/ServerConnection.h"

namespace QenAPI {

class RoutingConnection : public ServerConnection {
public:
    // Operation types run from 0 to 60; each may have a default completion.
    static constexpr uint32_t kTypeCount = 61;

    RoutingConnection();
    ~RoutingConnection() override;

    // Default completions, for ops that have none of their own: by op type,
    // else the catch-all. Set them before connecting.
    void SetTypeCompletion(uint32_t opType, SmartPtr<AsyncOpCompletion> completion);
    void SetCatchAllCompletion(SmartPtr<AsyncOpCompletion> completion);
    void SetDefaultCompletion(RoutingOp& op);

    // Gives the op its default completion and appends it to the waiting ops.
    void AddPendingOp(SmartPtr<RoutingOp> op);
    size_t PendingCount();

    // A notification op for an incoming message, or none.
    SmartPtr<RoutingOp> CreateNotificationOp(uint8_t messageType, bool derived);

    // When false, messages from a derived server reach only pending ops
    // that are marked for one.
    void SetDerivedServerOpsEnabled(bool enabled);
    bool GetDerivedServerOpsEnabled();

    // Each framed message as it arrived, without its length field.
    void OnMsgReceived(const SmartPtr<ByteBuffer>& message) override;

    virtual SmartPtr<RoutingClientInfo> NewClientInfo();
    virtual SmartPtr<RoutingMemberInfo> NewMemberInfo();
    virtual SmartPtr<RoutingGroupInfo> NewGroupInfo();
    virtual SmartPtr<RoutingOp> NewDerivedServerOp(uint8_t messageType);

    // The game-facing calls: each makes its request, gives it the completion
    // (none leaves the default) and starts it. The outcome comes only
    // through the completion; requests that expect no reply never complete.
    void Register(std::u16string_view clientName, std::u16string_view password, uint32_t value1, uint32_t value2,
                  uint32_t registerFlags, uint32_t value4, SmartPtr<AsyncOpCompletion> completion);
    void Disconnect(SmartPtr<AsyncOpCompletion> completion);
    void GetMembersOfGroup(uint16_t groupId, SmartPtr<AsyncOpCompletion> completion);
    void CreateGroup(uint16_t groupId, std::u16string_view name, std::u16string_view password, uint16_t maxPlayers,
                     uint32_t groupFlags, uint8_t joinAfterCreate, uint32_t groupFlags2,
                     SmartPtr<AsyncOpCompletion> completion);
    void JoinGroup(uint16_t groupId, std::u16string_view password, std::u16string_view comment, uint8_t joinFlags,
                   uint8_t joinOption, SmartPtr<AsyncOpCompletion> completion);
    void LeaveGroup(uint16_t groupId, SmartPtr<AsyncOpCompletion> completion);
    void SetClientFlags(uint16_t first, uint32_t second, uint32_t third, uint32_t fourth,
                        SmartPtr<AsyncOpCompletion> completion);
    void DetectFirewall(uint16_t port, uint32_t waitTime, uint8_t listenFirst, SmartPtr<AsyncOpCompletion> completion);
    void SendChat(std::u16string_view text, uint16_t chatFlags, std::vector<uint16_t> recipients,
                  SmartPtr<AsyncOpCompletion> completion);
    void SendChatTo(std::u16string_view text, uint16_t chatFlags, uint16_t clientId,
                    SmartPtr<AsyncOpCompletion> completion);
    void SendData(SmartPtr<ByteBuffer> data, uint8_t sendFlags, std::vector<uint16_t> recipients,
                  SmartPtr<AsyncOpCompletion> completion);
    void SendDataTo(SmartPtr<ByteBuffer> data, uint8_t sendFlags, uint16_t clientId,
                    SmartPtr<AsyncOpCompletion> completion);
    void CreateDataObject(uint8_t objectFlags, uint16_t linkId, std::string_view dataType, std::u16string_view name,
                          SmartPtr<ByteBuffer> data, SmartPtr<AsyncOpCompletion> completion);
    void DeleteDataObject(uint16_t linkId, std::string_view dataType, std::u16string_view name,
                          SmartPtr<AsyncOpCompletion> completion);
    // The subscription's operation, which lasts until it is killed or the connection closes.
    SmartPtr<AsyncOp> SubscribeDataObject(uint16_t linkId, std::string_view dataType, uint8_t objectFlags,
                                          SmartPtr<AsyncOpCompletion> completion);
    void UnsubscribeDataObject(uint16_t linkId, std::string_view dataType, uint8_t objectFlags,
                               SmartPtr<AsyncOpCompletion> completion);

protected:
    // Kills every pending op, then the base's operations; under the lock.
    void KillAllOps() override;
    void ReleaseHandlers() override;
    // Each op a message finished, before its completion runs.
    virtual void OnOpCompleted(const SmartPtr<RoutingOp>& op) { (void)op; }

private:
    void Start(const SmartPtr<RoutingOp>& op, SmartPtr<AsyncOpCompletion> completion);
    void FinishMatched(const SmartPtr<RoutingOp>& op, WSStatus status);

    std::deque<SmartPtr<RoutingOp>> pending_;
    SmartPtr<AsyncOpCompletion> typeCompletions_[kTypeCount];
    SmartPtr<AsyncOpCompletion> catchAll_;
    bool derivedServerOpsEnabled_ = true;
};

} // namespace QenAPI
