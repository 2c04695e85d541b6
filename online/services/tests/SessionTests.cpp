/*
 * Checks how an AuthSession encrypts and decrypts messages, first on buffers alone and then as a
 * transform on a loopback socket. The other side is either a second AuthSession, the test
 * service's session code, or a key with which the test opens the ciphertext by hand. Both sides
 * hold the same key, and for type 1 each keeps a sequence number per direction, so messages must
 * be made and read in step. Encrypt takes a message with its length field in front, Decrypt one
 * without it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "online/core/WriteBuffer.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/services/CryptTransform.h"
#include "online/services/tests/TestBytes.h"
#include "online/testservice/Session.h"
#include "platform/headless.h"
#include "platform/system.h"

namespace QenAPI {
namespace {

using testing::BytesOf;
using testing::FromHexText;

// Key() and PeerSession() both use this key, which is what lets either side read the other's
// messages.
const ByteString kKey = FromHexText("00112233445566778899");

BlowfishKey Key() {
    BlowfishKey key;
    key.SetKey(kKey);
    return key;
}

// Copies no length field in front: this is the form in which Decrypt gets a message, as against
// Framed for Encrypt.
SmartPtr<ByteBuffer> Buffer(const ByteString& bytes) {
    return SmartPtr<ByteBuffer>(new ByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false));
}

// A message framed with a length field of `size` bytes that counts itself.
SmartPtr<ByteBuffer> Framed(const ByteString& body, uint8_t size) {
    // A three-byte body with a 4-byte field gives seven bytes, and the field holds 7.
    WriteBuffer w(size, true);
    w.AppendBytes(body.data(), static_cast<uint32_t>(body.size()));
    return w.ToByteBuffer(true);
}

// The service's side of the same session.
std::shared_ptr<testservice::Session> PeerSession(uint32_t type, uint16_t id) {
    // A shared_ptr, because the id lookup handed to DecryptIncoming in the loopback test returns
    // the session in that form.
    auto s = std::make_shared<testservice::Session>();
    s->type = type;
    s->id = id;
    s->key.SetKey(kKey);
    return s;
}

class AuthSessionTest : public ::testing::Test {
protected:
    // Resetting before and after keeps headless state, such as the wall clock that one test sets,
    // from reaching another test.
    void SetUp() override { plat::headless::Reset(); }
    void TearDown() override { plat::headless::Reset(); }
};

TEST_F(AuthSessionTest, TypesWithoutEncryptionPassEverything) {
    for (uint32_t type : {0u, 3u}) {
        SCOPED_TRACE(type);
        SmartPtr<AuthSession> session(new AuthSession(type, 9, Key(), 4));
        // The second body starts with 12, the byte that marks an encrypted message elsewhere in
        // these tests. For types 0 and 3 it must still go through as ordinary data, and so must an
        // empty body.
        for (const ByteString& body : {ByteString{}, ByteString{12, 1, 2, 3}, ByteString{5, 0, 3}}) {
            SmartPtr<ByteBuffer> message = Framed(body, 4);
            // Encrypt and Decrypt take the address of the pointer and may put another buffer in
            // its place. Comparing the raw pointer shows that the very same buffer came back, not
            // an equal copy.
            const ByteBuffer* before = message.get();
            EXPECT_EQ(session->Encrypt(&message), WS_Success);
            EXPECT_EQ(message.get(), before);
            SmartPtr<ByteBuffer> in = Buffer(body);
            before = in.get();
            EXPECT_EQ(session->Decrypt(&in), WS_Success);
            EXPECT_EQ(in.get(), before);
        }
    }
}

TEST_F(AuthSessionTest, EncryptedFormCarriesHeaderIdAndSequence) {
    plat::headless::SetWallClock(1234567);
    SmartPtr<AuthSession> session(new AuthSession(1, 0x0A0B, Key(), 2));
    EXPECT_EQ(session->GetLastUseTime(), 1234567u);
    SmartPtr<ByteBuffer> message = Framed({5, 0, 3, 0, 7}, 2);
    ASSERT_EQ(session->Encrypt(&message), WS_Success);
    const ByteString out = BytesOf(message);
    // Length field, header byte, session id, ciphertext: 21 bytes in all. The plaintext is two
    // bytes of sequence number and five of body, and these seven take two 8-byte blocks, while the
    // three bytes of the type 2 message below fit in one.
    ASSERT_EQ(out.size(), 2u + 1 + 2 + 16);
    EXPECT_EQ(out[0] | out[1] << 8, int(out.size()));
    EXPECT_EQ(out[2], 12);
    EXPECT_EQ(out[3] | out[4] << 8, 0x0A0B);
    BlowfishKey key = Key();
    // The ciphertext starts at 5, after 2 bytes of length, 1 of header and 2 of id. The sequence
    // number comes first, low byte first, and the first message is number 1, not 0.
    EXPECT_EQ(BytesOf(key.Decrypt(out.data() + 5, 16)), (ByteString{1, 0, 5, 0, 3, 0, 7}));

    // Type 2: no id, no sequence number.
    SmartPtr<AuthSession> plain(new AuthSession(2, 0x0A0B, Key(), 4));
    message = Framed({5, 0, 3}, 4);
    ASSERT_EQ(plain->Encrypt(&message), WS_Success);
    const ByteString out2 = BytesOf(message);
    ASSERT_EQ(out2.size(), 4u + 1 + 8);
    EXPECT_EQ(out2[4], 12);
    // The offset is 5 again, but for another reason: 4 bytes of length and 1 of header, with no id
    // between them and the ciphertext.
    EXPECT_EQ(BytesOf(key.Decrypt(out2.data() + 5, 8)), (ByteString{5, 0, 3}));
}

TEST_F(AuthSessionTest, OutgoingSequenceWrapsAfter65535) {
    SmartPtr<AuthSession> session(new AuthSession(1, 1, Key(), 4));
    BlowfishKey key = Key();
    // Opens a message with the bare key and returns its number. The 7 bytes skipped are the 4-byte
    // length field, the header byte and the 2-byte id.
    auto sequenceOf = [&](const SmartPtr<ByteBuffer>& m) {
        const ByteString plain = BytesOf(key.Decrypt(m->GetData() + 7, m->GetLength() - 7));
        return plain[0] | plain[1] << 8;
    };
    SmartPtr<ByteBuffer> message = Framed({1}, 4);
    ASSERT_EQ(session->Encrypt(&message), WS_Success);
    EXPECT_EQ(sequenceOf(message), 1);
    // One message went out before the loop and 65534 go out in it, so the last of these carries
    // 65535. The number has 16 bits, and the next message must therefore carry 0; it does not
    // start again at 1.
    for (int i = 2; i < 65536; ++i) {
        message = Framed({1}, 4);
        ASSERT_EQ(session->Encrypt(&message), WS_Success);
    }
    message = Framed({1}, 4);
    ASSERT_EQ(session->Encrypt(&message), WS_Success); // the 65536th
    EXPECT_EQ(sequenceOf(message), 0);
}

TEST_F(AuthSessionTest, EncryptRefusals) {
    SmartPtr<AuthSession> noKey(new AuthSession(1, 1, BlowfishKey(), 4));
    SmartPtr<ByteBuffer> message = Framed({1, 2, 3}, 4);
    const ByteBuffer* before = message.get();
    // A refused message stays in the caller's pointer as it was, still in clear and in the same
    // buffer.
    EXPECT_EQ(noKey->Encrypt(&message), WS_AuthSession_EncryptFailure);
    EXPECT_EQ(message.get(), before);

    SmartPtr<AuthSession> session(new AuthSession(2, 1, Key(), 4));
    // The limit lies between 65535 and 65536 bytes of body. The length field has 4 bytes here, so
    // it is not the field that runs out; the session keeps this bound by itself.
    message = Framed(ByteString(65536, 1), 4);
    EXPECT_EQ(session->Encrypt(&message), WS_AuthSession_EncryptFailure);
    message = Framed(ByteString(65535, 1), 4);
    EXPECT_EQ(session->Encrypt(&message), WS_Success);
    // A 1-byte length field cannot count a 300-byte message.
    SmartPtr<AuthSession> small(new AuthSession(2, 1, Key(), 1));
    // 200 bytes with the header byte, the length byte and the filling up to whole blocks still
    // stay within the 255 that one byte can count.
    message = Framed(ByteString(200, 1), 1);
    EXPECT_EQ(small->Encrypt(&message), WS_Success);
    // Made with Buffer, because Framed would have to write 300 into a 1-byte field. Encrypt takes
    // the first byte as the length field.
    message = SmartPtr<ByteBuffer>(Buffer(ByteString(300, 1)));
    EXPECT_EQ(small->Encrypt(&message), WS_AuthSession_EncryptFailure);
}

TEST_F(AuthSessionTest, IncomingStatuses) {
    auto peer = PeerSession(1, 7);
    // The peer's first message, number 1, with the bytes 12, 7, 0 in front of the ciphertext. Two
    // of the cases below are made by damaging a copy of it.
    const ByteString first = testservice::EncryptOutgoing(*peer, {5, 0, 1}, 12);
    BlowfishKey key = Key();
    // The plaintext of a type 1 message has to hold at least the two-byte sequence number. This
    // one decrypts properly to a single byte, so the length is refused and not the cipher.
    const ByteString oneBytePlain = [&] {
        ByteString m{12, 7, 0};
        const ByteString c = BytesOf(key.Encrypt("\x01", 1));
        m.insert(m.end(), c.begin(), c.end());
        return m;
    }();
    struct Case {
        const char* name;
        ByteString message;
        WSStatus status;
    };
    ByteString otherId = first;
    // Byte 1 is the low byte of the id, so the message now names session 8 while the session is 7.
    otherId[1] = 8;
    ByteString badCipher = first;
    // Blowfish works on blocks of 8 bytes, and one byte less leaves a ciphertext that is not a
    // multiple of 8.
    badCipher.pop_back();
    // A message that starts with 5 counts as unencrypted and passes even on a type 1 session. {12,
    // 7} has the header but only one of the two id bytes.
    const Case cases[] = {
        {"first byte 5", {5, 0, 3, 1}, WS_Success},
        {"another id", otherId, WS_AuthSession_DecryptSessionIdMismatch},
        {"one byte of plaintext", oneBytePlain, WS_AuthSession_DecryptBadLen},
        {"empty", {}, WS_AuthSession_DecryptUnpackFailure},
        {"no room for the id", {12, 7}, WS_AuthSession_DecryptUnpackFailure},
        {"ciphertext not whole blocks", badCipher, WS_AuthSession_DecryptFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session for each case, so that no earlier message has moved the counter.
        SmartPtr<AuthSession> session(new AuthSession(1, 7, Key(), 4));
        SmartPtr<ByteBuffer> message = Buffer(c.message);
        const ByteBuffer* before = message.get();
        EXPECT_EQ(session->Decrypt(&message), c.status);
        EXPECT_EQ(message.get(), before); // unchanged, whether passed or refused
    }

    SmartPtr<AuthSession> session(new AuthSession(1, 7, Key(), 4));
    SmartPtr<ByteBuffer> message = Buffer(first);
    ASSERT_EQ(session->Decrypt(&message), WS_Success);
    EXPECT_EQ(BytesOf(message), (ByteString{5, 0, 1}));
    message = Buffer(first); // the same message again
    // The session now expects number 2 and the repeated message carries 1.
    EXPECT_EQ(session->Decrypt(&message), WS_AuthSession_DecryptInvalidSequenceNum);
    // The counter moved for the rejected message: 3 is expected next, not 2.
    EXPECT_EQ(session->GetIncomingSequence(), 2);
    // The result is dropped on purpose: the call only moves the peer's counter past 2. The next
    // message then carries 3, the number the session waits for after the refusal.
    testservice::EncryptOutgoing(*peer, {5, 0, 2}, 12);
    message = Buffer(testservice::EncryptOutgoing(*peer, {5, 0, 3}, 12));
    EXPECT_EQ(session->Decrypt(&message), WS_Success);
    EXPECT_EQ(BytesOf(message), (ByteString{5, 0, 3}));
}

TEST_F(AuthSessionTest, HeaderBytesOfThePeerAreRestored) {
    for (uint32_t type : {1u, 2u}) {
        struct Case {
            uint8_t header;
            ByteString plain, restored;
        };
        // The first byte on the wire is the header, which differs from the first byte of the
        // message in every row; 6 and 12 both go with messages starting with 5. The two byte
        // strings of a row are equal, since Decrypt has to give back the whole message with its
        // own first bytes.
        const Case cases[] = {
            {4, {3, 1, 5}, {3, 1, 5}},  {6, {5, 0, 2, 9}, {5, 0, 2, 9}}, {8, {7, 1}, {7, 1}},
            {12, {5, 0, 2}, {5, 0, 2}}, {2, {14, 0, 1}, {14, 0, 1}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(type) + " header " + std::to_string(c.header));
            auto peer = PeerSession(type, 3);
            const ByteString wire = testservice::EncryptOutgoing(*peer, c.plain, c.header);
            ASSERT_EQ(wire[0], c.header);
            SmartPtr<AuthSession> session(new AuthSession(type, 3, Key(), 4));
            SmartPtr<ByteBuffer> message = Buffer(wire);
            ASSERT_EQ(session->Decrypt(&message), WS_Success);
            EXPECT_EQ(BytesOf(message), c.restored);
        }
    }
}

TEST_F(AuthSessionTest, MirroredSessionsRoundTrip) {
    for (uint32_t type : {1u, 2u}) {
        SmartPtr<AuthSession> a(new AuthSession(type, 44, Key(), 2)), b(new AuthSession(type, 44, Key(), 2));
        // Three rounds, so that for type 1 the receiver must follow the sender's numbers 1, 2 and
        // 3 and not merely accept the first.
        for (int i = 0; i < 3; ++i) {
            const ByteString body{5, 0, 3, static_cast<uint8_t>(i)};
            SmartPtr<ByteBuffer> message = Framed(body, 2);
            ASSERT_EQ(a->Encrypt(&message), WS_Success);
            // Cuts off the 2-byte length field, which Encrypt leaves in front but Decrypt does not
            // expect.
            SmartPtr<ByteBuffer> incoming =
                Buffer(ByteString(message->GetData() + 2, message->GetData() + message->GetLength()));
            ASSERT_EQ(b->Decrypt(&incoming), WS_Success);
            EXPECT_EQ(BytesOf(incoming), body);
        }
    }
}

TEST_F(AuthSessionTest, StatusCodesHaveTheirNames) {
    const std::pair<WSStatus, const char*> names[] = {
        {WS_AuthSession_EncryptFailure, "WS_AuthSession_EncryptFailure"},
        {WS_AuthSession_DecryptSessionIdMismatch, "WS_AuthSession_DecryptSessionIdMismatch"},
        {WS_AuthSession_DecryptFailure, "WS_AuthSession_DecryptFailure"},
        {WS_AuthSession_DecryptBadLen, "WS_AuthSession_DecryptBadLen"},
        {WS_AuthSession_DecryptInvalidSequenceNum, "WS_AuthSession_DecryptInvalidSequenceNum"},
        {WS_AuthSession_DecryptUnpackFailure, "WS_AuthSession_DecryptUnpackFailure"},
    };
    for (const auto& [status, name] : names)
        EXPECT_STREQ(WSStatusToString(status), name);
    // The names would stay right if the codes were renumbered, so the first and the last are also
    // held to their numbers.
    EXPECT_EQ(WS_AuthSession_EncryptFailure, 100080);
    EXPECT_EQ(WS_AuthSession_DecryptUnpackFailure, 100085);
}

// Our socket with a CryptTransform on one end; the service's session code on the other.
class CryptTransformTest : public ::testing::Test {
protected:
    void SetUp() override { plat::headless::Reset(); }
    void TearDown() override { plat::headless::Reset(); }
};

TEST_F(CryptTransformTest, FramesCrossTheLoopbackBothWays) {
    for (uint32_t type : {1u, 2u}) {
        for (uint8_t lengthField : {uint8_t(2), uint8_t(4)}) {
            SCOPED_TRACE(std::to_string(type) + "/" + std::to_string(lengthField));
            test::StreamPair pair;
            SmartPtr<AsyncSocket> socket = pair.Connect();
            socket->SetLengthFieldSize(lengthField);
            // The session must know the same length field size as the socket: it rewrites the
            // field after encrypting, and the socket cuts the stream into messages by it.
            SmartPtr<AuthSession> session(new AuthSession(type, 0x1234, Key(), lengthField));
            // The transform shares the session with the test, which reads the session's counters
            // after the loop.
            socket->AddTransform(std::make_unique<CryptTransform>(session));
            auto peer = PeerSession(type, 0x1234);

            for (int i = 1; i <= 3; ++i) {
                const ByteString body{5, 0, 2, 0, static_cast<uint8_t>(i), 'x', 'y'};
                ASSERT_EQ(socket->SendMsgBlock(Framed(body, lengthField), test::kLongWaitMs), WS_Success);
                const std::string lengthBytes = test::RecvRaw(pair.peer(), lengthField);
                ASSERT_EQ(lengthBytes.size(), lengthField);
                uint32_t total = 0;
                // The field is little-endian, so the loop starts at the highest byte: 21, 0 is
                // read as 0, then 0 << 8 | 21 = 21. The cast keeps a byte above 127 from being
                // extended with its sign.
                for (int k = lengthField - 1; k >= 0; --k)
                    total = total << 8 | uint8_t(lengthBytes[k]);
                // The total counts the length field itself. Asking for all of it would wait for
                // bytes that never come; for 21 with a 2-byte field, 19 are left.
                const std::string rest = test::RecvRaw(pair.peer(), total - lengthField);
                const ByteString wire(rest.begin(), rest.end());
                std::shared_ptr<testservice::Session> used;
                ByteString plain;
                // A type 2 message has no id on the wire, so its session is handed over directly.
                // For type 1 that argument is null and the session has to be found by the id
                // 0x1234.
                const auto result = testservice::DecryptIncoming(
                    wire, type == 2 ? peer : nullptr, [&](uint16_t id) { return id == 0x1234 ? peer : nullptr; }, used,
                    plain);
                ASSERT_EQ(result, testservice::DecryptResult::Decrypted);
                EXPECT_EQ(plain, body);

                const ByteString reply{5, 0, 2, 1, static_cast<uint8_t>(i)};
                // The second reply uses header 6 and the others 12, so both header forms cross the
                // same session without upsetting its numbers.
                const ByteString encrypted = testservice::EncryptOutgoing(*peer, reply, i == 2 ? 6 : 12);
                const SmartPtr<ByteBuffer> framed = Framed(encrypted, lengthField);
                test::SendAllRaw(pair.peer(),
                                 std::string(reinterpret_cast<const char*>(framed->GetData()), framed->GetLength()));
                SmartPtr<ByteBuffer> received;
                ASSERT_EQ(socket->RecvMsgBlock(&received, test::kLongWaitMs), WS_Success);
                EXPECT_EQ(BytesOf(received), reply);
            }
            // Three messages went each way. Only type 1 numbers them; the counters of type 2 stay
            // at 0.
            EXPECT_EQ(session->GetOutgoingSequence(), type == 1 ? 3 : 0);
            EXPECT_EQ(session->GetIncomingSequence(), type == 1 ? 3 : 0);
            socket->Close();
        }
    }
}

TEST_F(CryptTransformTest, AFailedDecryptFailsTheReceive) {
    test::StreamPair pair;
    SmartPtr<AsyncSocket> socket = pair.Connect();
    SmartPtr<AuthSession> session(new AuthSession(1, 1, Key(), 4));
    socket->AddTransform(std::make_unique<CryptTransform>(session));
    // Header 12, then id 2 for a session whose id is 1. Eight bytes follow, one whole block, so
    // the length gives no reason to refuse and the id is what fails.
    const SmartPtr<ByteBuffer> framed = Framed({12, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8}, 4);
    test::SendAllRaw(pair.peer(), std::string(reinterpret_cast<const char*>(framed->GetData()), framed->GetLength()));
    SmartPtr<ByteBuffer> received;
    // The caller of the receive gets the session's own status, not a general socket error.
    EXPECT_EQ(socket->RecvMsgBlock(&received, test::kLongWaitMs), WS_AuthSession_DecryptSessionIdMismatch);
    socket->Close();
}

} // namespace
} // namespace QenAPI
