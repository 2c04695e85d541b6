/*
 * Connects a peer to two transports that only record, so a test can see what reached a handler and
 * what was sent. A payload given to Receive goes through the peer's own OnNetMessage, and the
 * handler it picks adds its name and length to calls. The two ping handlers go on to run the base
 * version, while the others stop after recording. What the peer sends is kept as clones in the
 * transport's sent list. The fixture makes the connection before each test and lets go of both
 * transports after it.
 */
#pragma once
// A peer that records which handler each message reached, and a transport
// that keeps what was sent through it.
#include <memory>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "game/data/MissionObjective.h"
#include "game/entity/NetPeer.h"

class CaptureTransport : public NetTransport {
public:
    struct Sent {
        // The clone belongs to this entry, so a test can read it after the sender's own message is
        // gone.
        std::unique_ptr<NetMessage> message;
        int mode;
    };
    // The network transports' limits unless a test sets others.
    uint32_t streamThreshold = 16000;
    uint32_t maxMessage = 256000;
    uint32_t maxDatagram = 512;

    // Starts open, so a test that later finds IsOpen false knows that the peer closed it.
    CaptureTransport() { SetOpen(1); }
    int Send(const NetMessage& message, int mode) override {
        sent.push_back({std::unique_ptr<NetMessage>(message.Clone()), mode});
        return 1;
    }
    // Leaves the inbox untouched: messages enter a test through RecordingPeer::Receive, and the
    // result here only follows the open flag.
    int Poll(NetInbox&) override { return IsOpen() ? 1 : 0; }
    // Records nothing, so sent lists only what went through Send.
    int Broadcast(const NetMessage&) override { return 0; }
    uint32_t GetStreamThreshold() const override { return streamThreshold; }
    uint32_t MaxMessageSize() const override { return maxMessage; }
    uint32_t MaxDatagramSize() const override { return maxDatagram; }
    uint32_t GetUpdateInterval() const override { return 150; }

    std::vector<Sent> sent;
};

class RecordingPeer : public NetPeer {
public:
    struct Call {
        std::string handler;
        uint32_t length; // what the handler was given as a length or count
    };
    std::vector<Call> calls;
    std::unique_ptr<MissionObjective> objective;
    // Stays -1 until a player control message arrives, which tells "not called" from a real sender
    // id.
    int32_t controlSender = -1;

