/*
 * Asks a host for a seat and waits for the answer. Start opens the link, copies the chosen game
 * into the shared setup record and sends the request. Update then polls the listening transport
 * each frame, and Receive passes join replies to OnJoinReply, which either fills in the setup and
 * finishes or shows the refusal. requestSent_ and hostAddress_ tie the steps together: a reply
 * counts only after a request went out and only from that address.
 */
#include "net/lobby/LANJoinStatus.h"

#include <algorithm>
#include <cstring>

#include "engine/DebugPrint.h"
#include "game/app/GameSetup.h"
#include "game/data/CheckedFormat.h"
#include "game/data/StringLookup.h"
#include "game/entity/NetMessage.h"
#include "game/entity/NetSetup.h"
#include "game/entity/NetSocketErrors.h"
#include "game/entity/TransportComposites.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/SessionServices.h"

LANJoinStatus::LANJoinStatus(const char* background, GameSize size, uint32_t fillColour)
    : StatusPrompt(nullptr, 0, background, size, fillColour, 0), inbox_(*this) {}

LANJoinStatus::~LANJoinStatus() = default;

void LANJoinStatus::Start(const RegisteredObject* owner, const GameSetup& game, NetTransport* listening,
                          ClientTransport* link, const char* password) {
    SessionServices& services = TheSessionServices();
    listening_ = TransportRef<NetTransport>(listening);
    link_ = TransportRef<ClientTransport>(link);
    // Cleared first, so if the link fails to open, OnCancel sends nothing and OnJoinReply drops
    // any reply.
    requestSent_ = false;
    SetOwner(owner, kJoinSucceeded, kJoinCancelled, kJoinFailed);
    hostAddress_ = game.hostAddress;
    plat::in_addr in{};
    in.s_addr = hostAddress_;
    char text[256];
    CheckedFormat(text, sizeof text, LookupString("ConnectingTo"), {plat::inet_ntoa(in)});
    SetText(text);
    const uint16_t port = game.hostPort ? static_cast<uint16_t>(game.hostPort) : services.GamePort();
    if (!link_ || !link_->Open(hostAddress_, port, 15)) {
        services.OpenOkayPrompt(this, LookupString("CouldntConnect"));
        return;
    }
    SetText(LookupString("SendingJoin"));
    GameSetup& setup = services.Setup();
    // The caller may pass the shared record itself, and then there is nothing to copy.
    if (&setup != &game) setup.CopyFrom(game);
    const std::vector<std::string> missions = services.MissionNames();
    const std::vector<uint8_t> request = BuildJoinRequest(services.LanUserName().c_str(), password ? password : "", 0,
                                                          0, static_cast<uint8_t>(services.ProfileRace()), 0, missions);
    NetMessage message;
    message.Set(TheNetSetup().NextMessageSequence(), kSessionHostId, kSessionNoId, kSessionJoinReq, request.data(),
                static_cast<uint32_t>(request.size()));
    link_->Send(message, kSendStream);
    requestSent_ = true;
    SetText(LookupString("Waiting"));
}

void LANJoinStatus::Update() {
    StatusPrompt::Update();
    // The reply is looked for on the listening transport; link_ is used here only for sending.
    if (listening_) listening_->Poll(inbox_);
    NetInbox batch(*this);
    // Messages move to a local batch before they are handled, so the loop does not walk inbox_
    // while a handler runs.
    inbox_.MoveTo(batch);
    for (int32_t i = 0; i < batch.Count(); ++i)
        Receive(*batch.At(i));
}

void LANJoinStatus::OnCancel() {
    // The flag alone is not enough: AwaitReply sets it without giving this screen a link.
    if (requestSent_ && link_) {
        NetMessage message;
        message.Set(TheNetSetup().NextMessageSequence(), kSessionHostId, kSessionNoId, kSessionJoinCancel, nullptr, 0);
        link_->Send(message, kSendStream);
    }
}

void LANJoinStatus::Receive(const NetMessage& message) {
    if (message.type != kSessionJoinReply) return;
    OnJoinReply(message.payload.Data(), message.payload.Size(), message.originAddress);
}

void LANJoinStatus::OnJoinReply(const uint8_t* p, uint32_t n, uint32_t address) {
    SessionServices& services = TheSessionServices();
    if (n < kJoinReplySize) {
        DebugPrint("Ignoring invalid join reply");
        return;
    }
    // The reply holds the client id at 0, the result at 4, the game info at 8 and the mod count at
    // 1066. Mod records begin at kJoinReplySize and the scenario texts follow them at modsEnd.
    const int32_t mods = static_cast<int32_t>(GetU32(p + 1066));
    // The product is taken in 64 bits, so a huge count cannot wrap round and pass the length
    // check. A negative count, such as -1, adds nothing and leaves modsEnd at kJoinReplySize.
    const uint64_t modsEnd = kJoinReplySize + (mods > 0 ? static_cast<uint64_t>(mods) * kModRecordSize : 0);
    if (modsEnd > n) {
        DebugPrint("Ignoring invalid join reply");
        return;
    }
    // Only the machine asked answers, refusals included.
    if (!requestSent_ || address != hostAddress_) return;
    const uint32_t result = GetU32(p + 4);
    GameSetup& setup = services.Setup();
    if (result == kJoinAccepted) {
        if (!setup.JoinFromFullGameInfo(p + 8, kFullGameInfoSize, hostAddress_, setup.hostPort)) {
            DebugPrint("Ignoring invalid join reply");
            return;
        }
        ReadScenarioTexts(setup, p, n, static_cast<uint32_t>(modsEnd));
        setup.SetRequiredMods(std::max(mods, 0), p + kJoinReplySize, true, true);
        setup.host = 0;
        setup.multiplayer = 1;
        setup.ActivateRequiredMods();
        const int32_t clientId = static_cast<int32_t>(GetU32(p));
        char hostName[256] = {};
        if (!GetLocalHostName(hostName, sizeof hostName)) return services.Fatal("Cannot get computer name");
        uint32_t first = 0, second = 0;
        ResolveHostName(hostName, &first, &second);
        // The client id from the reply picks this machine's own player record. Without a match the
        // join still finishes.
        if (PlayerInfo* local = setup.FindPlayerByClientId(clientId)) {
            local->SetLocal(1);
            local->LoadLoadoutFromProfile();
            local->playerId = static_cast<int32_t>(first);
            local->secondAddress = static_cast<int32_t>(first);
        }
        DebugPrint("Joined the host as client %d", clientId);
        Finish(nullptr, 0);
        return;
    }
    const char* key = result == kJoinGameFull        ? "GameFull"
                      : result == kJoinWrongVersion  ? "IncorrectVersion"
                      : result == kJoinWrongPassword ? "IncorrectPassword"
                                                     : nullptr;
    // A result without a text of its own leaves the screen waiting.
    if (!key) return;
    DebugPrint("Join refused: %s", key);
    services.OpenOkayPrompt(this, LookupString(key));
}
