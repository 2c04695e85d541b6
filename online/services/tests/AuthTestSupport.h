/*
 * Supplies the world the authentication tests run in. AuthTest fixes the clock at kTestNow, and
 * TestAuthority dates its key blocks from the same constant, so the two agree only while that
 * clock is set. A test starts a ScriptedServer, passes its Addr to NewContext and drives an
 * operation with RunOp, while the handler talks to the client through a Conn on another thread.
 * Data that a handler shares with the test therefore needs its own synchronization, and WaitFor
 * polls for effects that appear later.
 */
#pragma once
// What the login and handshake tests stand on: the test authority (the
// checked-in verifier and key-block keys, certificates it signs with the
// service's own OpenSSL code), and a scripted server on loopback that runs a
// handler per connection over framed messages, so a test sees the exact bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "online/core/IPAddr.h"
#include "online/core/QenAPICore.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/core/tests/TestOps.h"
#include "online/services/AuthContext.h"
#include "online/services/AuthPeerData.h"
#include "online/services/tests/TestKeys.h"
#include "online/testservice/Blobs.h"
#include "online/testservice/Bytes.h"
#include "online/testservice/Crypto.h"
#include "platform/secret.h"
#include "platform/system.h"

namespace QenAPI::test {

using Bin = testservice::Bytes;

constexpr uint32_t kTestNow = 1700000000;
constexpr uint16_t kTestBlockId = 7;

// Lets an expected message be written as a list of pieces; an empty piece adds nothing.
inline Bin Cat(std::initializer_list<Bin> parts) {
    Bin out;
    for (const Bin& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Signs with the checked-in keys: the key block with the verifier key, the
// certificates with the key block's first key.
struct TestAuthority {
    testservice::DLKeyPair verifier = testing::ServiceKey("kver");
    testservice::DLKeyPair blockKey = testing::ServiceKey("kblock1");
    testservice::DLKeyPair otherBlockKey = testing::ServiceKey("kblock2");
    testservice::DLKeyPair user = testing::ServiceKey("test128");
    // A separate pair in the same domain as the user's key: key agreement between two sides works
    // only over common domain parameters.
    testservice::DLKeyPair server = testing::ServiceKey("test128").NewKeyInDomain();

    // The block is valid from 100 seconds before kTestNow until a day after it, and is signed by
    // the verifier in either case. With firstKeyOther it carries otherBlockKey instead, so
    // certificates signed with blockKey no longer match its first key.
    Bin KeyBlock(uint16_t id = kTestBlockId, bool firstKeyOther = false) const {
        testservice::PubKeyBlock block;
        block.header = {3, kTestNow - 100, kTestNow + 86400};
        block.blockId = id;
        block.publicKeys = {(firstKeyOther ? otherBlockKey : blockKey).PublicDer()};
        return testservice::SignBlob(testservice::PackKeyBlock(block), verifier);
    }
    // The certificate expires at issued + lifetime. With byOther it is signed by a key the default
    // KeyBlock does not contain, which gives a well-formed certificate whose signature does not
    // match that block.
    Bin Cert1(uint32_t issued, uint32_t lifetime, const testservice::DLKeyPair& holder, bool byOther = false) const {
        testservice::Certificate1 cert;
        cert.header = {1, issued, issued + lifetime};
        cert.userId = 1001;
        cert.communityId = 1;
        cert.trust = 1;
        cert.publicKey = holder.PublicDer();
        return testservice::SignBlob(testservice::PackCertificate(cert), byOther ? otherBlockKey : blockKey);
    }
    // Uses the same user id as Cert1 but adds the user name and holds its trust as a list. For a
    // matching pair, pass the same holder and times to both, as PeerData does.
    Bin Cert2(uint32_t issued, uint32_t lifetime, const testservice::DLKeyPair& holder, bool byOther = false) const {
        testservice::Certificate2 cert;
        cert.header = {6, issued, issued + lifetime};
        cert.userId = 1001;
        cert.publicKey = holder.PublicDer();
        cert.userName = u"tester";
        cert.trusts = {{1, 1}};
        return testservice::SignBlob(testservice::PackCertificate(cert), byOther ? otherBlockKey : blockKey);
    }
    // The player's data as a login would leave it, the certificate expiring in `lifetime` seconds.
    SmartPtr<AuthPeerData> PeerData(uint32_t lifetime) const {
        const Bin block = KeyBlock();
        const Bin c1 = Cert1(kTestNow, lifetime, user), c2 = Cert2(kTestNow, lifetime, user);
        SmartPtr<AuthPubKeyBlock> keyBlock(new AuthPubKeyBlock(block.data(), static_cast<uint32_t>(block.size())));
        SmartPtr<AuthCertificate> cert(new AuthCertificate(c1.data(), static_cast<uint32_t>(c1.size())));
        SmartPtr<Auth2Certificate> cert2(new Auth2Certificate(c2.data(), static_cast<uint32_t>(c2.size())));
        // The constructors receive only the signed bytes; the fields are unpacked here, before
        // AuthPeerData is given the objects.
        keyBlock->UnpackRaw();
        cert->UnpackRaw();
        cert2->UnpackRaw();
        const Bin priv = user.PrivateDer();
        DLKey key(priv.data(), priv.size(), true);
        return SmartPtr<AuthPeerData>(new AuthPeerData(cert, keyBlock, key, 0, cert2));
    }
};

// One accepted connection of the scripted server.
class Conn {
public:
    Conn(plat::SOCKET s, int lengthField) : s_(s), lengthField_(lengthField) {}
    // The next message without its length field; empty when the peer closed.
    Bin Recv() {
        const std::string head = RecvRaw(s_, lengthField_);
        if (head.size() != static_cast<size_t>(lengthField_)) return {};
        uint32_t length = 0;
        // The field is little-endian and counts itself: a 27-byte body behind a four-byte field
        // arrives as 31, 0, 0, 0.
        for (int i = 0; i < lengthField_; ++i)
            length |= static_cast<uint32_t>(static_cast<uint8_t>(head[i])) << (8 * i);
        // A length below the field's own size would wrap the unsigned subtraction below to a huge
        // count. A length equal to it gives an empty body, which a handler cannot tell from a
        // closed connection.
        if (length < static_cast<uint32_t>(lengthField_)) return {};
        const std::string body = RecvRaw(s_, length - lengthField_);
        return Bin(body.begin(), body.end());
    }
    void Send(const Bin& body) {
        std::string framed;
        // Only the low lengthField_ bytes of this value are sent, so with a two-byte field the
        // body may hold at most 65533 bytes.
        const uint32_t length = static_cast<uint32_t>(body.size() + lengthField_);
        for (int i = 0; i < lengthField_; ++i)
            framed.push_back(static_cast<char>(length >> (8 * i)));
        framed.append(body.begin(), body.end());
        SendAllRaw(s_, framed);
    }

private:
    plat::SOCKET s_;
    int lengthField_;
};

// Accepts connections and runs the handler on each, every one on its own thread.
class ScriptedServer {
public:
    using Handler = std::function<void(Conn&, int connection)>;
    ScriptedServer(int lengthField, Handler handler) : lengthField_(lengthField), handler_(std::move(handler)) {
        listener_ = BoundRaw(plat::SOCK_STREAM);
        // Listening and reading the port come before the thread starts, so Addr is valid and
        // clients can connect as soon as the constructor returns, even if Serve has not reached
        // accept yet.
        plat::listen(listener_, 8);
        port_ = LocalPort(listener_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedServer() {
        // Must be set before the connection below is made. Otherwise Serve would take that
        // connection for a client, start a handler and block in accept again, and the join would
        // never return.
        stop_ = true;
        // Wakes the accept, then every handler waiting on a connection the client still holds.
        const plat::SOCKET poke = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
        plat::sockaddr_in to{};
        to.sin_family = plat::AF_INET;
        to.sin_port = plat::htons(port_);
        to.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
        plat::connect(poke, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to);
        // Serve is the only place that adds to handlers_, and it does so without the lock. After
        // this join the vector can no longer change and may be walked.
        thread_.join();
        plat::closesocket(poke);
        {
            std::lock_guard<std::mutex> lock(m_);
            for (plat::SOCKET s : open_)
                plat::shutdown(s, plat::SD_BOTH);
        }
        // The sockets were only shut down so far, which ends a handler's pending receive. They are
        // closed after the joins, so no handler can still be using a descriptor that has been
        // released and handed out again.
        for (std::thread& t : handlers_)
            t.join();
        for (plat::SOCKET s : open_)
            plat::closesocket(s);
        plat::closesocket(listener_);
    }
    IPAddr Addr() const { return Loopback(port_); }
    int Connections() const { return connections_; }

private:
    void Serve() {
        for (;;) {
            const plat::SOCKET s = plat::accept(listener_, nullptr, nullptr);
            if (stop_ || s == plat::INVALID_SOCKET) {
                if (s != plat::INVALID_SOCKET) plat::closesocket(s);
                return;
            }
            {
                std::lock_guard<std::mutex> lock(m_);
                open_.push_back(s);
            }
            // Numbers the connections from 0 in the order they were accepted, so a handler can
            // answer the first differently from a reconnect.
            const int index = connections_++;
            // An exception that leaves the handler would end the whole process, because it would
            // escape from a std::thread.
            handlers_.emplace_back([this, s, index] {
                // The Conn lives on this thread's stack; a handler must not keep a reference to it
                // after returning.
                Conn conn(s, lengthField_);
                handler_(conn, index);
                // Tells the client that the script is over. The descriptor stays in open_ and is
                // closed by the destructor.
                plat::shutdown(s, plat::SD_BOTH);
            });
        }
    }

    int lengthField_;
    Handler handler_;
    plat::SOCKET listener_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex m_;
    std::vector<plat::SOCKET> open_;
    std::vector<std::thread> handlers_;
    std::thread thread_;
};

// A running core, a fixed wall clock and a private folder for the key store.
class AuthTest : public ::testing::Test {
protected:
    AuthTest() {
        plat::headless::SetWallClock(kTestNow);
        // The random number separates test processes running side by side, and the counter
        // separates tests within one process.
        folder_ = ::testing::TempDir() + "/authtest-" + std::to_string(std::random_device{}()) + "-" +
                  std::to_string(counter_++);
        std::filesystem::create_directories(folder_);
        plat::SetSecretKeyFolder(folder_);
        // The verifier key is static and shared by all contexts, so it is reset both before and
        // after each test.
        AuthContext::RestoreBuiltInVerifierKey();
    }
    ~AuthTest() override {
        // The core stops first, so that no operation is still running when the clock, the verifier
        // key and the folder are taken away.
        core_.Stop();
        plat::SetSecretKeyFolder("");
        plat::headless::ClearWallClock();
        AuthContext::RestoreBuiltInVerifierKey();
        std::filesystem::remove_all(folder_);
    }
    SmartPtr<AuthContext> NewContext(std::initializer_list<IPAddr> servers) {
        SmartPtr<AuthContext> context(new AuthContext);
        SmartPtr<ServerContext> list(new ServerContext);
        for (const IPAddr& server : servers)
            list->AddAddress(server);
        // Marking the list as already shuffled lets the order given by the caller stand.
        list->MarkShuffled();
        context->SetServerContext(list);
        context->SetUserName(u"tester");
        context->SetPassword(u"test");
        return context;
    }
    static WSStatus RunOp(const SmartPtr<AsyncOp>& op, bool async, uint32_t timeoutMs = 15000) {
        if (!async) {
            op->Run(AsyncOp::ModeBlock, timeoutMs);
            return op->GetStatus();
        }
        SmartPtr<RecordingCompletion> done(new RecordingCompletion);
        // The completion is attached before Run, since an asynchronous operation may finish before
        // Run even returns.
        op->SetCompletion(done);
        op->Run(AsyncOp::ModeAsync, timeoutMs);
        // EXPECT is used because this function returns a value, which ASSERT does not allow. After
        // a timeout the failure is recorded and the status at that moment is returned.
        EXPECT_TRUE(done->called.Wait(kLongWaitMs));
        return op->GetStatus();
    }

    RealTimeClock clock_;
    TestAuthority authority;
    std::string folder_;

private:
    // Being a member, the core is already constructed when the fixture's constructor body sets the
    // clock and the folder.
    QenAPICore core_{true, true, false};
    static inline int counter_ = 0;
};

} // namespace QenAPI::test

namespace QenAPI::test {

// Until the condition holds; false after the long wait.
inline bool WaitFor(const std::function<bool()>& condition) {
    // Counts only the intended sleeps of 2 ms, not real time, so slow checks or late wake-ups
    // stretch the wait beyond kLongWaitMs. The condition runs on the caller's thread and is
    // checked once more after the last sleep.
    for (uint32_t waited = 0; waited < kLongWaitMs; waited += 2) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

} // namespace QenAPI::test