    size_t Count(const std::string& handler) const {
        size_t n = 0;
        for (const Call& c : calls)
            n += c.handler == handler;
        return n;
    }
    // Runs the received message through the peer as the inbox dispatch does.
    void Receive(uint16_t sequence, int32_t sender, int32_t type, const std::vector<uint8_t>& payload,
                 uint32_t address = kLocalOriginAddress, uint16_t port = 0) {
        // The copy has one byte more than the payload, but the length passed on leaves that byte
        // out. An empty payload goes in as a null pointer with length 0.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[payload.size() + 1]);
        std::copy(payload.begin(), payload.end(), exact.get());
        OnNetMessage(sequence, 10, static_cast<uint32_t>(sender), static_cast<uint32_t>(type),
                     payload.empty() ? nullptr : exact.get(), static_cast<uint32_t>(payload.size()), address, port);
    }

protected:
    // Handlers that are given no length record 0, so a 0 in calls does not by itself mean an empty
    // payload.
    void Note(const char* handler, uint32_t length) { calls.push_back({handler, length}); }
    void OnLeaveGame() override { Note("LeaveGame", 0); }
    void OnUpdateHeader(const uint8_t*, uint32_t n) override { Note("UpdateHeader", n); }
    void OnInitialUpdate(const uint8_t*, uint32_t n) override { Note("InitialUpdate", n); }
    void SendReady() override { Note("SendReady", 0); }
    void OnClientStarted(const uint8_t*, uint32_t n) override { Note("ClientStarted", n); }
    void OnJoinRequest() override { Note("JoinRequest", 0); }
    void OnInitialUpdateReceived(const uint8_t*, uint32_t n) override { Note("InitialUpdateReceived", n); }
    void OnClientReady() override { Note("ClientReady", 0); }
    void OnMissionStats(const uint8_t*, const uint8_t*, uint32_t n) override { Note("MissionStats", n); }
    void OnAcknowledge(const uint8_t*, uint32_t n) override { Note("Acknowledge", n); }
    void OnConsoleCommand(const uint8_t*, uint32_t n) override { Note("ConsoleCommand", n); }
    void OnEntityState(const uint8_t*, const uint8_t*, uint32_t n) override { Note("EntityState", n); }
    // Recorded first and then handled by the base, so a ping keeps its ordinary effect in these
    // tests.
    void OnPing(const uint8_t* d, uint32_t n) override {
        Note("Ping", n);
        NetPeer::OnPing(d, n);
    }
    void OnPingReply(const uint8_t* d, uint32_t n) override {
        Note("PingReply", n);
        NetPeer::OnPingReply(d, n);
    }
    void OnStatsRequest(const uint8_t*, uint32_t n) override { Note("StatsRequest", n); }
    // One handler serves two message types and form tells them apart: type 18 is noted as
    // MissionStatus, type 24 as MissionResultsStatus. The number recorded is the count of entries,
    // not of bytes.
    void OnMissionStatus(const uint8_t*, const uint8_t*, uint32_t count, int form) override {
        Note(form ? "MissionResultsStatus" : "MissionStatus", count);
    }
    void OnPromptMessage(const uint8_t*, uint32_t n) override { Note("PromptMessage", n); }
    float OnDialogLine(const uint8_t*, uint32_t n) override {
        Note("DialogLine", n);
        return 0.0f;
    }
    void OnChat(const uint8_t*, const uint8_t*, uint32_t n) override { Note("Chat", n); }
    void OnScoreChange(const uint8_t*, uint32_t n) override { Note("ScoreChange", n); }
    void OnMessage52(const uint8_t*, uint32_t n) override { Note("Message52", n); }
    void OnMessage53(const uint8_t*, uint32_t n) override { Note("Message53", n); }
    void OnConnectionLost(const uint8_t*, uint32_t n) override { Note("ConnectionLost", n); }
    void OnServerGone() override { Note("ServerGone", 0); }
    void OnUserNotice(const uint8_t*, uint32_t n) override { Note("UserNotice", n); }
    void OnDirectLinkOffer(const uint8_t*, uint32_t n) override { Note("DirectLinkOffer", n); }
    void OnDirectLinkUp() override { Note("DirectLinkUp", 0); }
    void OnNoDirectLink() override { Note("NoDirectLink", 0); }
    void OnEntityUpdateB(const uint8_t*, uint32_t n) override { Note("EntityUpdateB", n); }
    void OnClientEntityUpdate(const uint8_t*, uint32_t n) override { Note("ClientEntityUpdate", n); }
    // Takes ownership of the record; a second one replaces and destroys the first.
    void OnObjectiveRecord(std::unique_ptr<MissionObjective> record) override {
        Note("ObjectiveRecord", 0);
        objective = std::move(record);
    }
    void OnShotTrace(const uint8_t*, uint32_t count, const uint8_t*) override { Note("ShotTrace", count); }
    void OnPlayerControl(const uint8_t*, int32_t sender) override {
        Note("PlayerControl", 0);
        controlSender = sender;
    }
};

// A fixture whose peer is connected over two capture transports.
class PeerTest : public NetTest {
protected:
    // The link is made after the base set-up and let go before the base tear-down, so it exists
    // only while the base fixture is ready.
    void SetUp() override {
        NetTest::SetUp();
        peer.Connect(3, send, receive);
    }
    void TearDown() override {
        // Gives up the fixture's hold on the transports it made with new. Neither pointer may be
        // used after this.
        send->Release();
        receive->Release();
        NetTest::TearDown();
    }

    CaptureTransport* send = new CaptureTransport;
    CaptureTransport* receive = new CaptureTransport;
    RecordingPeer peer;
};
