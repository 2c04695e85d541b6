/*
 * Plays the client's half of a login and builds a few account messages for the tests. A login
 * makes a fresh session key, sends it under a public key from the test data, sends the identity
 * under the session key itself, then answers challenges until a final reply comes. Problems with
 * the test data or a malformed reply show up as gtest expectation failures, while a refused or
 * broken-off login is reported through the returned LoginReply.
 */
#include "online/testservice/tests/ScriptedClient.h"

#include <fstream>
#include <iterator>

#include "online/testservice/Auth.h"
#include "online/testservice/Blobs.h"
#include "online/testservice/Keys.h"

namespace testservice::test {

// A file that can't be opened gives empty Bytes and raises no error here. Binary mode keeps every
// byte as stored.
Bytes ReadData(const std::string& name) {
    std::ifstream in(std::string(VESK_TESTSERVICE_DATA) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

DLKeyPair PublicKey(const std::string& name) {
    DLKeyPair key;
    EXPECT_TRUE(key.ReadPublic(ReadData(name + ".pub")));
    return key;
}

// A frame shorter than its length field, such as the empty one after a timeout, gives an empty
// body, so the caller's first read fails.
Bytes Body(const Bytes& frame, int field) {
    return frame.size() < static_cast<size_t>(field) ? Bytes{} : Bytes(frame.begin() + field, frame.end());
}

DLKeyPair PrivateKey(const std::string& name) {
    DLKeyPair key;
    EXPECT_TRUE(key.ReadPrivate(ReadData(name + ".key")));
    return key;
}

bool Verifies(const Bytes& blob, size_t signedLength, const std::string& key) {
    return SignedByOneOf(blob, signedLength, {PublicKey(key)});
}

// The login data block and the login block around it, as a client writes them.
Bytes LoginBlock(const Bytes& sessionKey, uint16_t blockId, const Identity& id) {
    ByteWriter w;
    // Just the first two bytes of the session key are repeated here, so the key must have at least
    // two.
    w.Raw(sessionKey.data(), 2).U16(blockId).U32(kLoginKind).Wide16(id.user).Wide16(id.password).Wide16(u"");
    // The community count is a single byte, so an identity can carry at most 255.
    w.U8(0).U8(static_cast<uint8_t>(id.communities.size()));
    for (const auto& c : id.communities)
        w.Wide16(c);
    // All secrets share one item of type 6. Two secrets of 16 bytes give an item count of 1, then
    // type 6 and a blob of 1 + 32 = 33 bytes that starts with the number 2.
    w.U16(id.secrets.empty() ? 0 : 1);
    if (!id.secrets.empty()) {
        ByteWriter item;
        item.U8(static_cast<uint8_t>(id.secrets.size()));
        for (const Bytes& s : id.secrets)
            item.Raw(s);
        w.U8(6).Blob16(item.Data());
    }
    return w.Take();
}

// Items are appended to what the list already holds, and those read before a failure stay in it.
bool ReadItems(ByteReader& r, std::vector<Item>& out) {
    uint8_t n = 0;
    if (!r.U8(n)) return false;
    for (uint8_t i = 0; i < n; ++i) {
        Item item{};
        if (!r.U8(item.type) || !r.Blob16(item.bytes)) return false;
        out.push_back(item);
    }
    return true;
}

LoginReply ScriptedLogin::Run(Client& c, const Identity& id, const Bytes& answer) {
    sessionKey = RandomBytes(8);
    key.SetKey(sessionKey);
    const Bytes block = ReadData(kKeyBlockFile);
    PubKeyBlock parsed;
    size_t signedLength = 0;
    EXPECT_TRUE(ReadKeyBlock(block, parsed, signedLength));
    ByteWriter w;
    w.U8(5).U16(12).U16(3).U16(parsed.blockId);
    w.Blob16(PublicKey("kblock1").Encrypt(sessionKey));
    w.Blob16(key.Encrypt(LoginBlock(sessionKey, parsed.blockId, id)));
    c.Send(Frame(w.Data()));
    LoginReply reply;
    // The limit ends a login whose server keeps sending challenges. The reply then still has its
    // default status 1 and decrypted false.
    for (int round = 0; round < 20; ++round) {
        const Bytes m = Body(c.ReceiveFrame());
        ByteReader r(m);
        uint8_t head = 0;
        uint16_t service = 0, type = 0;
        if (!r.U8(head) || !r.U16(service) || !r.U16(type) || head != 5 || service != 12) return reply;
        if (type == 4) {
            Bytes encrypted, challenge;
            EXPECT_TRUE(r.Blob16(encrypted));
            EXPECT_TRUE(key.Decrypt(encrypted.data(), encrypted.size(), challenge));
            challenges.push_back(challenge);
            // The default answer is sixteen bytes of 0xAA, so the digest is computed just for
            // callers that pass an empty one.
            const Bytes a = answer.empty() ? Md5(Cat(challenge, fileDigest)) : answer;
            c.Send(Frame(Cat(B({5, 12, 0, 5, 0}), ByteWriter().Blob16(key.Encrypt(a)).Take())));
            continue;
        }
        uint16_t status = 0;
        EXPECT_EQ(type, 6);
        r.U16(status);
        // The status travels as an unsigned 16-bit value and is negative on refusal: 0xFFED
        // becomes -19.
        reply.status = static_cast<int16_t>(status);
        if (reply.status < 0) return reply;
        uint8_t texts = 0;
        r.U8(texts);
        // The texts are not kept, but they must be read to reach the items behind them.
        for (uint8_t t = 0; t < texts; ++t) {
            std::string text;
            r.Narrow(text, 2);
        }
        EXPECT_TRUE(ReadItems(r, reply.items));
        Bytes inner;
        // Everything left after the plain items is ciphertext. A failed decryption is recorded,
        // not asserted, so the test can judge it.
        reply.decrypted = key.Decrypt(r.Here(), r.Remaining(), inner);
        ByteReader ir(inner);
        if (reply.decrypted) {
            EXPECT_TRUE(ReadItems(ir, reply.secret));
        }
        return reply;
    }
    return reply;
}

// Shares the 5, 14, 1002 start with ProfileReply; the next field tells them apart, 4 here and 5
// there.
Bytes UpdateAccount(std::u16string_view password) {
    return ByteWriter().U8(5).U16(14).U16(1002).U16(4).Wide16(password).U16(0).U16(1).U16(3).U16(4).U32(0).Take();
}

Bytes ProfileReply(int16_t status, const std::string& text) {
    return ByteWriter().U8(5).U16(14).U16(1002).U16(5).I16(status).Narrow(text, 2).U8(0).Take();
}

} // namespace testservice::test
