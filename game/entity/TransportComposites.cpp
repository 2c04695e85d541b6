/*
 * Pairs a datagram child with a stream child behind one transport interface, for the receiving and
 * the sending side. Opening goes datagram first, and the stream is tried only when that worked.
 * Polling and byte rates combine both children, while a client send goes to exactly one of them.
 */
#include "game/entity/TransportComposites.h"

ServerTransport::ServerTransport()
    : datagram_(TransportRef<UdpServerTransport>::Adopt(new UdpServerTransport)),
      stream_(TransportRef<TcpListenTransport>::Adopt(new TcpListenTransport)) {}

int ServerTransport::Open(uint16_t port) {
    // The qualified call marks the composite alone. The override would also mark both children,
    // which are not open yet at this point.
    NetTransport::SetOpen(1);
    if (!datagram_->Open(port)) return 0;
    return stream_->Open(port) ? 1 : 0;
}

void ServerTransport::Close() {
    datagram_->Close();
    stream_->Close();
    NetTransport::Close();
}

int ServerTransport::Poll(NetInbox& target) {
    // Both children are polled before the results are joined, so an active datagram side cannot
    // keep the stream side from being drained. Results 1 and 0 give 1.
    const int datagrams = datagram_->Poll(target);
    const int streams = stream_->Poll(target);
    return datagrams + streams > 0 ? 1 : 0;
}

void ServerTransport::SetSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t secondPort) {
    // The same values go to both children, but the datagram child ignores the socket and the first
    // port and works from secondPort.
    stream_->SetSocket(socket, address, port, secondPort);
    datagram_->SetSocket(socket, address, port, secondPort);
}

uint32_t ServerTransport::GetBytesPerSecond() const {
    return datagram_->GetBytesPerSecond() + stream_->GetBytesPerSecond();
}

void ServerTransport::SetOpen(int open) {
    NetTransport::SetOpen(open);
    datagram_->SetOpen(open);
    stream_->SetOpen(open);
}

ClientTransport::ClientTransport()
    : datagram_(TransportRef<UdpClientTransport>::Adopt(new UdpClientTransport)),
      stream_(TransportRef<TcpClientTransport>::Adopt(new TcpClientTransport)) {}

int ClientTransport::Open(uint32_t address, uint16_t port, uint32_t timeoutSeconds) {
    NetTransport::SetOpen(1);
    if (!datagram_->Open(address, port)) return 0;
    return stream_->Open(address, port, timeoutSeconds) ? 1 : 0;
}

int ClientTransport::BeginOpen(uint32_t address, uint16_t port) {
    NetTransport::SetOpen(1);
    if (!datagram_->Open(address, port)) return 0;
    return stream_->BeginOpen(address, port);
}

void ClientTransport::Close() {
    datagram_->Close();
    stream_->Close();
    NetTransport::Close();
}

int ClientTransport::Send(const NetMessage& message, int mode) {
    // A message goes out once, on one child, so order holds at most within a child and not between
    // stream and datagram messages.
    if (mode == kSendStream) return stream_->Send(message, kSendStream);
    return datagram_->Send(message, mode);
}

void ClientTransport::SetSocket(plat::SOCKET socket, uint32_t address, uint16_t port, uint16_t secondPort) {
    stream_->SetSocket(socket, address, port, secondPort);
    datagram_->SetSocket(socket, address, port, secondPort);
}

uint32_t ClientTransport::GetBytesPerSecond() const {
    return datagram_->GetBytesPerSecond() + stream_->GetBytesPerSecond();
}

void ClientTransport::SetOpen(int open) {
    NetTransport::SetOpen(open);
    datagram_->SetOpen(open);
    stream_->SetOpen(open);
}
