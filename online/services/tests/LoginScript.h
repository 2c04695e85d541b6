/*
 * Receives messages in a loop, records the type of each and answers by it: type 1 gets a key
 * block, type 3 is decrypted, may be followed by challenges, and gets the login reply. The session
 * key taken from the type-3 message encrypts everything secret after it. The test thread shares
 * the recorded lists and the hold flag with the serving thread under one mutex. The other options
 * are read without it, so they must be set before a client connects.
 */
#pragma once
// A scripted authentication server: it answers the login exchange the way
// its options say and records what it got (message types, the decrypted
// login block, the challenge answers).
#include <condition_variable>
#include <mutex>
#include <vector>

#include "online/services/tests/AuthTestSupport.h"

namespace QenAPI::test {

struct LoginScript {
    explicit LoginScript(const TestAuthority& a) : authority(a) {}
    // Held by reference, so the authority must outlive the script.
    const TestAuthority& authority;
    int16_t keyBlockStatus = 0;
    bool challengeForKeyBlock = false; // a challenge where the key block reply belongs
    bool closeAfterKeyBlock = false;   // the connection is lost after the key block reply
    int challenges = 0;
    int16_t replyStatus = 0;
    uint32_t lifetime = 3600;
    bool privateKey = true;
    enum Confirm { Right, Wrong, Missing } confirm = Right;
    bool cert2 = true;
    bool lateBlockSignsCerts = false; // a type-3 item after certificates signed by its key
    bool hold = false;                // waits for Release before the login reply

    std::mutex m;
    std::condition_variable released;
    std::vector<int> types;
    std::vector<Bin> loginBlocks;
    std::vector<Bin> challengesSent;
    std::vector<Bin> answers;
    Bin lastCert2;

    // The flag changes under the mutex, so a serving thread about to wait cannot miss it. It stays
    // cleared, and later logins no longer wait.
    void Release() {
        std::lock_guard<std::mutex> lock(m);
        hold = false;
        released.notify_all();
    }
    std::vector<int> Types() {
        std::lock_guard<std::mutex> lock(m);
        return types;
    }

    // Five bytes with the type in the last two, the place where operator() reads it in incoming
    // messages.
    static Bin Header(uint16_t type) {
        testservice::ByteWriter w;
        w.U8(5).U16(12).U16(type);
        return w.Take();
    }

    // The cipher is local, so each connection starts without a session key. A return at any point
    // ends the exchange on this connection.
    void operator()(Conn& conn, int) {
        testservice::BlowfishMessage session;
        for (;;) {
            const Bin msg = conn.Recv();
            if (msg.size() < 5) return;
            const int type = msg[3] | msg[4] << 8;
            {
                std::lock_guard<std::mutex> lock(m);
                types.push_back(type);
            }
            if (type == 1) {
                testservice::ByteWriter w;
                w.Raw(Header(challengeForKeyBlock ? 4 : 2));
                if (challengeForKeyBlock) {
                    w.Blob16(Bin(24, 1));
                } else {
                    w.I16(keyBlockStatus);
                    // A refusal consists of the status alone, with no block after it.
                    if (keyBlockStatus >= 0) w.Blob16(authority.KeyBlock());
                }
                conn.Send(w.Take());
                if (closeAfterKeyBlock) return;
            } else if (type == 3) {
                // Skips the five header bytes and two more. Each block is a two-byte length, low
                // byte first, and its contents: a length of 16 at 7 covers bytes 9 to 24, and the
                // next block starts at 25.
                size_t at = 7;
                auto block = [&](Bin& out) {
                    const size_t n = msg[at] | msg[at + 1] << 8;
                    out.assign(msg.begin() + at + 2, msg.begin() + at + 2 + n);
                    at += 2 + n;
                };
                Bin sealedKey, sealedLogin, key, login;
                block(sealedKey);
                block(sealedLogin);
                // The authority's key opens the session key, which then opens the login block. If
                // either fails, the connection ends with no reply and no recorded login.
                if (!authority.blockKey.Decrypt(sealedKey, key) || !session.SetKey(key)) return;
                if (!session.Decrypt(sealedLogin.data(), sealedLogin.size(), login)) return;
                {
                    std::lock_guard<std::mutex> lock(m);
                    loginBlocks.push_back(login);
                }
                for (int i = 0; i < challenges; ++i) {
                    const Bin challenge = testservice::RandomBytes(16);
                    conn.Send(Cat({Header(4), Blob(session.Encrypt(challenge))}));
                    // Read here and not at the top of the loop, so challenge answers do not appear
                    // in types.
                    const Bin answer = conn.Recv();
                    if (answer.size() < 7) return;
                    Bin plain;
                    session.Decrypt(answer.data() + 7, answer.size() - 7, plain);
                    // Both lists grow under one lock, so equal indexes belong to the same
                    // challenge.
                    std::lock_guard<std::mutex> lock(m);
                    challengesSent.push_back(challenge);
                    answers.push_back(plain);
                }
                {
                    std::unique_lock<std::mutex> lock(m);
                    released.wait(lock, [this] { return !hold; });
                }
                conn.Send(Reply(session, key));
            }
        }
    }

    static Bin Blob(const Bin& bytes) {
        testservice::ByteWriter w;
        w.Blob16(bytes);
        return w.Take();
    }

    Bin Reply(const testservice::BlowfishMessage& session, const Bin& key) {
        testservice::ByteWriter w;
        w.Raw(Header(6)).I16(replyStatus);
        if (replyStatus < 0) return w.Take();
        w.U8(1).Narrow("welcome", 2);
        // The certificates are then signed by the key that follows them in the reply.
        const bool byOther = lateBlockSignsCerts;
        const Bin c1 = authority.Cert1(kTestNow, lifetime, authority.user, byOther);
        const Bin c2 = authority.Cert2(kTestNow, lifetime, authority.user, byOther);
        {
            std::lock_guard<std::mutex> lock(m);
            lastCert2 = c2;
        }
        // Must equal the number of items written below; the flags count as 0 or 1, so the defaults
        // give 1 + 1 + 0 = 2.
        w.U8(static_cast<uint8_t>(1 + cert2 + lateBlockSignsCerts));
        w.U8(1).Blob16(c1);
        if (cert2) w.U8(6).Blob16(c2);
        if (lateBlockSignsCerts) w.U8(3).Blob16(authority.KeyBlock(kTestBlockId + 1, true));
        testservice::ByteWriter inner;
        inner.U8(static_cast<uint8_t>(privateKey + (confirm != Missing)));
        if (privateKey) inner.U8(2).Blob16(authority.user.PrivateDer());
        if (confirm != Missing) {
            // The confirmation repeats the session key after two fixed bytes. Wrong flips the
            // lowest bit of its last byte, leaving the length right.
            Bin confirmation = Cat({{0xAB, 0xCD}, key});
            if (confirm == Wrong) confirmation.back() ^= 1;
            inner.U8(4).Blob16(confirmation);
        }
        w.Raw(session.Encrypt(inner.Take()));
        return w.Take();
    }
};

} // namespace QenAPI::test
