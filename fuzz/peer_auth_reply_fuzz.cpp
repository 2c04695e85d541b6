// Peer-authentication answers on arbitrary bytes, after the request (state 1)
// and after a good first challenge (state 2). The first byte chooses: bit 0
// the state, bit 1 whether the rest is plaintext encrypted to the test
// client's key and put where a secret block goes, so the inner checks are reached.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "online/core/WriteBuffer.h"
#include "online/services/PeerAuthClient.h"
#include "online/testservice/Blobs.h"
#include "online/testservice/Crypto.h"
#include "platform/platform.h"

using namespace QenAPI;

namespace {

// The whole file as raw bytes; a file that cannot be opened gives an empty result, not an error.
testservice::Bytes ReadKey(const std::string& name) {
    std::ifstream in(std::string(VESK_TESTSERVICE_DATA) + "/" + name, std::ios::binary);
    return testservice::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keys and certificates shared by all runs, built once and const afterwards. The signing chain
// runs from verifier, which signs the key block holding block's public key, to block, which signs
// the certificates of user and server.
struct Fixture {
    testservice::DLKeyPair verifier, block, user, server;
    SmartPtr<AuthPeerData> peer;
    testservice::Bytes serverCert;

    Fixture() {
        plat::Initialise(plat::Backend::Headless);
        verifier.ReadPrivate(ReadKey("kver.key"));
        // The small test domain throughout, so that each run stays quick.
        user.ReadPrivate(ReadKey("test128.key"));
        // Both keys are made in user's domain, so user has to be read first.
        block = user.NewKeyInDomain();
        server = user.NewKeyInDomain();
        testservice::PubKeyBlock keys;
        keys.header = {3, 0, 0x7FFFFFFF};
        keys.blockId = 1;
        keys.publicKeys = {block.PublicDer()};
        const auto blockBytes = testservice::SignBlob(testservice::PackKeyBlock(keys), verifier);
        // Signs with block, whose public key the key block above carries. The two certificates
        // differ only in the holder's key; the user id is 1 in both.
        auto cert = [&](const testservice::DLKeyPair& holder) {
            testservice::Certificate2 c;
            c.header = {6, 0, 0x7FFFFFFF};
            c.userId = 1;
            c.publicKey = holder.PublicDer();
            return testservice::SignBlob(testservice::PackCertificate(c), block);
        };
        const auto mine = cert(user);
        serverCert = cert(server);
        SmartPtr<AuthPubKeyBlock> keyBlock(new AuthPubKeyBlock(blockBytes.data(), uint32_t(blockBytes.size())));
        SmartPtr<Auth2Certificate> cert2(new Auth2Certificate(mine.data(), uint32_t(mine.size())));
        keyBlock->UnpackRaw();
        cert2->UnpackRaw();
        const auto priv = user.PrivateDer();
        peer = new AuthPeerData(SmartPtr<AuthCertificate>(new AuthCertificate(mine.data(), uint32_t(mine.size()))),
                                keyBlock, DLKey(priv.data(), priv.size(), true), 0, cert2);
    }
    // Layout: the longs 203 and 51, the secret encrypted to user's key, then the server
    // certificate, the last two each behind a 16-bit length. The secret's plaintext is the
    // caller's, so it may be malformed inside an otherwise well-formed message.
    SmartPtr<ByteBuffer> FirstChallenge(const testservice::Bytes& secretPlain) const {
        WriteBuffer w(0, false);
        w.AppendLong(203);
        w.AppendLong(51);
        const auto sealed = user.Encrypt(secretPlain);
        w.AppendShort(uint16_t(sealed.size()));
        w.AppendBytes(sealed.data(), uint32_t(sealed.size()));
        w.AppendShort(uint16_t(serverCert.size()));
        w.AppendBytes(serverCert.data(), uint32_t(serverCert.size()));
        return w.ToByteBuffer(true);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Fixture fixture;
    if (size < 1 || size > 4096) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    PeerAuthClient client(true);
    // The request comes before any reply, since it puts the client in the state where a first
    // challenge is due.
    client.BuildAuthRequest(fixture.peer, 1, 4);
    SmartPtr<ByteBuffer> next;
    if (mode & 1) {
        // The secret is 18 bytes: 16 and 0, then the sixteen bytes 1 to 16. It is encrypted once
        // and reused by later runs.
        static const SmartPtr<ByteBuffer> first =
            fixture.FirstChallenge({16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        // Without this trap a refused challenge would go unnoticed, and the input would no longer
        // be tested against state 2.
        if (client.HandleReply(*first, &next) != WS_Success) __builtin_trap();
    }
    SmartPtr<ByteBuffer> message;
    // For example, mode 3 encrypts the input into a second message, mode 2 into a first challenge,
    // and modes 0 and 1 send it as it stands.
    if (mode & 2) {
        const testservice::Bytes plain(data, data + size);
        if (mode & 1) {
            WriteBuffer w(0, false);
            w.AppendLong(203);
            w.AppendLong(53);
            w.AppendShort(0);
            const auto sealed = fixture.user.Encrypt(plain);
            w.AppendShort(uint16_t(sealed.size()));
            w.AppendBytes(sealed.data(), uint32_t(sealed.size()));
            w.AppendShort(0x4242);
            message = w.ToByteBuffer(true);
        } else {
            message = fixture.FirstChallenge(plain);
        }
    } else {
        message = new ByteBuffer(data, uint32_t(size), false);
    }
    // Any status is acceptable here, so the result is dropped.
    client.HandleReply(*message, &next);
    return 0;
}
