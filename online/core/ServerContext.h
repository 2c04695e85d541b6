#pragma once
// The shared list of server addresses of one service, in the order requests
// try them. The server-request code fills and reorders it; every address
// stands once in the list and once in the map that finds its place.
#include <cstddef>
#include <list>
#include <map>
#include <vector>

#include "online/core/IPAddr.h"
#include "online/core/RefCount.h"
#include "platform/threads.h"

namespace QenAPI {

class ServerContext : public RefCount {
public:
    ServerContext() = default;
    // No lock: nobody else holds the context any more.
    ~ServerContext() override = default;

    // Appends an address not yet listed; false when it is.
    bool AddAddress(const IPAddr& address);
    std::vector<IPAddr> GetAddresses();
    size_t Count();
    // The list is shuffled once, before it is first handed out.
    bool ShufflePending();
    void MarkShuffled();
    // Replaces `out` with the list in its current order, shuffling it first
    // when this is its first use.
    void CopyServerList(std::vector<IPAddr>& out);
    // A server that failed goes last, so the order drifts to put working ones
    // first. An address not listed is ignored.
    void MoveToEnd(const IPAddr& address);

private:
    using AddressList = std::list<IPAddr>;

    bool shuffle_ = true;
    bool shuffled_ = false;
    plat::CriticalSection lock_;
    // Declared before the list, so destroyed after it, as the release expects.
    std::map<IPAddr, AddressList::iterator> byAddress_;
    AddressList addresses_;
};

} // namespace QenAPI
