/*
 * Runs one input against a newly built session and takes it all down again. RunOne calls Start,
 * which installs the services and start parameters, builds and shows the session and, for a host,
 * joins two peers through the normal message path. Feed then turns the bytes into a single message
 * and dispatches it. The services and parameters are process-wide, so they must be set before the
 * session is built and cleared after it is destroyed.
 */
#pragma once
// A pre-game session for the fuzz targets: the services answer as a machine
// without a game would, links swallow what is sent, nothing is shown. The
// input's first bytes choose the message's type, origin and channel, the rest
// is its payload.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/app/GameSetup.h"
#include "game/entity/NetMessage.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionPrompt.h"
#include "net/lobby/SessionServices.h"
#include "platform/sockets.h"

namespace fuzz_session {

// Send and Broadcast answer 1 without reading the message, and Poll answers 1 without filling the
// inbox, so nothing ever arrives over a link.
class SinkLink : public NetTransport {
public:
    SinkLink() { SetOpen(1); }
    int Send(const NetMessage&, int) override { return 1; }
    int Poll(NetInbox&) override { return 1; }
    int Broadcast(const NetMessage&) override { return 1; }
    uint32_t GetStreamThreshold() const override { return kStreamThreshold; }
    uint32_t MaxMessageSize() const override { return kMaxStreamFrame; }
    uint32_t MaxDatagramSize() const override { return kMaxDatagramFrame; }
    uint32_t GetUpdateInterval() const override { return 150; }
};

// The setup is the only state; the other answers are constants, so a run depends on the input
// alone for them.
class Services : public SessionServices {
public:
    GameSetup& Setup() override { return setup; }
    std::vector<RequiredMod> ActiveMods() override { return {}; }
    std::vector<std::string> MissionNames() override { return {}; }
    std::string MissionDownloadUrl(const char*) override { return ""; }
    std::string LanUserName() override { return "fuzz"; }
    std::string OnlineUserName() override { return "fuzz"; }
    int32_t ProfileRace() override { return 0; }
    void PostAppEvent(uint32_t) override {}
    void PostAppRecord(uint32_t, std::unique_ptr<AppEventRecord>, uint32_t) override {}
    void OpenOkayPrompt(const RegisteredObject*, const char*) override {}
    // The prompt is handed over for good: deleting it here avoids a leak per input and agrees with
    // TopPrompt, which has none to return.
    void PushPrompt(PromptBase* prompt) override { delete prompt; }
    PromptBase* TopPrompt() override { return nullptr; }
    void ExecuteCommand(const char*) override {}
    void AddSessionChatLine(const char*, const char*) override {}
    std::string IniModList() override { return ""; }
    void ActivateMods(const char*) override {}
    bool CustomCampaignFlag() override { return false; }
    std::vector<std::string> CampaignMissionNames() override { return {"one", "two"}; }
    void ClearCustomCampaignFlag() override {}
    void ResetCareer() override {}
    void Fatal(const char*) override {}
    NetTransport* OpenClientLink(uint32_t, uint16_t, uint32_t) override { return new SinkLink; }
    uint16_t GamePort() override { return 16638; }
    GameSetup setup;
};

// The last address byte is n % 4 + 1, in network order: Peer(0) is the host's address, and
// Peer(0x82) gives 130 % 4 + 1 = 3.
inline uint32_t Peer(uint8_t n) {
    return plat::htonl(0x7F000000u | (n % 4 + 1));
}

// A session screen of the class and side, with two joined machines (127.0.0.2 and .3) on a host.
template <class T = SessionPrompt> std::unique_ptr<T> Start(Services& services, bool host) {
    SetSessionServices(&services);
    services.setup.Reset();
    services.setup.hostAddress = Peer(0);
    if (!host) {
        auto* local = new PlayerInfo;
        local->Set("me", 2, 2, 0, 0, 0, 0, 0, 1);
        services.setup.AddPlayer(local);
    }
    SessionStartParams params;
    params.host = host ? 1 : 0;
    params.lan = 1;
    params.maxPlayers = 10;
    params.firstLink = TransportRef<NetTransport>::Adopt(new SinkLink);
    params.hostLink = TransportRef<NetTransport>::Adopt(new SinkLink);
    SetSessionStartParams(&params);
    auto session = std::make_unique<T>(nullptr, GameSize{8, 8}, 0);
    session->StartSession();
    session->Show();
    // Peers 1 and 2 join before the input is seen, so a message with origin byte 0x81 or 0x82
    // comes from a joined machine, and one with 0x83 from a stranger.
    if (host)
        for (uint8_t n : {1, 2}) {
            NetMessage join;
            const std::vector<uint8_t> request = BuildJoinRequest("peer", "", 0, 0, 0, 0, {});
            join.Set(1, 10, 65535, kSessionJoinReq, request.data(), static_cast<uint32_t>(request.size()));
            join.originAddress = Peer(n);
            join.viaStream = 1;
            session->Dispatch(join);
        }
    return session;
}

// The input as one message: type, header sender, origin, channel, then the payload.
inline void Feed(SessionPrompt& session, const uint8_t* data, size_t size) {
    // Four bytes are the header; an input of exactly four is a message with an empty payload.
    if (size < 4) return;
    NetMessage message;
    // Bytes 100, 14, 0x82, 3 give type 5, sender 2, the second joined peer as origin, the stream
    // channel and an Update afterwards.
    message.Set(1, data[1] % 12, data[1] % 12, data[0] % 95, data + 4, static_cast<uint32_t>(size - 4));
    if (data[2] & 0x80) message.originAddress = Peer(data[2]);
    message.viaStream = data[3] & 1;
    session.Dispatch(message);
    if (data[3] & 2) session.Update();
}

// One input against a fresh session of the side.
inline int RunOne(const uint8_t* data, size_t size, bool host) {
    if (size > 4096) return 0;
    Services services;
    {
        // The inner scope destroys the session while the services are still installed.
        std::unique_ptr<SessionPrompt> session = Start(services, host);
        Feed(*session, data, size);
    }
    ReleasePendingSessionParams();
    SetSessionServices(nullptr);
    return 0;
}

} // namespace fuzz_session
