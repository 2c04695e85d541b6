/*
 * Turns polled messages into handler calls for one end of a link and tracks whether that link
 * still lives. Poll lets the transports fill an inbox; dispatching the peer's own inbox calls
 * OnNetMessage, which tests the drop flag, origin, sequence, type and length in that order, then
 * passes the payload to the reassembler or to Dispatch. The length test has to come first because
 * Dispatch, OnPing and OnPingReply read fixed offsets without testing again. Connect starts a link
 * afresh, and Drop shuts it until the next Connect.
 */
#include "game/entity/NetPeer.h"

#include "game/data/MissionObjective.h"
#include "game/entity/GameError.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetSetup.h"
#include "game/entity/WireBytes.h"
#include "platform/clock.h"

NetPeer::NetPeer() {
    Connect(kNoPeerId, nullptr, nullptr);
}

NetPeer::~NetPeer() = default;

// The sender binding, the direct origin and the direct transports are not touched, so they carry
// over to the new connection until they are set again.
void NetPeer::Connect(int32_t peerId, NetTransport* sendTransport, NetTransport* receiveTransport) {
    peerId_ = peerId;
    sendTransport_ = TransportRef<NetTransport>(sendTransport);
    receiveTransport_ = TransportRef<NetTransport>(receiveTransport);
    ResetLinkState();
}

void NetPeer::ResetLinkState() {
    ping_ = 0;
    // -1 means no sample yet. The receive time below starts at the present so that a new link gets
    // the whole timeout before it counts as silent.
    pingSlot_ = -1;
    lastReceiveTime_ = plat::timeGetTime();
    lastSequence_ = 0;
    nextStreamId_ = 0;
    // Reset in place: a record being handled may reconnect while its stream is walked.
    reassembler_.Reset();
    dropped_ = false;
}

void NetPeer::SetReceiveTransport(NetTransport* transport) {
    receiveTransport_ = TransportRef<NetTransport>(transport);
}

void NetPeer::SetDirectTransport(NetTransport* transport) {
    directSendTransport_ = TransportRef<NetTransport>(transport);
}

void NetPeer::SetDirectReceiveTransport(NetTransport* transport) {
    directReceiveTransport_ = TransportRef<NetTransport>(transport);
}

int NetPeer::Poll(NetInbox& target) {
    int result = 0;
    // Held across the poll: a poll may end in a call that lets go of the transport.
    if (TransportRef<NetTransport> receive = receiveTransport_) result = receive->Poll(target);
    if (TransportRef<NetTransport> direct = directReceiveTransport_) result = direct->Poll(target);
    return result;
}

bool NetPeer::IsLinkAlive() const {
    if (dropped_) return false;
    NetSetup& setup = TheNetSetup();
    if (!setup.IsMultiplayer()) return true;
    // For a LAN host neither closed transports nor silence end the link, only a drop.
    if (setup.IsHost() && setup.IsLanGame()) return true;
    if (!receiveTransport_ || !receiveTransport_->IsOpen()) return false;
    if (!sendTransport_ || !sendTransport_->IsOpen()) return false;
    return plat::timeGetTime() - lastReceiveTime_ < kLinkTimeoutMs;
}

void NetPeer::BindSender(int32_t sender, uint32_t address, uint16_t port) {
    bound_ = true;
    boundSender_ = sender;
    boundAddress_ = address;
    boundPort_ = port;
}

bool NetPeer::IsRemote() const {
    return !(receiveTransport_ && receiveTransport_->IsInProcess());
}

// receiveTransport_ is not closed through its own reference; OnNetMessage ignores whatever it
// still delivers because dropped_ is set.
void NetPeer::Drop(const char*) {
    dropped_ = true;
    if (sendTransport_) sendTransport_->Close();
    if (directSendTransport_) directSendTransport_->Close();
    if (directReceiveTransport_) directReceiveTransport_->Close();
}

bool NetPeer::AcceptsOrigin(int32_t sender, uint32_t originAddress, uint16_t originPort) const {
    if (originAddress == kLocalOriginAddress) return true;
    if (!bound_) return true;
    if (boundSender_ != kNoPeerId && sender != boundSender_) return false;
    // The direct link may use another address than the bound one, and its port is not compared;
    // the sender test above still applies to it.
    if (directOrigin_ != 0 && originAddress == directOrigin_) return true;
    if (originAddress != boundAddress_) return false;
    return boundPort_ == 0 || originPort == boundPort_;
}

