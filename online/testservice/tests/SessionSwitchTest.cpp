// Encrypted session messages and every fault switch, seen from a client and in the transcript.
#include "online/testservice/Directory.h"
#include "online/testservice/tests/ServiceFixture.h"
#include "platform/headless.h"

#include <chrono>
#include <thread>

namespace testservice::test {
namespace {

const Bytes kZeroKey(8, 0);
// The value 1000 in little-endian order follows the three leading bytes. The answer expected
// throughout is 03 01 06 with the same 1000 in four bytes.
const Bytes kPing = B({0x03, 0x01, 0x05, 0xE8, 0x03, 0x00, 0x00, 0x00});
// Session 7, sequence 1, the ping; the ciphertext is the OpenSSL command line's
// bf-cbc of the frame under key 00 x 8 with IV FF x 8.
const Bytes kSessionPing = B({0x17, 0x00, 0x00, 0x00, 0x0C, 0x07, 0x00, 0xA9, 0x44, 0xB2, 0x4D, 0x2A,
                              0x11, 0x50, 0x4F, 0x8A, 0x6E, 0x50, 0xE1, 0xC8, 0x50, 0x53, 0x12});

// Builds the request that MessageKey{Form::Request, 2, 103} selects: 05, then 2 and 103 as 16-bit
// values. The path is counted in characters but written with two bytes each, so "/nowhere" gives 8
// and then 16 bytes. The count fills one byte, which limits a path to 255 characters.
Bytes DirQuery(const std::string& path) {
    Bytes q = B({0x05, 0x02, 0x00, 0x67, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, static_cast<int>(path.size()), 0});
    for (char c : path)
        q.push_back(static_cast<uint8_t>(c)), q.push_back(0);
    q.push_back(0), q.push_back(0);
    return q;
}

// The plain message inside an answer of session 7 (type 1) with the given header.
Bytes OpenAnswer(const Bytes& frame, uint8_t header, uint16_t seq) {
    // After the four length bytes come the header and the session id 7, so the ciphertext starts
    // at offset 7. Each mismatch returns empty Bytes, which fails the comparison in the calling
    // test.
    if (frame.size() < 7 || frame[4] != header || frame[5] != 7 || frame[6] != 0) return {};
    BlowfishMessage key;
    key.SetKey(kZeroKey);
    Bytes text;
    if (!key.Decrypt(frame.data() + 7, frame.size() - 7, text) || text.size() < 2) return {};
    // The decrypted text starts with the sequence number, low byte first; it is checked and then
    // cut off.
    if ((text[0] | text[1] << 8) != seq) return {};
    return Bytes(text.begin() + 2, text.end());
}

class Sessions : public ServiceTest {
protected:
    void SetUp() override {
        // With the clock frozen, a test can compare transcript ticks exactly.
        plat::headless::FreezeClock(1000);
        dir = Add("dir");
        RegisterDirectory(service, dir);
        service.InjectSession(dir, 7, kZeroKey, 1);
    }
    void TearDown() override {
        // The service stops before the headless platform is reset, so it is no longer running when
        // its clock changes.
        ServiceTest::TearDown();
        plat::headless::Reset();
    }
    int dir = -1;
};

TEST_F(Sessions, InjectedSessionDecryptsAHandBuiltFrameAndAnswersEncrypted) {
    Start();
    Client client(Port(dir));
    client.Send(kSessionPing);
    const Bytes answer = client.ReceiveFrame();
    EXPECT_EQ(OpenAnswer(answer, 12, 1), B({0x03, 0x01, 0x06, 0xE8, 0x03, 0x00, 0x00}));
    const auto transcript = service.Transcript(dir);
    // The transcript has one entry for the request and one for the answer. The request is kept
    // both as received and decrypted.
    ASSERT_EQ(transcript.size(), 2u);
    EXPECT_EQ(transcript[0].bytes, kSessionPing);
    EXPECT_EQ(transcript[0].plain, kPing);
    EXPECT_EQ(transcript[1].bytes, answer);
}

TEST_F(Sessions, ReplayedFrameClosesTheConnection) {
    Start();
    Client client(Port(dir));
    client.Send(kSessionPing);
    ASSERT_FALSE(client.ReceiveFrame().empty());
    // The same bytes carry sequence number 1 again, which this session has already used.
    client.Send(kSessionPing);
    EXPECT_TRUE(client.ClosedByPeer());
}

TEST_F(Sessions, ReplyHeaderSwitchDropsTheByteTheClientRestores) {
    Start();
    const Bytes pong = B({0x03, 0x01, 0x06, 0xE8, 0x03, 0x00, 0x00});
    struct Case {
        // The header value given to the switch, and the one expected on the wire. They differ
        // where the requested header can't stand for this answer's first byte: the answer then
        // goes out whole under 12.
        int asked, sent;
        Bytes inside;
    };
    const Case cases[] = {
        {12, 12, pong}, {2, 2, pong}, {4, 4, Bytes(pong.begin() + 1, pong.end())}, // 4 restores the 3
        {6, 12, pong}, // 6 restores a 5, which this answer does not start with
        {8, 12, pong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        // Without a new session the second case would send a used sequence number and be closed,
        // as in the replay test above.
        service.InjectSession(dir, 7, kZeroKey, 1); // numbers from the start again
        service.SetSwitch(dir, {Action::ReplyHeader, c.asked, 1, {}});
        Client client(Port(dir));
        client.Send(kSessionPing);
        EXPECT_EQ(OpenAnswer(client.ReceiveFrame(), static_cast<uint8_t>(c.sent), 1), c.inside);
    }
}

TEST_F(Sessions, ConnectionSessionDecryptsWithoutIdOrNumber) {
    // What a type 2 handshake leaves on its connection.
    service.Register(dir, Form::Request, 99, 1, [](Exchange& ex) {
        // A type 2 session belongs to its connection, so messages need neither a session id nor a
        // sequence number: the ciphertext directly follows the header byte.
        auto s = std::make_shared<Session>();
        s->type = 2;
        s->key.SetKey(Bytes(8, 0));
        ex.AttachSession(s);
        ex.Reply(B({0x05, 0x63, 0x00, 0x02, 0x00}));
    });
    Start();
    Client client(Port(dir));
    client.Send(Frame(B({0x05, 0x63, 0x00, 0x01, 0x00})));
    // This answer still arrives in plain form, although the session was attached before Reply.
    ASSERT_EQ(client.ReceiveFrame(), Frame(B({0x05, 0x63, 0x00, 0x02, 0x00})));
    BlowfishMessage key;
    key.SetKey(kZeroKey);
    client.Send(Frame(Cat(B({0x0C}), key.Encrypt(kPing))));
    const Bytes answer = client.ReceiveFrame();
    Bytes text;
    // Four length bytes and the header come first, so the ciphertext starts at offset 5.
    ASSERT_GT(answer.size(), 5u);
    EXPECT_EQ(answer[4], 12);
    ASSERT_TRUE(key.Decrypt(answer.data() + 5, answer.size() - 5, text));
    EXPECT_EQ(text, B({0x03, 0x01, 0x06, 0xE8, 0x03, 0x00, 0x00}));
}

class Switches : public Sessions {};

TEST_F(Switches, EachAnswerSwitchShowsInTheTranscript) {
    Start();
    const MessageKey query{Form::Request, 2, 103};
    struct Case {
        Switch sw;
        Bytes expected; // what the client receives before the connection goes on or closes
        std::string note;
        bool closes;
    };
    // Without a change the answer to the unknown path is type 3 with 50 FB, which is -1200 as a
    // signed 16-bit value; the delay row shows it whole. The status row puts ED FF, or -19, in its
    // place, the wrong header row turns type 3 into 4, and the cut row keeps 5 of the 11 bytes.
    const Case cases[] = {
        {{Action::Cut, 5, 1, query}, B({0x0B, 0x00, 0x00, 0x00, 0x05}), "cut 5", true},
        {{Action::Notice, 0, 1, query},
         Frame(B({0x01, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00})),
         "notice",
         false},
        {{Action::Status, -19, 1, query}, Frame(B({0x05, 0x02, 0x00, 0x03, 0x00, 0xED, 0xFF})), "status -19", false},
        {{Action::WrongHeader, 0, 1, query},
         Frame(B({0x05, 0x02, 0x00, 0x04, 0x00, 0x50, 0xFB})),
         "wrong header",
         false},
        {{Action::Delay, 200, 1, query}, Frame(B({0x05, 0x02, 0x00, 0x03, 0x00, 0x50, 0xFB})), "delay 200", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        // Clearing first makes entries 0 and 1 below the request and answer of this case alone.
        service.ClearTranscript(dir);
        service.SetSwitch(dir, c.sw);
        Client client(Port(dir));
        client.Send(Frame(DirQuery("/nowhere")));
        // Reads exactly the expected number of bytes, so ClosedByPeer below also proves that
        // nothing follows a cut answer.
        EXPECT_EQ(client.Receive(c.expected.size()), c.expected);
        if (c.closes) {
            EXPECT_TRUE(client.ClosedByPeer());
        }
        const auto transcript = service.Transcript(dir);
        ASSERT_EQ(transcript.size(), 2u);
        EXPECT_EQ(transcript[1].note, c.note);
        // The transcript holds the bytes as they went out after the switch, not the answer the
        // handler gave.
        EXPECT_EQ(transcript[1].bytes, c.expected);
        if (c.sw.action == Action::Delay) {
            EXPECT_EQ(transcript[1].tick - transcript[0].tick, 200u);
        }
    }
}

TEST_F(Switches, SwitchForOneTypeLeavesOthersAlone) {
    Start();
    // The switch would cut an answer to one byte, but its key names the directory query. The ping
    // has another key, so its answer must arrive with all 11 bytes.
    service.SetSwitch(dir, {Action::Cut, 1, -1, MessageKey{Form::Request, 2, 103}});
    Client client(Port(dir));
    client.Send(Frame(kPing));
    EXPECT_EQ(client.ReceiveFrame(), B({0x0B, 0x00, 0x00, 0x00, 0x03, 0x01, 0x06, 0xE8, 0x03, 0x00, 0x00}));
}

TEST_F(Switches, ConnectionSwitches) {
    Start();
    // Switches of this kind act when a connection is accepted, so each is set before its client
    // connects.
    service.SetSwitch(dir, {Action::AcceptClose, 0, 1, {}});
    Client closed(Port(dir));
    EXPECT_TRUE(closed.ClosedByPeer());

    service.SetSwitch(dir, {Action::AcceptMute, 0, 1, {}});
    Client mute(Port(dir));
    mute.Send(Frame(kPing));
    // Silent would be false after a close, so this also shows that the connection stays open.
    EXPECT_TRUE(mute.Silent(300));
    EXPECT_EQ(service.Transcript(dir).back().bytes, Frame(kPing)); // read and recorded all the same

    service.SetSwitch(dir, {Action::Refuse, 0, -1, {}});
    bool refused = false;
    // A client may still get in before the listener is gone, so connecting is tried up to 50 times
    // and the first failure counts.
    for (int tries = 0; tries < 50 && !refused; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the next poll closes the listener
        Client client(Port(dir));
        refused = !client.Connected();
    }
    EXPECT_TRUE(refused);
    // Refusal lasts until the switches are cleared; the listener then needs a moment to return,
    // hence the second loop.
    service.ClearSwitches(dir);
    bool back = false;
    for (int tries = 0; tries < 50 && !back; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Client client(Port(dir));
        // A connection alone is not enough: the service must also answer a ping. The short 200 ms
        // wait keeps a failed try cheap.
        if (client.Connected()) {
            client.Send(Frame(kPing));
            back = !client.ReceiveFrame(4, 200).empty();
        }
    }
    EXPECT_TRUE(back);
}

} // namespace
} // namespace testservice::test
