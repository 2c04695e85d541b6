#include "online/services/AuthContext.h"

#include <mutex>

#include "platform/system.h"

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

namespace {
uint32_t Now() {
    return static_cast<uint32_t>(plat::WallClockSeconds());
}
} // namespace

void AuthContext::StoreSession(const IPAddr& server, SmartPtr<AuthSession> session) {
    if (!session) return;
    Lock lock(sessionLock_);
    const uint32_t now = Now();
    Entry& entry = sessions_[server];
    entry.stamp = now;
    entry.sessions.push_back(std::move(session));
    Sweep(now);
}

void AuthContext::Sweep(uint32_t now) {
    auto it = sweepAt_.IsValid() ? sessions_.lower_bound(sweepAt_) : sessions_.begin();
    for (int looked = 0; looked < kSweepStep; ++looked) {
        if (it == sessions_.end()) {
            sweepAt_ = IPAddr();
            return;
        }
        if (now - it->second.stamp > kSessionLifetime)
            it = sessions_.erase(it);
        else
            ++it;
    }
    sweepAt_ = it == sessions_.end() ? IPAddr() : it->first;
}

SmartPtr<AuthSession> AuthContext::GetSession(const IPAddr& server) {
    Lock lock(sessionLock_);
    auto found = sessions_.find(server);
    if (found == sessions_.end()) return nullptr;
    const uint32_t now = Now();
    found->second.stamp = now;
    auto& list = found->second.sessions;
    while (!list.empty()) {
        SmartPtr<AuthSession> session = std::move(list.front());
        list.pop_front();
        if (now - session->GetLastUseTime() < kSessionLifetime) return session;
    }
    return nullptr;
}

size_t AuthContext::KeptServerCount() {
    Lock lock(sessionLock_);
    return sessions_.size();
}

} // namespace QenAPI