bool NetPeer::PassesSequenceWindow(uint16_t sequence) {
    if (sequence == kUnsequenced) return true;
    // After 100, sequence 101 passes while 100 and 99 are dropped. After 65000, sequence 3 passes,
    // since the gap of 64997 reaches the wrap distance, and the window goes on from 3.
    if (sequence > lastSequence_ || lastSequence_ - sequence >= kSequenceWrapDistance) {
        lastSequence_ = sequence;
        return true;
    }
    EntityDebugPrint("Dropping msg: old/dup sequence");
    return false;
}

void NetPeer::OnNetMessage(uint32_t sequenceWord, uint32_t targetWord, uint32_t senderWord, uint32_t typeWord,
                           const uint8_t* data, uint32_t length, uintptr_t connection, uint32_t port) {
    const auto sequence = static_cast<uint16_t>(sequenceWord);
    const int32_t target = PeerIdOf(targetWord);
    const int32_t sender = PeerIdOf(senderWord);
    const int32_t type = PeerIdOf(typeWord);
    const auto originAddress = static_cast<uint32_t>(connection);
    const auto originPort = static_cast<uint16_t>(port);
    if (dropped_) return;
    // Tested before the sequence window, because an accepted sequence moves lastSequence_: a stray
    // message with a high number would get the link's own later messages dropped.
    if (!AcceptsOrigin(sender, originAddress, originPort)) {
        EntityDebugPrint("Dropping msg %d: sender %d is not this link's", type, sender);
        return;
    }
    if (!PassesSequenceWindow(sequence)) return;
    // Foreign and repeated messages have returned by now and cannot keep a silent link alive; one
    // of an unknown type still counts as a sign of life.
    lastReceiveTime_ = plat::timeGetTime();
    if (type < 0 || type > kMaxMessageType) return;
    if (length < MinimumPayloadLength(type) || (length > 0 && !data)) {
        EntityDebugPrint("Dropping msg %d: payload of %u bytes is too short", type, length);
        return;
    }
    if (type == kMsgFragment) {
        reassembler_.AddPart(sequence, target, sender, type, data, data + kFragmentHeaderSize,
                             length - kFragmentHeaderSize, originAddress, originPort);
        return;
    }
    Dispatch(sender, type, data, length);
}

