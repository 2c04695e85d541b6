/*
 * Keeps server addresses in a list for their order and in a map for finding an address's place in
 * it. Each method takes the lock, and those that change the list keep the map in step.
 * CopyServerList hands out a copy, so a caller can walk it while others reorder the original.
 */
#include "online/core/ServerContext.h"

#include <mutex>

#include "online/core/Rand15.h"
#include "platform/system.h"

namespace QenAPI {

using Lock = std::lock_guard<plat::CriticalSection>;

bool ServerContext::AddAddress(const IPAddr& address) {
    Lock lock(lock_);
    if (!address.IsValid() || byAddress_.count(address) != 0) return false;
    addresses_.push_back(address);
    // The iterator stays valid while other addresses are added or moved, which lets the map keep
    // it.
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
    // Once MarkShuffled has been called, CopyServerList leaves the order as it is.
    return shuffle_ && !shuffled_;
}

void ServerContext::MarkShuffled() {
    Lock lock(lock_);
    shuffled_ = true;
}

void ServerContext::CopyServerList(std::vector<IPAddr>& out) {
    Lock lock(lock_);
    if (shuffle_ && !shuffled_) {
        std::vector<IPAddr> order(addresses_.begin(), addresses_.end());
        // Seeded from the calendar clock's seconds, so two processes started
        // in different seconds spread over different servers.
        Rand15 generator(static_cast<uint32_t>(plat::WallClockSeconds()));
        // Each address is swapped with one at or before its own place: at i = 2 the partner is 0,
        // 1 or 2.
        for (size_t i = 1; i < order.size(); ++i)
            std::swap(order[i], order[generator.Next() % (i + 1)]);
        // Clearing the list invalidates the iterators in the map, so both are rebuilt together.
        byAddress_.clear();
        addresses_.clear();
        for (const IPAddr& address : order) {
            addresses_.push_back(address);
            byAddress_.emplace(address, std::prev(addresses_.end()));
        }
        shuffled_ = true;
    }
    out.assign(addresses_.begin(), addresses_.end());
}

void ServerContext::MoveToEnd(const IPAddr& address) {
    Lock lock(lock_);
    auto found = byAddress_.find(address);
    if (found == byAddress_.end()) return;
    // Splicing relinks the node without copying it, so the iterator in the map still points to
    // this address.
    addresses_.splice(addresses_.end(), addresses_, found->second);
}

} // namespace QenAPI
