/*
 * Sends small UDP pings in batches and measures how long each server takes to answer. A record
 * moves from waiting_ to inFlight_ when its batch starts, then to done_ once answered or out of
 * tries, or back to waiting_ for a later batch. In async mode a repeated receive and one timer per
 * batch drive the steps; otherwise RunBlocking loops over the same helpers. Servers are added
 * before the start, and the cleanup hook moves whatever is left into done_.
 */
#include "online/services/MultiPingOp.h"

#include <algorithm>

#include "online/core/ReadBuffer.h"
#include "online/core/RecvBytesFromOp.h"
#include "online/core/SendOps.h"
#include "online/core/WriteBuffer.h"
#include "online/services/MemberCompletion.h"
#include "platform/clock.h"
#include "platform/system.h"

namespace QenAPI {

namespace {
// Winsock's WSAEMSGSIZE: the datagram did not fit the receive buffer. It costs that one datagram,
// not the whole operation.
constexpr WSStatus kMessageTooLong = 10040;
using Step = MemberCompletion<MultiPingOp>;
} // namespace

MultiPingOp::MultiPingOp() = default;
MultiPingOp::~MultiPingOp() = default;

void MultiPingOp::AddServer(const IPAddr& address) {
    waiting_.push_back(new MultiPingStruct(address));
}

// Each try draws its own id, so that a late answer to an earlier try is not timed against the
// newer send tick.
SmartPtr<ByteBuffer> MultiPingOp::BuildPingRequest(MultiPingStruct& record) {
    record.PingId = ids_.Next();
    record.SendTick = plat::GetTickCount();
    WriteBuffer writer(0, false);
    writer.AppendByte(3);
    writer.AppendByte(1);
    writer.AppendByte(5);
    writer.AppendLong(record.PingId);
    writer.AppendByte(0);
    return writer.ToByteBuffer(true);
}

int MultiPingOp::HandlePingReply(MultiPingStruct& record, const ByteBuffer& datagram) {
    // Three single bytes and a four-byte id make 7, the least that the reads below consume.
    if (datagram.GetLength() < 7) return NotAnAnswer;
    ReadBuffer reader(datagram.GetData(), datagram.GetLength());
    const uint8_t kind = reader.ReadByte();
    const uint8_t service = reader.ReadByte();
    const uint8_t type = reader.ReadByte();
    if (kind != 3 || service != 1 || type != 6 || reader.ReadLong() != record.PingId) return NotAnAnswer;
    // Unsigned subtraction stays right when the tick counter wraps: sent at 0xFFFFFFF0 and
    // answered at 0x10 gives 32.
    record.RoundTripTime = plat::GetTickCount() - record.SendTick;
    return Answered;
}

void MultiPingOp::RunHook() {
    ids_.Seed(static_cast<uint32_t>(plat::WallClockSeconds()));
    socket_ = new BlockingSocket(AsyncSocket::Datagram);
    const WSStatus bound = socket_->Bind(0, false);
    done_.clear();
    if (bound != WS_Success) {
        Finish(bound);
        return;
    }
    if (GetMode() != ModeAsync) {
        RunBlocking();
        return;
    }
    socket_->SetRepeatRecvCompletion(new Step(this, &MultiPingOp::OnRecv));
    // One byte more than the largest answer kept, so that a longer datagram shows.
    socket_->SetRepeatRecvOp(new RecvBytesFromOp(static_cast<uint16_t>(maxDatagramSize_ + 1), socket_));
    SendPings();
}

// Callers must have emptied inFlight_ through answers or RequeueUnanswered first, because a record
// still in it would be dropped here without reaching done_.
void MultiPingOp::FillInFlight() {
    inFlight_.clear();
    while (inFlight_.size() < maxInFlight_ && !waiting_.empty()) {
        Record record = std::move(waiting_.front());
        waiting_.pop_front();
        const IPAddr address = record->Address;
        // A second record for an address in flight could never be told apart:
        // it ends unanswered, so that every record still reaches the done list.
        if (inFlight_.count(address) != 0)
            done_.push_back(std::move(record));
        else
            inFlight_.emplace(address, std::move(record));
    }
}

void MultiPingOp::SendPings() {
    // The member is emptied before the kill, so a completion arriving from the old timer finds
    // nothing to match in OnBatchTimer and does not start a second batch.
    if (batchTimer_) {
        SmartPtr<AsyncOp> old = std::move(batchTimer_);
        old->Kill(true);
    }
    FillInFlight();
    for (auto& [address, record] : inFlight_)
        socket_->QueueOp(new SendBytesToOp(nullptr, BuildPingRequest(*record), address), NoTimeout);
    batchTimer_ = new IdleOp;
    batchTimer_->SetCompletion(new Step(this, &MultiPingOp::OnBatchTimer));
    batchTimer_->RunAsync(pingTimeout_);
}

void MultiPingOp::OnRecv(SmartPtr<AsyncOp> op) {
    if (GetStatus() != WS_Pending) return;
    auto* recv = static_cast<RecvBytesFromOp*>(op.get());
    if (!socket_ || recv->GetSocket().get() != socket_.get()) return;
    const WSStatus status = op->GetStatus();
    if (!HandleReplyFrom(status, recv->GetBytes().get(), recv->GetSender())) {
        Finish(status);
        return;
    }
    // A batch ends early once its last record has left inFlight_; otherwise the timer ends it.
    if (!inFlight_.empty()) return;
    if (waiting_.empty())
        Finish(WS_Success);
    else
        SendPings();
}

// Stray, oversized and unknown datagrams count as handled and leave the records alone. PingAgain
// puts a record back without raising Tries, which only an unanswered batch does.
bool MultiPingOp::HandleReplyFrom(WSStatus status, const ByteBuffer* datagram, const IPAddr& sender) {
    if (status == kMessageTooLong) return true;
    if (status != WS_Success) return false;
    if (!datagram || datagram->GetLength() > maxDatagramSize_) return true;
    auto found = inFlight_.find(sender);
    if (found == inFlight_.end()) return true;
    switch (HandlePingReply(*found->second, *datagram)) {
    case Answered:
        done_.push_back(std::move(found->second));
        inFlight_.erase(found);
        break;
    case PingAgain:
        waiting_.push_back(std::move(found->second));
        inFlight_.erase(found);
        break;
    default:
        break;
    }
    return true;
}

void MultiPingOp::OnBatchTimer(SmartPtr<AsyncOp> timer) {
    if (GetStatus() != WS_Pending || !batchTimer_ || timer.get() != batchTimer_.get()) return;
    // Cleared first, so that SendPings does not kill the very timer whose completion is running.
    batchTimer_ = nullptr;
    RequeueUnanswered();
    if (waiting_.empty())
        Finish(WS_Success);
    else
        SendPings();
}

// With the default of 3 tries, a record goes back to the queue after its first and second silent
// batch and to done_ after the third, its RoundTripTime still kNoAnswer.
void MultiPingOp::RequeueUnanswered() {
    for (auto& [address, record] : inFlight_) {
        ++record->Tries;
        if (static_cast<uint8_t>(record->Tries) >= static_cast<uint8_t>(maxTries_))
            done_.push_back(std::move(record));
        else
            waiting_.push_back(std::move(record));
    }
    inFlight_.clear();
}

void MultiPingOp::RunBlocking() {
    const uint16_t receiveSize = static_cast<uint16_t>(maxDatagramSize_ + 1);
    while (TimeLeft() > 0 && !waiting_.empty()) {
        FillInFlight();
        WSStatus batch = WS_Success;
        for (auto& [address, record] : inFlight_) {
            if (TimeLeft() == 0) break;
            batch = socket_->SendToBlock(BuildPingRequest(*record), address, TimeLeft());
            if (batch != WS_Success) break;
        }
        const uint32_t sentAt = plat::GetTickCount();
        while (batch == WS_Success && !inFlight_.empty()) {
            const uint32_t elapsed = plat::GetTickCount() - sentAt;
            if (elapsed >= pingTimeout_) break;
            // The wait is cut to whichever limit comes first: 1200 ms into a 3000 ms batch with
            // 500 ms left overall, it is 500.
            const uint32_t wait = std::min(pingTimeout_ - elapsed, TimeLeft());
            if (wait == 0) break;
            SmartPtr<ByteBuffer> datagram;
            IPAddr sender;
            const WSStatus status = socket_->RecvFromBlock(&datagram, receiveSize, &sender, wait);
            if (!HandleReplyFrom(status, datagram.get(), sender)) batch = status;
        }
        RequeueUnanswered();
        // A timeout is the normal end of a batch with silent servers, so only other failures stop
        // the loop.
        if (batch != WS_Success && batch != WS_TimedOut) {
            Finish(batch);
            return;
        }
    }
    Finish(WS_Success);
}

void MultiPingOp::CleanupHook() {
    // The socket's completion and the timer's completion hold this operation while it holds both
    // of them, so emptying the members here lets go of its side of the cycle.
    if (socket_) {
        SmartPtr<BlockingSocket> socket = std::move(socket_);
        socket->CloseAndRelease();
    }
    if (batchTimer_) {
        SmartPtr<AsyncOp> timer = std::move(batchTimer_);
        timer->Kill(true);
    }
    RequeueUnanswered();
    while (!waiting_.empty()) {
        done_.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
    }
    // kNoAnswer is the largest 32-bit value, so unanswered servers sort last: 80, none, 20 becomes
    // 20, 80, none. Equal times keep their order in done_.
    if (sortByRoundTrip_)
        std::stable_sort(done_.begin(), done_.end(),
                         [](const Record& a, const Record& b) { return a->RoundTripTime < b->RoundTripTime; });
}

} // namespace QenAPI
