#pragma once
// A scripted client of the service's authentication slices: the login, the
// client's side of peer authentication and its session, the password change.
// Written from the message tables, with the service's own crypto (checked
// against GMP elsewhere), for the service's tests in-process and across processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/testservice/Blobs.h"
#include "online/testservice/Crypto.h"
#include "online/testservice/tests/ServiceFixture.h"

namespace testservice::test {

// A file of the checked-in test data.
Bytes ReadData(const std::string& name);
DLKeyPair PublicKey(const std::string& name);
DLKeyPair PrivateKey(const std::string& name);
// The frame without its length field.
Bytes Body(const Bytes& frame, int field = 4);
// The blob's signature checks with the named key.
bool Verifies(const Bytes& blob, size_t signedLength, const std::string& key);

struct Identity {
    std::u16string user = u"tester";
    std::u16string password = u"test";
    std::vector<std::u16string> communities = {u"VESK3"};
    std::vector<Bytes> secrets;
};

// The login data block and the login block around it, as a client writes them.
Bytes LoginBlock(const Bytes& sessionKey, uint16_t blockId, const Identity& id);

struct Item {
    uint8_t type;
    Bytes bytes;
};

struct LoginReply {
    int16_t status = 1;
    std::vector<Item> items;  // the plain part
    std::vector<Item> secret; // the encrypted part
    bool decrypted = false;
    const Bytes* Find(const std::vector<Item>& list, uint8_t type) const {
        for (const Item& i : list)
            if (i.type == type) return &i.bytes;
        return nullptr;
    }
};

bool ReadItems(ByteReader& r, std::vector<Item>& out);

// A login over a connection to an authentication server, challenges answered
// with `answer` (empty: the MD5 of the challenge and `fileDigest`).
struct ScriptedLogin {
    Bytes sessionKey;
    BlowfishMessage key;
    std::vector<Bytes> challenges;
    Bytes fileDigest;
    LoginReply Run(Client& c, const Identity& id = {}, const Bytes& answer = Bytes(16, 0xAA));
};

// The client side of a handshake and of the session it makes.
struct Peer {
    int field = 4;
    uint32_t type = 1; // authentication type
    int16_t status = 1;
    Bytes serverSecret, ownSecret;
    uint16_t sessionId = 0;
    uint16_t outSeq = 0, inSeq = 0;
    BlowfishMessage key;
    bool serverCertVerified = false;

    Bytes Request(const Bytes& cert) const {
        ByteWriter w;
        w.U32(203).U32(50).U8(type == 1 ? 2 : 1).U8(type == 1 || type == 2 ? 1 : 0).U16(type == 1 ? 0 : 1).Blob16(cert);
        return Frame(w.Data(), field);
    }
    // The handshake up to its completion; false when the connection ended early.
    bool Run(Client& c, const Bytes& cert, bool secondForm, const Bytes& badEcho = {}) {
        const DLKeyPair own = PrivateKey("user-tester");
        c.Send(Request(cert));
        Bytes m = Body(c.ReceiveFrame(field), field);
        ByteReader r(m);
        uint32_t service = 0, kind = 0;
        if (!r.U32(service) || !r.U32(kind) || service != 203) return false;
        if (kind == 53) return ReadCompletion(r, own);
        Bytes secretBlock, serverCert, plain;
        EXPECT_EQ(kind, 51u);
        EXPECT_TRUE(r.Blob16(secretBlock) && r.Blob16(serverCert));
        EXPECT_TRUE(own.Decrypt(secretBlock, plain));
        ByteReader p(plain);
        EXPECT_TRUE(p.Blob16(serverSecret));
        size_t length = 0;
        Bytes serverKey;
        if (secondForm) {
            Certificate2 c2;
            EXPECT_TRUE(ReadCertificate(serverCert, c2, length));
            serverKey = c2.publicKey;
        } else {
            Certificate1 c1;
            EXPECT_TRUE(ReadCertificate(serverCert, c1, length));
            serverKey = c1.publicKey;
        }
        serverCertVerified = SignedByOneOf(serverCert, length, {PublicKey("kblock1"), PublicKey("kblock2")});
        DLKeyPair server;
        EXPECT_TRUE(server.ReadPublic(serverKey));
        ownSecret = RandomBytes(8);
        ByteWriter challenge;
        challenge.Blob16(badEcho.empty() ? serverSecret : badEcho).Raw(ownSecret);
        c.Send(Frame(ByteWriter().U32(203).U32(52).Blob16(server.Encrypt(challenge.Data())).Take(), field));
        m = Body(c.ReceiveFrame(field), field);
        ByteReader q(m);
        if (!q.U32(service) || !q.U32(kind) || kind != 53) return false;
        return ReadCompletion(q, own);
    }
    bool ReadCompletion(ByteReader& r, const DLKeyPair& own) {
        uint16_t s = 0;
        r.U16(s);
        status = static_cast<int16_t>(s);
        if (status < 0) {
            uint16_t texts = 1;
            r.U16(texts);
            return r.Ok() && texts == 0 && r.Remaining() == 0;
        }
        Bytes block, plain, echoed;
        r.Blob16(block);
        EXPECT_TRUE(own.Decrypt(block, plain));
        ByteReader p(plain);
        p.Blob16(echoed);
        EXPECT_EQ(echoed, ownSecret);
        if (type == 1) r.U16(sessionId);
        EXPECT_EQ(r.Remaining(), 0u);
        key.SetKey(serverSecret);
        return r.Ok();
    }
    Bytes Encrypt(const Bytes& plain) {
        ByteWriter text, out;
        if (type == 1) text.U16(++outSeq);
        text.Raw(plain);
        out.U8(12);
        if (type == 1) out.U16(sessionId);
        out.Raw(key.Encrypt(text.Data()));
        return Frame(out.Data(), field);
    }
    Bytes Decrypt(const Bytes& frame) {
        const Bytes m = Body(frame, field);
        const size_t at = type == 1 ? 3 : 1;
        if (m.size() <= at || m[0] != 12) return m;
        Bytes text;
        EXPECT_TRUE(key.Decrypt(m.data() + at, m.size() - at, text));
        if (type != 1) return text;
        EXPECT_GE(text.size(), 2u);
        EXPECT_EQ(text[0] | text[1] << 8, ++inSeq);
        return Bytes(text.begin() + 2, text.end());
    }
};

// The password change request and the reply the service gives to it.
Bytes UpdateAccount(std::u16string_view password);
Bytes ProfileReply(int16_t status, const std::string& text = "");

} // namespace testservice::test
