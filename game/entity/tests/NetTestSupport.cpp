/*
 * Provides the fixture setup, byte builders and raw loopback sockets that the network tests share.
 * The builders make payloads, frames and records as plain vectors, so tests can compare them or
 * send them as they are. The socket helpers play the remote side without going through
 * NetTransport, and their reads wait for at most kLongWaitMs at a time, so a silent peer ends in
 * an empty, short or false result instead of a hang. PollUntil drives the transport under test
 * until a condition holds.
 */
#include "NetTestSupport.h"

#include "game/entity/WireBytes.h"
#include "platform/clock.h"
#include <algorithm>

void NetTest::SetUp() {
    EntityTest::SetUp();
    SetNetSetup(&setup);
    SetNetServerHooks(&hooks);
}

void NetTest::TearDown() {
    // Both pointers are cleared before the base fixture is torn down, so nothing reaches setup or
    // hooks through them afterwards.
    SetNetSetup(nullptr);
    SetNetServerHooks(nullptr);
    EntityTest::TearDown();
}

// Takes ints so that callers can pass expressions such as serial >> 8 without casts. Just the low
// 8 bits are kept, so -1 becomes FF.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

std::vector<uint8_t> Filled(uint32_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    // The step of 7 is odd, so the values repeat only after 256 bytes and a shifted or missing
    // stretch shows up in a comparison. A seed of 1 gives 1, 8, 15 and so on.
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(seed + i * 7);
    return bytes;
}

std::unique_ptr<NetMessage> MakeMessage(uint16_t sequence, int32_t target, int32_t sender, int32_t type,
                                        const std::vector<uint8_t>& payload) {
    auto message = std::make_unique<NetMessage>();
    message->Set(sequence, target, sender, type, payload.data(), static_cast<uint32_t>(payload.size()));
    return message;
}

std::vector<uint8_t> Frame(uint16_t sequence, int32_t target, int32_t sender, int32_t type,
                           const std::vector<uint8_t>& payload) {
    auto message = MakeMessage(sequence, target, sender, type, payload);
    // WriteFrame gets a bare pointer and no size, so the buffer must have its full FrameSize
    // before the call.
    std::vector<uint8_t> bytes(message->FrameSize());
    message->WriteFrame(bytes.data());
    return bytes;
}

std::vector<uint8_t> Record(int32_t type, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> bytes(4 + payload.size());
    // Type 9 with 17 payload bytes gives 0x09000011. The payload must stay below 2^24 bytes, or
    // its size would run into the type.
    PutU32(bytes.data(), static_cast<uint32_t>(type) << 24 | static_cast<uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), bytes.begin() + 4);
    return bytes;
}

uint32_t LoopbackAddress() {
    // The result is already in network byte order, as sin_addr holds it, and must not be converted
    // again.
    return plat::htonl(plat::INADDR_LOOPBACK);
}

namespace {

plat::sockaddr_in LoopbackOn(uint16_t port) {
    plat::sockaddr_in address{};
    address.sin_family = plat::AF_INET;
    address.sin_port = plat::htons(port);
    address.sin_addr.s_addr = LoopbackAddress();
    return address;
}

uint16_t BoundPort(plat::SOCKET s) {
    // Starts zeroed, so a failed getsockname yields port 0, which FreeGamePort rejects.
    plat::sockaddr_in local{};
    int size = sizeof local;
    plat::getsockname(s, reinterpret_cast<plat::sockaddr*>(&local), &size);
    return plat::ntohs(local.sin_port);
}

bool WaitReadable(plat::SOCKET s, uint32_t ms) {
    plat::fd_set readable;
    readable.Add(s);
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000. A closed
    // connection also counts as readable, and the recv that follows then returns 0.
    const plat::timeval timeout{static_cast<int32_t>(ms / 1000), static_cast<int32_t>(ms % 1000 * 1000)};
    return plat::select(0, &readable, nullptr, nullptr, &timeout) == 1;
}

} // namespace

