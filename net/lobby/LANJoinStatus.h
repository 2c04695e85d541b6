#pragma once
// The status screen of a machine asking a LAN host for a seat: it opens the
// link to the host, sends the join request, waits for the reply, prepares the
// machine's setup record when admitted, and tells its owner how the join ended
// (15009 joined, 15010 cancelled, 15011 failed or refused once acknowledged).
// It polls the owner's listening transport while it is open.
#include <cstdint>
#include <string>

#include "game/entity/NetInbox.h"
#include "game/entity/NetTransport.h"
#include "ui/prompts/MessagePrompts.h"

class ClientTransport;
class GameSetup;
class NetMessage;

inline constexpr uint32_t kJoinSucceeded = 15009, kJoinCancelled = 15010, kJoinFailed = 15011;

class LANJoinStatus : public StatusPrompt {
public:
    LANJoinStatus(const char* background, GameSize size, uint32_t fillColour);
    ~LANJoinStatus() override;
    const char* GetClassName() const override { return "LANJoinStatus"; }

    // The game is copied; the transports get references of this screen's own. The password is the
    // one typed for the game (empty for none). The link is opened towards the game's host on its
    // port (the game port when the record has none).
    void Start(const RegisteredObject* owner, const GameSetup& game, NetTransport* listening, ClientTransport* link,
               const char* password);
    void Update() override;
    void OnCancel() override;
    // One received message with its origin.
    void Receive(const NetMessage& message);
    // Waits for the reply of a request that went out another way (replays and fuzzing).
    void AwaitReply(uint32_t hostAddress) {
        hostAddress_ = hostAddress;
        requestSent_ = true;
    }

    bool RequestSent() const { return requestSent_; }
    uint32_t HostAddress() const { return hostAddress_; }

private:
    void OnJoinReply(const uint8_t* payload, uint32_t length, uint32_t address);

    TransportRef<NetTransport> listening_;
    TransportRef<ClientTransport> link_;
    bool requestSent_ = false;
    uint32_t hostAddress_ = 0;
    NetInbox inbox_;
};
