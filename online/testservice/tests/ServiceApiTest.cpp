// What later parts of the service build on: unasked messages, close notices,
// state of their own, and connections that exist only in memory.
#include <atomic>
#include <chrono>
#include <thread>

#include "online/testservice/tests/ServiceFixture.h"

namespace testservice::test {
namespace {

class ServiceApi : public ServiceTest {};

TEST_F(ServiceApi, PushReachesTheConnectionEncryptedInItsSession) {
    const int routing = Add("chat", Role::Routing);
    // Written by the handler and polled by the test, hence atomic; 0 stands for no connection yet.
    std::atomic<uint32_t> joined{0};
    service.Register(routing, Form::Small, 7, 1, [&joined](Exchange& ex) { joined = ex.Connection(); });
    service.InjectSession(routing, 3, Bytes(8, 0), 1);
    Start();
    Client client(Port(routing));
    BlowfishMessage key;
    key.SetKey(Bytes(8, 0));
    // Header 0x0C and session id 3 stay plain. The encrypted part is sequence number 1 followed by
    // the message 03 07 01. The length field has two bytes on this routing instance.
    client.Send(Frame(Cat(B({0x0C, 0x03, 0x00}), key.Encrypt(B({0x01, 0x00, 0x03, 0x07, 0x01}))), 2));
    for (int i = 0; i < 200 && !joined; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(joined.load(), 0u);

    ASSERT_TRUE(service.Push(joined, B({0x03, 0x07, 0x42})));
    const Bytes frame = client.ReceiveFrame(2);
    // Two length bytes, the header and the two-byte session id come before the ciphertext, which
    // therefore starts at offset 5.
    ASSERT_GT(frame.size(), 5u);
    EXPECT_EQ(Bytes(frame.begin() + 2, frame.begin() + 5), B({0x0C, 0x03, 0x00}));
    Bytes text;
    ASSERT_TRUE(key.Decrypt(frame.data() + 5, frame.size() - 5, text));
    // The service numbers its own messages separately, so its first one is also 1.
    EXPECT_EQ(text, B({0x01, 0x00, 0x03, 0x07, 0x42}));
    EXPECT_EQ(service.Transcript(routing).back().note, "push");
    EXPECT_FALSE(service.Push(987654, B({0x03, 0x07, 0x42})));
}

TEST_F(ServiceApi, CloseObserversHearOfEveryClose) {
    const int dir = Add("dir");
    std::atomic<int> closes{0};
    // The comparison adds 1 for a close on this instance and 0 for others.
    service.AddCloseObserver([&closes, dir](int instance, uint32_t) { closes += instance == dir; });
    Start();
    {
        // Waiting for the answer proves the connection was being served before the end of the
        // scope closes it from the client's side.
        Client byPeer(Port(dir));
        byPeer.Send(Frame(B({0x03, 0x01, 0x05, 0, 0, 0, 0, 0})));
        ASSERT_FALSE(byPeer.ReceiveFrame().empty());
    }
    Client bad(Port(dir));
    // The length counts its own four bytes, so 1 is impossible and the service closes.
    bad.Send(B({0x01, 0x00, 0x00, 0x00}));
    EXPECT_TRUE(bad.ClosedByPeer());
    for (int i = 0; i < 200 && closes < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(closes.load(), 2);
}

struct Groups {
    int count = 0;
};

// The second Get must find the object the first one made, or the count would be 0 again.
TEST_F(ServiceApi, StatePartsAreMadeOnceAndKept) {
    service.State().Get<Groups>().count = 3;
    EXPECT_EQ(service.State().Get<Groups>().count, 3);
}

TEST_F(ServiceApi, VirtualConnectionIsDispatchedWithoutSockets) {
    const int dir = Add("dir");
    const uint32_t c = service.OpenVirtualConnection(dir);
    const Bytes ping = Frame(B({0x03, 0x01, 0x05, 0xE8, 0x03, 0x00, 0x00, 0x00}));
    // Five of the twelve bytes are the length field and one body byte, so nothing may be answered
    // until the rest arrives.
    service.FeedVirtual(c, ping.data(), 5);
    EXPECT_TRUE(service.TakeOutput(c).empty());
    service.FeedVirtual(c, ping.data() + 5, ping.size() - 5);
    EXPECT_EQ(service.TakeOutput(c), B({0x0B, 0x00, 0x00, 0x00, 0x03, 0x01, 0x06, 0xE8, 0x03, 0x00, 0x00}));
    // A length of 4 announces an empty body, which also closes the connection.
    const Bytes bad = B({0x04, 0x00, 0x00, 0x00});
    service.FeedVirtual(c, bad.data(), bad.size());
    EXPECT_FALSE(service.IsOpen(c));
    service.CloseVirtual(c);
}

} // namespace
} // namespace testservice::test