void NetPeer::Dispatch(int32_t sender, int32_t type, const uint8_t* d, uint32_t n) {
    switch (type) {
    case kMsgUpdateHeader:
        OnUpdateHeader(d, n);
        break;
    case kMsgInitialUpdateBegin:
        OnInitialUpdate(d, n);
        break;
    case kMsgInitialUpdateEnd:
        SendReady();
        break;
    case kMsgClientStarted:
        OnClientStarted(d, n);
        break;
    case kMsgAcknowledge:
        OnAcknowledge(d, n);
        break;
    case kMsgInitialUpdateReceived:
        OnInitialUpdateReceived(d, n);
        break;
    case kMsgClientReady:
        OnClientReady();
        break;
    case kMsgConsoleCommand:
        OnConsoleCommand(d, n);
        break;
    case kMsgEntityState:
        OnEntityState(d, d + kStateRecordHeadSize, n - kStateRecordHeadSize);
        break;
    case kMsgPing:
        OnPing(d, n);
        break;
    case kMsgPingReply:
        OnPingReply(d, n);
        break;
    case kMsgStatsRequest:
        OnStatsRequest(d, n);
        break;
    case kMsgMissionStatus:
    case kMsgMissionResultsStatus: {
        // The count is the last two bytes of the 18-byte head. With n at 34, 16 bytes remain: a
        // count of 2 fits, while 3 needs 24 and is dropped. A u16 times 8 cannot overflow 32 bits.
        const uint32_t count = GetU16(d + kMissionSummarySize - 2);
        if (count * kMissionObjectiveSummarySize > n - kMissionSummarySize) {
            EntityDebugPrint("Dropping msg %d: %u objective summaries do not fit", type, count);
            break;
        }
        OnMissionStatus(d, d + kMissionSummarySize, count, type == kMsgMissionResultsStatus ? 1 : 0);
        break;
    }
    case kMsgMissionStats:
        OnMissionStats(d, d + 1, n - 1);
        break;
    case kMsgDialogLine:
        OnDialogLine(d, n);
        break;
    case kMsgPromptMessage:
        OnPromptMessage(d, n);
        break;
    case kMsgChat:
        OnChat(d, d + kChatHeaderSize, n - kChatHeaderSize);
        break;
    case kMsgJoinRequest:
        OnJoinRequest();
        break;
    case kMsgDirectLinkOffer:
        OnDirectLinkOffer(d, n);
        break;
    case kMsgDirectLinkUp:
        OnDirectLinkUp();
        break;
    case kMsgNoDirectLink:
        OnNoDirectLink();
        break;
    case kMsgEntityUpdate:
        OnEntityUpdateB(d, n);
        break;
    case kMsgClientEntityUpdate:
        OnClientEntityUpdate(d, n);
        break;
    case kMsgObjectiveRecord: {
        uint8_t packed[kPackedObjectiveSize];
        for (size_t i = 0; i < kPackedObjectiveSize; ++i)
            packed[i] = d[i];
        PackedObjective record;
        record.Read(packed);
        auto objective = std::make_unique<MissionObjective>();
        record.Unpack(*objective);
        OnObjectiveRecord(std::move(objective));
        break;
    }
    case kMsg52:
        OnMessage52(d, n);
        break;
    case kMsg53:
        OnMessage53(d, n);
        break;
    case kMsgConnectionLost:
        OnConnectionLost(d, n);
        break;
    case kMsgUserNotice:
        OnUserNotice(d, n);
        break;
    case kMsgLeaveGame:
        OnLeaveGame();
        break;
    case kMsgServerGone:
        OnServerGone();
        break;
    case kMsgShotTrace:
        // 33 bytes give 18 / 8 = 2 traces, and the 2 bytes left over are ignored. 16 to 22 bytes
        // give count 0 with a pointer that is not null, so a handler has to go by the count.
        if (n > kShotTraceHeadSize)
            OnShotTrace(d, (n - kShotTraceHeadSize) / kShotTraceSize, d + kShotTraceHeadSize);
        else
            OnShotTrace(d, 0, nullptr);
        break;
    case kMsgPlayerControl:
        // No length is passed on, so the handler can count on the 31 checked bytes and no more.
        OnPlayerControl(d, sender);
        break;
    case kMsgScoreChange:
        OnScoreChange(d, n);
        break;
    default:
        break; // no handler in the game peers
    }
}

void NetPeer::OnPing(const uint8_t* data, uint32_t) {
    ping_ = GetU32(data + 4);
    uint8_t reply[4];
    // The first word goes back unchanged. OnPingReply subtracts it from its own clock, so the two
    // machines' clocks need not agree.
    PutU32(reply, GetU32(data));
    SendMessage(kServerPeerId, peerId_, kMsgPingReply, reply, sizeof reply, nullptr, 0, kSendDatagram);
}

void NetPeer::OnPingReply(const uint8_t* data, uint32_t) {
    if (pingRepliesSeen_ < kPingRepliesIgnored) {
        ++pingRepliesSeen_;
        return;
    }
    const uint32_t sample = plat::timeGetTime() - GetU32(data);
    // The first counted sample fills every slot, so that empty ones do not pull the average down.
    // With all ten at 80, a next sample of 180 goes to slot 1 and gives 900 / 10 = 90.
    if (pingSlot_ < 0) {
        for (uint32_t& slot : pingSamples_)
            slot = sample;
        pingSlot_ = 0;
    } else {
        pingSlot_ = (pingSlot_ + 1) % kPingSamples;
        pingSamples_[pingSlot_] = sample;
    }
    // Ten 32-bit samples can add up past 32 bits.
    uint64_t sum = 0;
    for (uint32_t slot : pingSamples_)
        sum += slot;
    ping_ = static_cast<uint32_t>(sum / kPingSamples);
}
