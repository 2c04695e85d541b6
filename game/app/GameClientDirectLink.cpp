// Message 46: the server offers a direct stream link of its own to this client.
#include <cstring>

#include "game/app/AppSwitches.h"
#include "game/app/GameClient.h"
#include "game/app/GameClientSupport.h"
#include "game/app/GameQueries.h"
#include "game/entity/GameError.h"
#include "game/entity/NetMessageTypes.h"
#include "game/entity/NetSetup.h"
#include "game/entity/TcpClientTransport.h"
#include "game/entity/TcpListenTransport.h"
#include "game/entity/WireBytes.h"

namespace {
constexpr uint32_t kDirectLinkTimeoutSeconds = 15;

// Opened towards the address on the game port, or null. All ones is a host's "no second address".
TcpClientTransport* OpenDirectLink(uint32_t address) {
    if (address == 0 || address == 0xFFFFFFFFu) return nullptr;
    auto* transport = new TcpClientTransport;
    if (transport->Open(address, TheNetSetup().GamePort(), kDirectLinkTimeoutSeconds)) return transport;
    transport->Release();
    return nullptr;
}
} // namespace

void GameClient::OnDirectLinkOffer(const uint8_t* data, uint32_t) {
    if (noPeerToPeer) {
        SendMessage(kMsgNoDirectLink, nullptr, 0, nullptr, 0, kSendStream);
        return;
    }
    // Both addresses travel in network order, as the sockets take them.
    uint32_t chosen = 0;
    std::memcpy(&chosen, data, 4);
    TcpClientTransport* link = OpenDirectLink(chosen);
    if (!link) {
        std::memcpy(&chosen, data + 4, 4);
        link = OpenDirectLink(chosen);
    }
    if (!link) {
        EntityDebugPrint("Client %d: the host cannot be reached directly; its link carries the game", ClientId());
        SetDirectReceiveTransport(nullptr);
        SendMessage(kMsgNoDirectLink, nullptr, 0, nullptr, 0, kSendStream);
        return;
    }
    if (TheNetSetup().IsLanGame()) {
        if (NetTransport* former = DirectReceiveTransport()) SetReceiveTransport(former);
        SetDirectReceiveTransport(nullptr);
    } else {
        auto* receive = new TcpListenTransport;
        receive->BorrowSocket(link->GetSocket(), chosen, TheNetSetup().GamePort());
        receive->SetOpen(1);
        directHostAddress_ = chosen;
        SetDirectReceiveTransport(receive);
        SetLocalPlayerFourthTransport(receive);
        receive->Release();
    }
    SetDirectTransport(link);
    SetLocalPlayerDirectTransport(link);
    EntityDebugPrint("Client %d: direct link to %s", ClientId(), link->GetName());
    link->Release();
    SendMessage(kMsgDirectLinkUp, nullptr, 0, nullptr, 0, kSendStream);
}
