#pragma once
// A running library core beside the loopback service: requests of the
// library against real sockets on loopback, in either mode, with a fake
// handshake that makes a session and gives the same id and key to the service.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "online/core/AsyncOp.h"
#include "online/core/IPAddr.h"
#include "online/core/QenAPICore.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/core/tests/TestOps.h"
#include "online/services/AuthSession.h"
#include "online/services/PeerAuthOp.h"
#include "online/testservice/Service.h"
#include "platform/system.h"

namespace QenAPI::test {

class OnlineTest : public ::testing::Test {
protected:
    OnlineTest() = default;
    ~OnlineTest() override {
        PeerAuthOp::SetHandshake(nullptr);
        plat::headless::ClearWallClock();
    }
    void TearDown() override {
        core_.Stop();
        service.Stop();
    }

    int Add(const std::string& name, testservice::Role role = testservice::Role::Request) {
        testservice::InstanceConfig config;
        config.name = name;
        config.role = role;
        const int index = service.AddInstance(config);
        EXPECT_GE(index, 0);
        return index;
    }
    void Start() { ASSERT_TRUE(service.Start()); }
    IPAddr Addr(int instance) { return IPAddr(plat::INADDR_LOOPBACK, service.Port(instance)); }
    int InstanceOf(const IPAddr& address) {
        for (int i = 0; i < service.InstanceCount(); ++i)
            if (Addr(i) == address) return i;
        return -1;
    }

    // Refuses connects from the moment this returns: the service drops its
    // listener on its next pass.
    void Refuse(int instance) {
        service.SetSwitch(instance, {testservice::Action::Refuse, 0, -1, {}});
        WaitForListener(instance, false);
    }
    // Until a connect to the instance succeeds (or fails).
    void WaitForListener(int instance, bool listening) {
        for (int tries = 0; tries < 2000; ++tries) {
            const plat::SOCKET probe = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
            plat::sockaddr_in to{};
            to.sin_family = plat::AF_INET;
            to.sin_port = plat::htons(service.Port(instance));
            to.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
            const bool connected = plat::connect(probe, reinterpret_cast<const plat::sockaddr*>(&to), sizeof to) == 0;
            plat::closesocket(probe);
            if (connected == listening) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the service's listener did not change";
    }

    // Until the condition holds (false after the long wait).
    static bool WaitUntil(const std::function<bool()>& condition) {
        for (uint32_t waited = 0; waited < kLongWaitMs; waited += 2) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }

    // The timer thread sleeps in real time; a new timer makes it look at the
    // frozen clock again.
    static void WakeTimers() {
        SmartPtr<TestOp> nudge(new TestOp);
        nudge->RunAsync(1);
    }

    // Runs the operation to its end in the mode asked for; its status.
    static WSStatus RunOp(const SmartPtr<AsyncOp>& op, bool async, uint32_t timeoutMs = 15000) {
        if (!async) {
            op->Run(AsyncOp::ModeBlock, timeoutMs);
            return op->GetStatus();
        }
        SmartPtr<RecordingCompletion> done(new RecordingCompletion);
        op->SetCompletion(done);
        op->Run(AsyncOp::ModeAsync, timeoutMs);
        EXPECT_TRUE(done->called.Wait(kLongWaitMs));
        return op->GetStatus();
    }

    // A session as a handshake would make it, known to the service too.
    SmartPtr<AuthSession> MakeSession(int instance, uint32_t type, uint8_t lengthField) {
        const uint16_t id = nextSessionId_++;
        testservice::Bytes key(16);
        for (size_t i = 0; i < key.size(); ++i)
            key[i] = static_cast<uint8_t>(id * 31 + i * 7);
        BlowfishKey blowfish;
        blowfish.SetKey(key.data(), key.size());
        service.InjectSession(instance, id, key, type);
        return SmartPtr<AuthSession>(new AuthSession(type, id, blowfish, lengthField));
    }

    // Every handshake succeeds with a new session, unless `fail` says otherwise.
    void InstallFakeHandshake() {
        PeerAuthOp::SetHandshake([this](PeerAuthOp& op) -> WSStatus {
            ++handshakes;
            if (failHandshake) {
                const WSStatus status = failHandshake(op);
                if (status != WS_Success) return status;
            }
            op.SetSessionResult(
                MakeSession(InstanceOf(op.GetServerAddress()), op.GetAuthType(), op.GetLengthFieldSize()));
            return WS_Success;
        });
    }

    RealTimeClock clock_;
    testservice::TestService service;
    std::atomic<int> handshakes{0};
    std::function<WSStatus(PeerAuthOp&)> failHandshake;

private:
    QenAPICore core_{true, true, false};
    uint16_t nextSessionId_ = 0x321;
};

} // namespace QenAPI::test
