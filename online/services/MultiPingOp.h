#pragma once
// Pings many servers at once over one UDP socket, a bounded number at a
// time, with a timeout per batch and a bounded number of tries per server,
// and ends with every server and its round-trip time, sorted.
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "online/core/AsyncOp.h"
#include "online/core/ByteBuffer.h"
#include "online/core/IPAddr.h"
#include "online/core/QueueSocket.h"
#include "online/core/Rand15.h"
#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"

namespace QenAPI {

// One server of a multi-ping.
class MultiPingStruct : public RefCount {
public:
    static constexpr uint32_t kNoAnswer = 0xFFFFFFFFu;

    explicit MultiPingStruct(const IPAddr& address) : Address(address) {}

    IPAddr Address;
    uint32_t RoundTripTime = kNoAnswer;
    uint32_t Tries = 0;
    uint32_t SendTick = 0;
    uint32_t PingId = 0;
    SmartPtr<RefCount> UserObject;
};

class MultiPingOp : public AsyncOp {
public:
    using Record = SmartPtr<MultiPingStruct>;
    // What HandlePingReply makes of a datagram.
    enum Reply : int { NotAnAnswer = 0, Answered = 1, PingAgain = 2 };

    MultiPingOp();
    ~MultiPingOp() override;

    // Before the start; each address at most once.
    void AddServer(const IPAddr& address);

    void SetMaxInFlight(uint16_t n) { maxInFlight_ = n; }
    void SetMaxTries(uint16_t n) { maxTries_ = n; }
    void SetPingTimeout(uint32_t ms) { pingTimeout_ = ms; }
    void SetSortByRoundTrip(bool sort) { sortByRoundTrip_ = sort; }
    uint16_t GetMaxDatagramSize() const { return maxDatagramSize_; }

    // After the end: every record added.
    const std::vector<Record>& GetDone() const { return done_; }

    // The ping datagram for the record, with a new id and the send tick stored.
    virtual SmartPtr<ByteBuffer> BuildPingRequest(MultiPingStruct& record);
    virtual int HandlePingReply(MultiPingStruct& record, const ByteBuffer& datagram);

protected:
    void RunHook() override;
    void CleanupHook() override;

    size_t DoneCount() const { return done_.size(); }

private:
    void FillInFlight();
    void SendPings();
    void OnRecv(SmartPtr<AsyncOp> op);
    void OnBatchTimer(SmartPtr<AsyncOp> timer);
    // False when the receive failed for a reason other than a datagram too long.
    bool HandleReplyFrom(WSStatus status, const ByteBuffer* datagram, const IPAddr& sender);
    void RequeueUnanswered();
    void RunBlocking();

    std::deque<Record> waiting_;
    std::map<IPAddr, Record> inFlight_;
    std::vector<Record> done_;
    uint16_t maxInFlight_ = 20;
    uint16_t maxTries_ = 3;
    uint32_t pingTimeout_ = 3000;
    uint16_t maxDatagramSize_ = 2048;
    bool sortByRoundTrip_ = true;
    SmartPtr<BlockingSocket> socket_;
    SmartPtr<AsyncOp> batchTimer_;
    Rand15 ids_;
};

} // namespace QenAPI
