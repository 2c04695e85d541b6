#include "online/core/ServerContext.h"

#include <mutex>

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

bool ServerContext::AddAddress(const IPAddr& address) {
    Lock lock(lock_);
    if (byAddress_.count(address) != 0) return false;
    addresses_.push_back(address);
    byAddress_.emplace(address, std::prev(addresses_.end()));
    return true;
}

std::vector<IPAddr> ServerContext::GetAddresses() {
    Lock lock(lock_);
    return std::vector<IPAddr>(addresses_.begin(), addresses_.end());
}

size_t ServerContext::Count() {
    Lock lock(lock_);
    return addresses_.size();
}

bool ServerContext::ShufflePending() {
    Lock lock(lock_);
    return shuffle_ && !shuffled_;
}

void ServerContext::MarkShuffled() {
    Lock lock(lock_);
    shuffled_ = true;
}

} // namespace QenAPI
