#pragma once
// Base of both ends of a game link (the client game and the server's
// per-client link): its transports, the sequence window, fragment reassembly,
// the dispatch of message types to handlers, the round-trip time, the silence
// watch, and the sends that pick a transport and cut large payloads.
//
// Who may speak on the link: once bound, a message from another machine must
// claim the bound sender and come from the bound address (and port, when one
// is bound), else it is dropped. Messages made in this process always pass.
#include <cstdint>
#include <memory>

#include "game/data/UIElement.h"
#include "game/entity/FragmentReassembler.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetTransport.h"
#include "game/entity/ReceiveLink.h"

class EntityUpdateBuffer;
class UpdateStream;
struct MissionObjective;

class NetPeer : public UIElement, public ReceiveLink {
public:
    static constexpr uint32_t kLinkTimeoutMs = 90000;
    static constexpr int kPingSamples = 10;
    static constexpr int kPingRepliesIgnored = 3;
    // A sequence this far below the last one means the counter wrapped.
    static constexpr int32_t kSequenceWrapDistance = 10000;

    NetPeer();
    ~NetPeer() override;

    // Stores the id and both transports, then resets the sequence window, the
    // ping state, the stream ids and the reassembler. Clears a drop.
    void Connect(int32_t peerId, NetTransport* sendTransport, NetTransport* receiveTransport);
    void SetReceiveTransport(NetTransport* transport);
    void SetDirectTransport(NetTransport* transport);
    void SetDirectReceiveTransport(NetTransport* transport);

    // The receive transport, then the direct receive transport, into the target; the last result.
    int Poll(NetInbox& target);
    bool IsLinkAlive() const;

    // A message with the next program-wide sequence, the data and (when both are given) the second data.
    int SendMessage(int32_t target, int32_t sender, int32_t type, const void* data, uint32_t length, const void* second,
                    uint32_t secondLength, int mode);
    // Through the open direct transport, else the send transport; 0 without either.
    int Send(const NetMessage& message, int mode);
    int SendStream(int32_t target, int32_t sender, const UpdateStream& stream);
    int SendEntityUpdate(int32_t target, int32_t sender, const EntityUpdateBuffer& buffer);
    // The same, for a buffer sent once: a long update made with the stream
    // prefix moves its bytes into the message and leaves the buffer empty.
    int SendEntityUpdateOnce(int32_t target, int32_t sender, EntityUpdateBuffer& buffer);

    // The sequence window, then the dispatch by type. Peer ids and types come as the words of the signed values.
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* data,
                      uint32_t length, uintptr_t connection, uint32_t port) override;
    // The messages the transports polled for this peer.
    NetInbox& Inbox() { return inbox_; }

    // sender -1 accepts any claimed sender from the address; port 0 any port of it.
    void BindSender(int32_t sender, uint32_t address, uint16_t port);
    void UnbindSender() { bound_ = false; }
    // The bound sender's direct link comes from the address its connection was accepted from (0: none).
    void AcceptDirectOrigin(uint32_t address) { directOrigin_ = address; }

    // ReceiveLink: data from another machine unless the link is in-process.
    bool IsRemote() const override;
    // Stops taking messages and closes the sending transports; the peers'
    // update steps then see a dead link. Until the next Connect.
    void Drop(const char* reason) override;
    bool IsDropped() const { return dropped_; }

    int32_t PeerId() const { return peerId_; }
    uint32_t Ping() const { return ping_; }
    // The sender and origin of a message fit this link: its own client from its own machine.
    bool AcceptsOrigin(int32_t sender, uint32_t originAddress, uint16_t originPort) const;
    uint16_t LastSequence() const { return lastSequence_; }
    uint32_t LastReceiveTime() const { return lastReceiveTime_; }
    uint16_t NextStreamId() const { return nextStreamId_; }
    NetTransport* SendTransport() const { return sendTransport_.get(); }
    NetTransport* ReceiveTransport() const { return receiveTransport_.get(); }
    NetTransport* DirectTransport() const { return directSendTransport_.get(); }
    NetTransport* DirectReceiveTransport() const { return directReceiveTransport_.get(); }
    const FragmentReassembler& Reassembler() const { return reassembler_; }