uint16_t FreeGamePort() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        plat::SOCKET datagram = plat::socket(plat::AF_INET, plat::SOCK_DGRAM, plat::IPPROTO_UDP);
        plat::sockaddr_in any = LoopbackOn(0);
        plat::bind(datagram, reinterpret_cast<const plat::sockaddr*>(&any), sizeof any);
        const uint16_t port = BoundPort(datagram);
        plat::SOCKET stream = plat::socket(plat::AF_INET, plat::SOCK_STREAM, plat::IPPROTO_TCP);
        plat::sockaddr_in next = LoopbackOn(static_cast<uint16_t>(port + 1));
        // The game needs a datagram port and the stream port right above it. The range check comes
        // before bind, so a port of 65535, whose successor wraps to 0, is not tried.
        const bool free = port != 0 && port < 65534 &&
                          plat::bind(stream, reinterpret_cast<const plat::sockaddr*>(&next), sizeof next) == 0;
        // Both sockets are closed whatever the outcome, so the caller can bind the pair itself.
        plat::closesocket(stream);
        plat::closesocket(datagram);
        if (free) return port;
    }
    ADD_FAILURE() << "no free port pair";
    return 0;
}

// The caller must close the returned socket. Binding to port 0 lets the system choose the port,
// which is reported through the pointer unless that is null.
plat::SOCKET RawDatagramSocket(uint16_t* port) {
    plat::SOCKET s = plat::socket(plat::AF_INET, plat::SOCK_DGRAM, plat::IPPROTO_UDP);
    plat::sockaddr_in any = LoopbackOn(0);
    plat::bind(s, reinterpret_cast<const plat::sockaddr*>(&any), sizeof any);
    if (port) *port = BoundPort(s);
    return s;
}

void SendRawDatagram(plat::SOCKET from, uint16_t toPort, const std::vector<uint8_t>& bytes) {
    const plat::sockaddr_in to = LoopbackOn(toPort);
    const int sent = plat::sendto(from, reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0,
                                  reinterpret_cast<const plat::sockaddr*>(&to), sizeof to);
    // A failed ASSERT returns from this helper alone; the calling test goes on.
    ASSERT_EQ(sent, static_cast<int>(bytes.size()));
}

std::vector<uint8_t> ReceiveRawDatagram(plat::SOCKET socket) {
    if (!WaitReadable(socket, kLongWaitMs)) return {};
    std::vector<uint8_t> bytes(2048);
    const int got = plat::recv(socket, reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
    // A timeout, an error and an empty datagram all give an empty vector.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

plat::SOCKET ConnectRawStream(uint16_t port) {
    plat::SOCKET s = plat::socket(plat::AF_INET, plat::SOCK_STREAM, plat::IPPROTO_TCP);
    const plat::sockaddr_in to = LoopbackOn(port);
    EXPECT_EQ(plat::connect(s, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to), 0);
    return s;
}

bool SendRawStream(plat::SOCKET socket, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // send may accept fewer bytes than offered, so the loop continues from done until the
        // whole vector is out.
        const int n = plat::send(socket, reinterpret_cast<const char*>(bytes.data() + done),
                                 static_cast<int>(bytes.size() - done), 0);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::vector<uint8_t> ReceiveRawStream(plat::SOCKET socket, size_t n) {
    std::vector<uint8_t> bytes;
    while (bytes.size() < n && WaitReadable(socket, kLongWaitMs)) {
        uint8_t block[4096];
        // Asking for no more than is still missing leaves later bytes in the stream for the next
        // call. For n = 5000 the first request is 4096 bytes and, if that is filled, the second is
        // 904.
        const size_t want = std::min(n - bytes.size(), sizeof block);
        const int got = plat::recv(socket, reinterpret_cast<char*>(block), static_cast<int>(want), 0);
        if (got <= 0) break;
        bytes.insert(bytes.end(), block, block + got);
    }
    return bytes;
}

bool WaitForClose(plat::SOCKET socket) {
    while (WaitReadable(socket, kLongWaitMs)) {
        char block[256];
        const int got = plat::recv(socket, block, sizeof block, 0);
        // Data still in flight is read and thrown away. An orderly close (0) and a reset
        // (negative) both count as closed.
        if (got <= 0) return true;
    }
    return false;
}

bool PollUntil(NetTransport& transport, NetInbox& inbox, const std::function<bool()>& done) {
    // Each round pauses 5 ms as a frame would, so the rounds bound the whole wait.
    for (uint32_t round = 0; round < kLongWaitMs / 5; ++round) {
        transport.Poll(inbox);
        if (done()) return true;
        plat::Sleep(5);
    }
    // One last check after the final pause, for a condition that came true during it.
    return done();
}
