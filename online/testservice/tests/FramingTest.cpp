// Frames of a client: lengths that are refused, frames split and joined, the
// connection cap; a bad frame closes only its own connection.
#include <memory>
#include <vector>

#include "online/testservice/FrameReader.h"
#include "platform/headless.h"
#include "online/testservice/tests/ServiceFixture.h"

namespace testservice::test {
namespace {

// These tests write raw bytes at the framing layer and judge it by what comes back: a pong,
// silence or a closed connection. The first ones call the two readers directly with no service
// running; most of the others start an instance and talk to it through real sockets. kPing is a
// bare payload that Frame wraps in a length, while kPong is a whole answer with its four-byte
// length in front. A bad input is expected to end its own connection, so the tests open a new
// client for each bad case and use a ping to show that the rest still works.
const Bytes kPing = B({0x03, 0x01, 0x05, 0xE8, 0x03, 0x00, 0x00, 0x00});
const Bytes kPong = B({0x0B, 0x00, 0x00, 0x00, 0x03, 0x01, 0x06, 0xE8, 0x03, 0x00, 0x00});

// The length counts its own field, so the smallest good one is the field width plus one byte: 5
// for a four-byte field and 3 for a two-byte one.
struct LengthCase {
    int field;
    uint32_t length;
    bool good;
};

class FrameLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(FrameLengths, ReaderAcceptsOnlySaneLengths) {
    const auto c = GetParam();
    FrameReader reader(static_cast<uint8_t>(c.field));
    Bytes head;
    // The length goes out low byte first; 255999 is 0x03E7FF and becomes FF E7 03 00.
    for (int i = 0; i < c.field; ++i)
        head.push_back(static_cast<uint8_t>(c.length >> (8 * i)));
    // Feed takes a bad length without complaint, because it is Next that judges it.
    ASSERT_TRUE(reader.Feed(head.data(), head.size()));
    Bytes frame;
    // No payload follows the length, so a good one can only give NeedMore, while a bad one must be
    // refused at once and not after waiting for its bytes.
    EXPECT_EQ(reader.Next(frame), c.good ? FrameReader::Result::NeedMore : FrameReader::Result::Bad);
}

// With four bytes the last good length is 255999 and the first refused one above it is 256000. A
// two-byte field cannot reach that limit, so even 0xFFFF is good.
INSTANTIATE_TEST_SUITE_P(Cases, FrameLengths,
                         ::testing::Values(LengthCase{4, 0, false}, LengthCase{4, 4, false}, LengthCase{4, 5, true},
                                           LengthCase{4, 255999, true}, LengthCase{4, 256000, false},
                                           LengthCase{4, 0xFFFFFFFF, false}, LengthCase{2, 2, false},
                                           LengthCase{2, 1, false}, LengthCase{2, 3, true},
                                           LengthCase{2, 0xFFFF, true}));

// The cap covers what is already buffered: after 100 bytes are held, a block of exactly
// kMaxBufferedIn no longer fits.
TEST(FrameReader, InputPastTheCapIsRefused) {
    FrameReader reader(4);
    const Bytes big(kMaxBufferedIn, 0x10);
    EXPECT_TRUE(reader.Feed(big.data(), 100));
    EXPECT_FALSE(reader.Feed(big.data(), big.size()));
    Bytes frame;
    EXPECT_EQ(reader.Next(frame), FrameReader::Result::Bad);
}

TEST(LineReader, LinesEndOnlyAtCrLfAndAreCapped) {
    LineReader lines;
    // The lone line feed stays inside the first line, and the second CR LF right after the first
    // gives an empty line, which is a result of its own and not a sign of missing input.
    const std::string text = "a\nb\r\n\r\n";
    ASSERT_TRUE(lines.Feed(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    std::string line;
    ASSERT_EQ(lines.Next(line), LineReader::Result::Line);
    EXPECT_EQ(line, "a\nb");
    ASSERT_EQ(lines.Next(line), LineReader::Result::Line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(lines.Next(line), LineReader::Result::NeedMore);

    LineReader longLine;
    // There is no CR LF in this text, so the reader must give up on length alone; waiting for the
    // end of the line would let it grow without limit.
    const std::string big(LineReader::kMaxLine + 2, 'x');
    ASSERT_TRUE(longLine.Feed(reinterpret_cast<const uint8_t*>(big.data()), big.size()));
    EXPECT_EQ(longLine.Next(line), LineReader::Result::Bad);
}

class Framing : public ServiceTest {};

TEST_F(Framing, BadLengthClosesOnlyThatConnection) {
    const int dir = Add("dir");
    const int routing = Add("routing", Role::Routing);
    Start();
    struct Bad {
        int instance;
        Bytes bytes;
    };
    // The first and last lengths cover just their own field and leave no payload, the smallest
    // step below what each width accepts.
    const Bad cases[] = {
        {dir, B({0x04, 0x00, 0x00, 0x00})},
        {dir, B({0x00, 0xE8, 0x03, 0x00})}, // 256000
        {routing, B({0x02, 0x00})},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(Hex(c.bytes));
        // The bystander connects to the same instance before the bad bytes are sent and pings
        // after the close, so its answer shows that an open connection survived.
        Client bystander(Port(c.instance));
        Client bad(Port(c.instance));
        ASSERT_TRUE(bad.Connected());
        bad.Send(c.bytes);
        EXPECT_TRUE(bad.ClosedByPeer());
        bystander.Send(c.instance == dir ? Frame(kPing) : Frame(kPing, 2));
        // The two instances use different length widths, so kPong fits just one of them; any frame
        // at all is proof enough here.
        EXPECT_FALSE(bystander.ReceiveFrame(c.instance == dir ? 4 : 2).empty());
    }
}

TEST_F(Framing, FrameFedOneByteAtATimeIsAnswered) {
    const int dir = Add("dir");
    Start();
    Client client(Port(dir));
    // The first three sends leave even the length field incomplete, so the reader has to keep
    // partial input between reads. The answer can come only after the twelfth byte.
    for (uint8_t b : Frame(kPing))
        client.Send(Bytes{b});
    EXPECT_EQ(client.ReceiveFrame(), kPong);
}

TEST_F(Framing, ThreeFramesInOneSendGetThreeAnswers) {
    const int dir = Add("dir");
    Start();
    Client client(Port(dir));
    // All 36 bytes may arrive in one read with nothing after them, so the service must go on
    // taking frames until the buffer is empty. Stopping after the first would leave two pings
    // unanswered.
    Bytes three;
    for (int i = 0; i < 3; ++i) {
        const Bytes f = Frame(kPing);
        three.insert(three.end(), f.begin(), f.end());
    }
    client.Send(three);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.ReceiveFrame(), kPong) << i;
}

TEST_F(Framing, UnknownFormsAndUnhandledTypesClose) {
    const int dir = Add("dir");
    Start();
    // The lengths of these frames are right, so it is the payload that gets the connection closed.
    // Each case needs a new client for that reason.
    const Bytes cases[] = {
        B({0x09, 0x01, 0x02}),             // no such header form
        B({0x05, 0x02, 0x00}),             // a request too short for its type
        B({0x05, 0x63, 0x00, 0x01, 0x00}), // a service nobody registered
        B({0x0C}),                         // a session message without an id
        B({0x0C, 0x07, 0x00, 0x01}),       // a session nobody has
    };
    for (const Bytes& c : cases) {
        SCOPED_TRACE(Hex(c));
        Client client(Port(dir));
        client.Send(Frame(c));
        EXPECT_TRUE(client.ClosedByPeer());
    }
}

TEST_F(Framing, ConnectionPastTheCapIsRefusedAndTheOthersKeepAnswering) {
    const int dir = Add("dir");
    Start();
    std::vector<std::unique_ptr<Client>> clients;
    for (size_t i = 0; i < kMaxConnections; ++i) {
        clients.push_back(std::make_unique<Client>(Port(dir)));
        // A finished connect shows little, since the system can complete it before the service has
        // accepted the connection; hence the pings below.
        ASSERT_TRUE(clients.back()->Connected());
    }
    // Each answered ping shows that its connection was taken in.
    for (size_t i = 0; i < clients.size(); i += 51) {
        clients[i]->Send(Frame(kPing));
        ASSERT_EQ(clients[i]->ReceiveFrame(), kPong) << i;
    }
    // The steps of 51 may pass over the last client, which is the one that fills the final place,
    // so it is asked separately before one more is tried.
    clients.back()->Send(Frame(kPing));
    ASSERT_EQ(clients.back()->ReceiveFrame(), kPong);
    Client extra(Port(dir));
    // The connection over the cap may still be set up by the system; the refusal shows as a close.
    EXPECT_TRUE(extra.ClosedByPeer());
    clients.front()->Send(Frame(kPing));
    EXPECT_EQ(clients.front()->ReceiveFrame(), kPong);
}

// The service's clock stands still unless the test moves it.
class IdleLimits : public ServiceTest {
protected:
    void SetUp() override { plat::headless::FreezeClock(1000); }
    // The clock stays frozen until the base class has finished its own teardown, and is then reset
    // so that later tests do not inherit it.
    void TearDown() override {
        ServiceTest::TearDown();
        plat::headless::Reset();
    }
};

// A connection that never sends a whole message goes after the first limit; one that spoke goes once it has
// been quiet for the idle limit, and each message starts that time again.
TEST_F(IdleLimits, SilentAndIdleConnectionsAreClosed) {
    const int dir = Add("dir");
    Start();
    Client silent(Port(dir)), partial(Port(dir)), talking(Port(dir));
    ASSERT_TRUE(silent.Connected() && partial.Connected() && talking.Connected());
    const Bytes ping = Frame(kPing);
    // Five of the ping's twelve bytes: the whole length field and one byte of payload.
    partial.Send(Bytes(ping.begin(), ping.begin() + 5));
    talking.Send(Frame(kPing));
    ASSERT_EQ(talking.ReceiveFrame(), kPong);
    // The limits are passed only when the time exceeds them: at exactly kFirstMessageLimitMs the
    // silent client is still open, and one millisecond more closes it.
    plat::headless::AdvanceTime(kFirstMessageLimitMs);
    EXPECT_TRUE(silent.Silent()) << "the limit itself is not past it";
    plat::headless::AdvanceTime(1);
    EXPECT_TRUE(silent.ClosedByPeer());
    EXPECT_TRUE(partial.ClosedByPeer()) << "part of a frame is not a message";
    // Together with the two steps before, this makes exactly kIdleLimitMs since the talking
    // client's first ping. Its second ping is therefore still in time and starts the count again.
    plat::headless::AdvanceTime(kIdleLimitMs - kFirstMessageLimitMs - 1);
    talking.Send(Frame(kPing));
    ASSERT_EQ(talking.ReceiveFrame(), kPong);
    // Had the second ping not restarted the count, the client would now be at twice the limit and
    // already closed.
    plat::headless::AdvanceTime(kIdleLimitMs);
    EXPECT_TRUE(talking.Silent());
    plat::headless::AdvanceTime(1);
    EXPECT_TRUE(talking.ClosedByPeer());
    Client later(Port(dir));
    later.Send(Frame(kPing));
    EXPECT_EQ(later.ReceiveFrame(), kPong) << "the places are free again";
}

// Large frames from anyone: the transcript keeps the newest of them within its bytes.
TEST_F(Framing, TheTranscriptKeepsTheNewestEntriesWithinItsBytes) {
    const int dir = Add("dir");
    // With its length field each frame is 250004 bytes, just under the largest size accepted; a
    // hundred of them make about 25 million bytes.
    const Bytes big = Frame(Bytes(250000, 0x7E));
    for (int i = 0; i < 100; ++i) {
        // Virtual connections need no socket, so the service is not started here. Each frame has a
        // connection of its own and does not depend on what the one before did to its connection.
        const uint32_t connection = service.OpenVirtualConnection(dir);
        service.FeedVirtual(connection, big.data(), big.size());
        service.CloseVirtual(connection);
    }
    const uint32_t last = service.OpenVirtualConnection(dir);
    const Bytes ping = Frame(kPing);
    service.FeedVirtual(last, ping.data(), ping.size());
    const std::vector<TranscriptEntry> transcript = service.Transcript(dir);
    // An entry costs its raw bytes and its plain bytes together, so both count against the cap.
    size_t bytes = 0;
    for (const TranscriptEntry& entry : transcript)
        bytes += entry.bytes.size() + entry.plain.size();
    EXPECT_LE(bytes, kMaxTranscriptBytes);
    EXPECT_GT(transcript.size(), 10u) << "well below the cap's worth of frames is kept";
    ASSERT_FALSE(transcript.empty());
    // The connection number tells the last ping from the large frames; the search covers the whole
    // list because the ping's entry need not be the last one.
    bool newestKept = false;
    for (const TranscriptEntry& entry : transcript)
        newestKept = newestKept || (entry.connection == last && entry.bytes == ping);
    EXPECT_TRUE(newestKept);
}

} // namespace
} // namespace testservice::test
