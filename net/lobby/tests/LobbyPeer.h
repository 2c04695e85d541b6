#pragma once
// A headless lobby client for tests that run against a routing service: a
// recording module whose queue every completion of its routing connection
// posts into, pumped on the calling (game) thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/tests/LobbyTestSupport.h"
#include "online/services/RoutingClientOps.h"
#include "online/services/RoutingConnection.h"

namespace lobby_test {

constexpr uint32_t kWaitMs = 10000;

// One lobby client: a module whose queue every completion of its routing connection posts into.
struct LobbyPeer {
    RecordingModule module;
    QenAPI::SmartPtr<QenAPI::RoutingConnection> connection;
    size_t seen = 0; // events already looked at

    LobbyPeer() {
        module.Start();
        connection = new QenAPI::RoutingConnection;
        InstallLobbyNotifications(*connection, module.Queue());
        connection->SetConnectCompletion(module.Completion(PostConnected));
        connection->SetCloseCompletion(module.Completion(PostConnectionClosed));
    }
    ~LobbyPeer() {
        connection->CloseAndRelease();
        connection = nullptr;
    }
    QenAPI::SmartPtr<QenAPI::AsyncOpCompletion> Post(LobbyCompletionFunction post) { return module.Completion(post); }

    // Pumps until an event of the type arrives; the first such event after those seen.
    const Seen* Await(int32_t type) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            module.Pump();
            for (; seen < module.events.size(); ++seen)
                if (module.events[seen].type == static_cast<uint32_t>(type)) return &module.events[seen++];
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "no event " << type;
        return nullptr;
    }
    int32_t StatusOf(int32_t type) {
        const Seen* e = Await(type);
        return e && e->payload.size() >= 4 ? *reinterpret_cast<const int32_t*>(e->payload.data()) : 1;
    }
    uint16_t Register(const std::u16string& name) {
        connection->Register(name, u"", 0, 0, QenAPI::RoutingRegisterClientOp::kWantClientList, 0,
                             Post(PostRegistered));
        const Seen* e = Await(kLobbyRegistered);
        if (!e || e->payload.size() != 6) return 0;
        EXPECT_EQ(*reinterpret_cast<const int32_t*>(e->payload.data()), 0);
        return static_cast<uint16_t>(e->payload[4] | e->payload[5] << 8);
    }
};

} // namespace lobby_test
