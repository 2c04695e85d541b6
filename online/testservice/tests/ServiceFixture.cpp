/*
 * Carries test traffic over one loopback socket, either a connected stream or datagrams addressed
 * one by one. Each receive first waits for the socket to become readable, so a silent peer costs
 * at most the given wait. Errors, closes and timeouts raise nothing: they come back as short or
 * empty results, which the tests compare with what they expect.
 */
#include "online/testservice/tests/ServiceFixture.h"

namespace testservice::test {

Client::Client(uint16_t port, int type) : port_(port) {
    socket_ = plat::socket(plat::AF_INET, type, 0);
    // A datagram socket is never connected, so Connected() stays false for it and SendDatagram
    // names the target each time.
    if (type != plat::SOCK_STREAM) return;
    plat::sockaddr_in to{};
    to.sin_family = plat::AF_INET;
    to.sin_port = plat::htons(port);
    to.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
    connected_ = plat::connect(socket_, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to) == 0;
}

Client::~Client() {
    if (socket_ != plat::INVALID_SOCKET) plat::closesocket(socket_);
}

void Client::Send(const Bytes& bytes) {
    // A stream may take just part of the bytes, so the rest is offered again. An error ends the
    // sending silently.
    for (size_t sent = 0; sent < bytes.size();) {
        const int n = plat::send(socket_, reinterpret_cast<const char*>(bytes.data()) + sent,
                                 static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// A closed connection also counts as readable; the recv that follows then returns 0 or an error.
bool Client::Wait(uint32_t waitMs) {
    plat::fd_set readable;
    readable.Add(socket_);
    // Splits milliseconds into seconds and microseconds: 3250 becomes 3 and 250000.
    plat::timeval timeout{static_cast<int32_t>(waitMs / 1000), static_cast<int32_t>(waitMs % 1000 * 1000)};
    return plat::select(0, &readable, nullptr, nullptr, &timeout) > 0;
}

Bytes Client::Receive(size_t n, uint32_t waitMs) {
    Bytes out;
    // The wait starts anew for each chunk. Never asking for more than is missing leaves the next
    // frame's bytes in the socket.
    while (out.size() < n && Wait(waitMs)) {
        char buffer[65536];
        const int got = plat::recv(socket_, buffer, static_cast<int>(std::min(n - out.size(), sizeof buffer)), 0);
        if (got <= 0) break;
        out.insert(out.end(), buffer, buffer + got);
    }
    return out;
}

Bytes Client::ReceiveFrame(int field, uint32_t waitMs) {
    Bytes head = Receive(static_cast<size_t>(field), waitMs);
    if (head.size() != static_cast<size_t>(field)) return {};
    size_t length = 0;
    for (int i = 0; i < field; ++i)
        length |= static_cast<size_t>(head[i]) << (8 * i);
    // The length includes its own field, so 11 with a four-byte field means 7 more bytes. A
    // smaller value than the field would wrap around in the subtraction below, so the field alone
    // is returned.
    if (length < static_cast<size_t>(field)) return head;
    // If the wait runs out here, the caller gets a truncated frame, not an empty one.
    Bytes rest = Receive(length - static_cast<size_t>(field), waitMs);
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

Bytes Client::ReceiveAll(uint32_t waitMs) {
    Bytes out;
    while (Wait(waitMs)) {
        char buffer[65536];
        const int got = plat::recv(socket_, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        out.insert(out.end(), buffer, buffer + got);
    }
    return out;
}

bool Client::ClosedByPeer(uint32_t waitMs) {
    if (!Wait(waitMs)) return false;
    char byte;
    // Pending data makes this false and costs one byte of it.
    return plat::recv(socket_, &byte, 1, 0) <= 0;
}

bool Client::Silent(uint32_t waitMs) {
    // A close by the peer is not silence, so this is also false for a closed connection.
    return !Wait(waitMs);
}

void Client::SendDatagram(const Bytes& bytes) {
    plat::sockaddr_in to{};
    to.sin_family = plat::AF_INET;
    to.sin_port = plat::htons(port_);
    to.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
    plat::sendto(socket_, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                 reinterpret_cast<const plat::sockaddr*>(&to), sizeof to);
}

Bytes Client::ReceiveDatagram(uint32_t waitMs) {
    if (!Wait(waitMs)) return {};
    char buffer[2048];
    const int got = plat::recvfrom(socket_, buffer, sizeof buffer, 0, nullptr, nullptr);
    return got > 0 ? Bytes(buffer, buffer + got) : Bytes{};
}

} // namespace testservice::test
