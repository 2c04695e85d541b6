// Ping, keep-alive and the UDP responders, against bytes written from the message tables.
#include <set>
#include <string>

#include "online/testservice/tests/ServiceFixture.h"

namespace testservice::test {
namespace {

// These tests check ping answers byte by byte, over TCP with a four-byte or two-byte length and
// over UDP with none. A ping carries a tick and a flag; the answer repeats the tick, and with the
// flag set it also carries groups of texts and values. ReadExtended takes those groups apart, so
// that tests can count what a switch has left out. Keep-alives give no answer and are checked
// through the service's counter.
class Ping : public ServiceTest {};

// Reads the extended groups back: the texts and values in wire order.
struct Extended {
    std::vector<std::string> texts;
    std::vector<uint32_t> values;
    bool flag = false;
    // Tells a flag that was absent from one that was sent as zero.
    bool hasFlag = false;
};

// Skips the length field, the three header bytes and the four-byte tick. The frame must hold at
// least field + 7 bytes, or the size passed to the reader wraps around.
Extended ReadExtended(const Bytes& frame, int field) {
    Extended e;
    ByteReader r(frame.data() + field + 7, frame.size() - static_cast<size_t>(field) - 7);
    auto text = [&] {
        std::string t;
        if (r.Narrow(t, 2)) e.texts.push_back(t);
    };
    auto value = [&] {
        uint32_t v;
        if (r.U32(v)) e.values.push_back(v);
    };
    // A plain answer ends after the tick: 11 bytes less 4 and 7 leave nothing to read.
    if (r.Remaining() == 0) return e;
    // The first group has four texts and two values before its flag; the second adds two texts,
    // which makes six.
    text(), text(), value(), text(), value(), text();
    uint8_t flag;
    if (r.U8(flag)) e.flag = flag != 0, e.hasFlag = true;
    if (r.Remaining()) text(), text();
    EXPECT_TRUE(r.Ok());
    // Bytes left over mean that the layout differs from the one read here, so they fail the test
    // too.
    EXPECT_EQ(r.Remaining(), 0u);
    return e;
}

TEST_F(Ping, EchoesTheTickExactly) {
    const int dir = Add("dir");
    Start();
    Client client(Port(dir));
    // The lengths are written out by hand here: 12 is 4 + 8 for the ping and 11 is 4 + 7 for the
    // answer, which drops the flag byte.
    client.Send(B({0x0C, 0x00, 0x00, 0x00, 0x03, 0x01, 0x05, 0xE8, 0x03, 0x00, 0x00, 0x00}));
    EXPECT_EQ(client.ReceiveFrame(), B({0x0B, 0x00, 0x00, 0x00, 0x03, 0x01, 0x06, 0xE8, 0x03, 0x00, 0x00}));
}

TEST_F(Ping, ExtendedFlagGivesEveryGroupInOrder) {
    const int routing = Add("chat", Role::Routing);
    Start();
    Client client(Port(routing));
    client.Send(Frame(B({0x03, 0x01, 0x05, 0x01, 0x02, 0x03, 0x04, 0x01}), 2));
    const Bytes answer = client.ReceiveFrame(2);
    // Two bytes of length and seven of header and tick must be there before the slices below are
    // taken.
    ASSERT_GE(answer.size(), 9u);
    EXPECT_EQ(Bytes(answer.begin() + 2, answer.begin() + 9), B({0x03, 0x01, 0x06, 0x01, 0x02, 0x03, 0x04}));
    const Extended e = ReadExtended(answer, 2);
    EXPECT_EQ(e.texts.size(), 6u);
    EXPECT_EQ(e.values.size(), 2u);
    EXPECT_TRUE(e.hasFlag);
    EXPECT_EQ(e.texts.front(), "chat");
}

TEST_F(Ping, SwitchesCutTheGroupsOrDropTheSecond) {
    const int dir = Add("dir");
    Start();
    const Bytes ping = Frame(B({0x03, 0x01, 0x05, 0x10, 0x00, 0x00, 0x00, 0x01}));
    Client client(Port(dir));

    // Without the second group four texts remain, and the flag that closes the first group is
    // still sent.
    service.SetSwitch(dir, {Action::PingNoSecondGroup, 0, 1, {}});
    client.Send(ping);
    Extended e = ReadExtended(client.ReceiveFrame(), 4);
    EXPECT_EQ(e.texts.size(), 4u);
    EXPECT_TRUE(e.hasFlag);

    service.SetSwitch(dir, {Action::PingNoGroups, 0, 1, {}});
    client.Send(ping);
    EXPECT_EQ(client.ReceiveFrame(), B({0x0B, 0x00, 0x00, 0x00, 0x03, 0x01, 0x06, 0x10, 0x00, 0x00, 0x00}));

    client.Send(ping); // the switches were for one message each
    EXPECT_EQ(ReadExtended(client.ReceiveFrame(), 4).texts.size(), 6u);
}

TEST_F(Ping, KeepAliveIsCountedAndNeverAnswered) {
    const int routing = Add("chat", Role::Routing);
    Start();
    Client client(Port(routing));
    client.Send(B({0x05, 0x00, 0x03, 0x01, 0x07}));
    client.Send(B({0x05, 0x00, 0x03, 0x01, 0x07}));
    // The wait also gives the service time to take in both messages before they are counted.
    EXPECT_TRUE(client.Silent(300));
    EXPECT_EQ(service.KeepAlives(routing), 2u);
}

TEST_F(Ping, UdpResponderAnswersOnlyTheEightBytePing) {
    const int udp = Add("udp", Role::Udp);
    Start();
    Client client(Port(udp), plat::SOCK_DGRAM);
    // The two bad datagrams go first. An answer to either would add to the one expected, and the
    // last check would find it waiting.
    client.SendDatagram(B({0x03, 0x01, 0x05, 0x2A, 0x00, 0x00, 0x00}));       // 7 bytes
    client.SendDatagram(B({0x03, 0x01, 0x04, 0x2A, 0x00, 0x00, 0x00, 0x00})); // not a ping
    client.SendDatagram(B({0x03, 0x01, 0x05, 0x2A, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(client.ReceiveDatagram(), B({0x03, 0x01, 0x06, 0x2A, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(client.ReceiveDatagram(200).empty());
}

// Each responder needs a port of its own, or a ping meant for one is answered
// by another; with hundreds of them a shared port would almost surely show.
TEST_F(Ping, EveryUdpResponderGetsAPortOfItsOwn) {
    // The set drops duplicates, so a shared port makes it smaller than the number of responders.
    // The service is not started: a port is already known once Add returns.
    std::set<uint16_t> ports;
    constexpr int kResponders = 300;
    for (int i = 0; i < kResponders; ++i) {
        const int udp = Add("udp" + std::to_string(i), Role::Udp);
        ASSERT_GE(udp, 0);
        ports.insert(Port(udp));
    }
    EXPECT_EQ(ports.size(), static_cast<size_t>(kResponders));
}

} // namespace
} // namespace testservice::test