protected:
    // The transport Send uses.
    NetTransport* PickSendTransport() const;

    // The handlers, by message type. Each gets the payload and its length; the
    // dispatch has checked the fixed part that the type's table row names.
    virtual void OnLeaveGame() {}                                     // 58
    virtual void OnUpdateHeader(const uint8_t*, uint32_t) {}          // 1
    virtual void OnInitialUpdate(const uint8_t*, uint32_t) {}         // 2
    virtual void SendReady() {}                                       // 3
    virtual void OnClientStarted(const uint8_t*, uint32_t) {}         // 4
    virtual void OnJoinRequest() {}                                   // 45
    virtual void OnInitialUpdateReceived(const uint8_t*, uint32_t) {} // 6
    virtual void OnClientReady() {}                                   // 7
    // 21: the u8, then the results block.
    virtual void OnMissionStats(const uint8_t*, const uint8_t*, uint32_t) {}
    virtual void OnAcknowledge(const uint8_t*, uint32_t) {}    // 5
    virtual void OnConsoleCommand(const uint8_t*, uint32_t) {} // 8: text, not terminated
    // 9: the 8-byte state head, then the packed variables.
    virtual void OnEntityState(const uint8_t*, const uint8_t*, uint32_t) {}
    virtual void OnPing(const uint8_t* data, uint32_t length);      // 10
    virtual void OnPingReply(const uint8_t* data, uint32_t length); // 11
    virtual void OnStatsRequest(const uint8_t*, uint32_t) {}        // 17
    // 18 and 24 (results form 1): the summary head, then count 8-byte objective summaries, all present.
    virtual void OnMissionStatus(const uint8_t*, const uint8_t*, uint32_t, int) {}
    virtual void OnPromptMessage(const uint8_t*, uint32_t) {}             // 25
    virtual float OnDialogLine(const uint8_t*, uint32_t) { return 0.0f; } // 23
    // 26: the 51-byte chat head, then the text.
    virtual void OnChat(const uint8_t*, const uint8_t*, uint32_t) {}
    virtual void OnScoreChange(const uint8_t*, uint32_t) {} // 94
    virtual void OnMessage52(const uint8_t*, uint32_t) {}
    virtual void OnMessage53(const uint8_t*, uint32_t) {}
    virtual void OnConnectionLost(const uint8_t*, uint32_t) {}           // 54
    virtual void OnServerGone() {}                                       // 60
    virtual void OnUserNotice(const uint8_t*, uint32_t) {}               // 55
    virtual void OnDirectLinkOffer(const uint8_t*, uint32_t) {}          // 46
    virtual void OnDirectLinkUp() {}                                     // 47
    virtual void OnNoDirectLink() {}                                     // 48
    virtual void OnEntityUpdateB(const uint8_t*, uint32_t) {}            // 49
    virtual void OnClientEntityUpdate(const uint8_t*, uint32_t) {}       // 50
    virtual void OnObjectiveRecord(std::unique_ptr<MissionObjective>) {} // 51
    // 88: the 15-byte head, then count 8-byte traces (none: count 0 and null).
    virtual void OnShotTrace(const uint8_t*, uint32_t, const uint8_t*) {}
    virtual void OnPlayerControl(const uint8_t*, int32_t) {} // 89

private:
    bool PassesSequenceWindow(uint16_t sequence);
    void Dispatch(int32_t sender, int32_t type, const uint8_t* data, uint32_t length);
    void ResetLinkState();

    NetInbox inbox_{*this};
    uint32_t ping_ = 0;
    uint32_t pingSamples_[kPingSamples] = {};
    int32_t pingRepliesSeen_ = 0;
    int32_t pingSlot_ = -1;
    uint16_t nextStreamId_ = 0;
    uint32_t lastReceiveTime_ = 0;
    uint16_t lastSequence_ = 0;
    FragmentReassembler reassembler_{*this};
    TransportRef<NetTransport> sendTransport_;
    TransportRef<NetTransport> receiveTransport_;
    TransportRef<NetTransport> directSendTransport_;
    TransportRef<NetTransport> directReceiveTransport_;
    int32_t peerId_ = -1;

    bool bound_ = false;
    int32_t boundSender_ = -1;
    uint32_t boundAddress_ = 0;
    uint16_t boundPort_ = 0;
    uint32_t directOrigin_ = 0;
    bool dropped_ = false;
};

// Sends the stream as one type-0 message, or cut into parts of the datagram size less 16.
int SendStreamFragmented(NetTransport& transport, int32_t target, int32_t sender, uint16_t streamId,
                         const UpdateStream& stream);
// An entity update as one message of its type while it fits a datagram, else as a one-record stream.
int SendMessageOrFragments(NetTransport& transport, int32_t target, int32_t sender, uint16_t streamId,
                           const EntityUpdateBuffer& buffer, EntityUpdateBuffer* taken = nullptr);
