#pragma once
// The client's authentication state. Here: the sessions kept per server for
// reuse by later requests of authentication type 1. A kept session is handed
// out to one request at a time and handed back after use.
#include <cstdint>
#include <deque>
#include <map>

#include "online/core/IPAddr.h"
#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"
#include "online/services/AuthSession.h"
#include "platform/threads.h"

namespace QenAPI {

class AuthContext : public RefCount {
public:
    // Seconds after which a session, or a server entry, is no longer used.
    static constexpr uint32_t kSessionLifetime = 300;
    // Entries the sweep of one store looks at.
    static constexpr int kSweepStep = 5;

    AuthContext() = default;
    ~AuthContext() override = default;

    // Appends the session to the server's list; a null session does nothing.
    void StoreSession(const IPAddr& server, SmartPtr<AuthSession> session);
    // Takes the first session used less than 300 seconds ago, dropping older
    // ones on the way; none when there is no such session.
    SmartPtr<AuthSession> GetSession(const IPAddr& server);
    size_t KeptServerCount();

private:
    struct Entry {
        uint32_t stamp = 0; // seconds since 1970
        std::deque<SmartPtr<AuthSession>> sessions;
    };
    using Map = std::map<IPAddr, Entry>;

    void Sweep(uint32_t now);

    plat::CriticalSection sessionLock_;
    Map sessions_;
    IPAddr sweepAt_; // the key the next sweep starts from; invalid: the start
};

} // namespace QenAPI
