#pragma once
// Two steps of the peer-authentication handshake that stand on the core: the
// connect queued on the handshake's socket (tracked as step 1) and the request
// for a fresh own certificate (its waiter tracked as step 2). The handshake
// class itself belongs to the online-service protocols; these take it as it
// is. Both run on the pump thread, take no lock of their own, wait for
// nothing and leave every outcome to the handshake's OnTrackedOpDone.
#include <concepts>
#include <cstdint>

#include "online/core/AsyncOp.h"
#include "online/core/ConnectOp.h"
#include "online/core/IPAddr.h"
#include "online/core/QueueSocket.h"
#include "online/core/SmartPtr.h"
#include "online/core/WSStatus.h"

namespace QenAPI::PeerAuthSteps {

// Tracker steps of the handshake.
constexpr uint32_t kSocketStep = 1; // the connect, each request send and each answer receive
constexpr uint32_t kCertStep = 2;   // the certificate-refresh waiter

template <class Handshake>
concept ConnectingHandshake = requires(Handshake& h, SmartPtr<AsyncOp> child) {
    { h.GetConnectTimeout() } -> std::convertible_to<uint32_t>;
    { h.GetServerAddress() } -> std::convertible_to<const IPAddr&>;
    { h.GetSocket() } -> std::convertible_to<SmartPtr<QueueSocket>>;
    h.Track(child, kSocketStep);
};

// CertWaiter is the handshake's waiter class (built with no peer data); the
// context keeps it as a waiter and starts a certificate request unless one runs.
template <class Handshake>
concept RefreshingHandshake = requires(Handshake& h, SmartPtr<typename Handshake::CertWaiter> waiter) {
    h.SetCertRefreshStatus(WS_Pending);
    h.Track(waiter, kCertStep);
    h.GetAuthContext()->RefreshAsync(waiter, AsyncOp::NoTimeout);
};

// Runs when what was queued before it on the socket has delivered its result.
template <ConnectingHandshake Handshake> void QueueConnect(Handshake& handshake) {
    const uint32_t timeoutMs = handshake.GetConnectTimeout();
    const IPAddr server = handshake.GetServerAddress();
    SmartPtr<ConnectOp> connect(new ConnectOp(nullptr, server));
    handshake.Track(connect, kSocketStep);
    SmartPtr<QueueSocket> socket = handshake.GetSocket();
    socket->QueueOp(connect, timeoutMs);
}

template <RefreshingHandshake Handshake> void StartCertRefresh(Handshake& handshake) {
    handshake.SetCertRefreshStatus(WS_Pending);
    SmartPtr<typename Handshake::CertWaiter> waiter(new typename Handshake::CertWaiter());
    handshake.Track(waiter, kCertStep);
    handshake.GetAuthContext()->RefreshAsync(waiter, AsyncOp::NoTimeout);
}

} // namespace QenAPI::PeerAuthSteps
