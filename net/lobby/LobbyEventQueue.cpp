/*
 * Carries events to their owner in steps: Push stores them under the lock, Drain moves them into
 * the inbox, and Dispatch delivers them one by one without that lock. The owner sees nothing until
 * both Drain and Dispatch have run. After Close the queue has no inbox, and Push frees what it
 * gets. One process-wide flag, shared by all queues, picks the connection loss that the top screen
 * also hears of.
 */
#include "net/lobby/LobbyEventQueue.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "game/app/GameApp.h"
#include "game/app/PromptBase.h"
#include "net/lobby/SessionServices.h"

namespace {

using Lock = std::lock_guard<plat::CriticalSection>;

std::atomic<bool> sLossAnnounced{false};
// Per thread: each lobby is pumped on its game thread, and a test may run two.
thread_local LobbyEvent* sCurrent = nullptr;
LobbyTopScreenSource sTopScreen = nullptr;

// Without the application (a lobby in a tool or a test) there is no prompt stack.
MessageTarget* PromptStackTop() {
    return TheGameApp() ? TheSessionServices().TopPrompt() : nullptr;
}

void Deliver(MessageTarget& target, const LobbyEvent& event) {
    const NetMessage& m = *event.message;
    target.OnNetMessage(m.sequence, static_cast<uint32_t>(m.target), static_cast<uint32_t>(m.sender),
                        static_cast<uint32_t>(m.type), m.payload.Data(), m.payload.Size(), m.originAddress,
                        m.originPort);
}

} // namespace

LobbyEvent* CurrentLobbyEvent() {
    return sCurrent;
}

void SetLobbyTopScreenSource(LobbyTopScreenSource source) {
    sTopScreen = source;
}

MessageTarget* LobbyTopScreen() {
    return sTopScreen ? sTopScreen() : PromptStackTop();
}

void LobbyInbox::Dispatch() {
    // A handler that calls Dispatch again returns here, and the outer loop delivers whatever was
    // added.
    if (dispatching_) return;
    dispatching_ = true;
    while (!events_.empty()) {
        // Taken off the list before delivery, so a handler may call Add or Clear without freeing
        // the event in hand.
        std::unique_ptr<LobbyEvent> event = std::move(events_.front());
        events_.pop_front();
        // The previous value is restored afterwards, since a handler may dispatch another inbox on
        // this thread.
        LobbyEvent* outer = std::exchange(sCurrent, event.get());
        Deliver(owner_, *event);
        if (event->alsoToTopScreen)
            if (MessageTarget* top = LobbyTopScreen()) Deliver(*top, *event);
        sCurrent = outer;
    }
    dispatching_ = false;
}

LobbyEventQueue::LobbyEventQueue(LobbyInbox& target) : target_(&target) {
    sLossAnnounced = false;
}

LobbyEventQueue::~LobbyEventQueue() = default;

bool LobbyEventQueue::TakeConnectionLossNotice() {
    // The exchange is atomic, so of several threads reporting a loss at once just one gets true.
    return !sLossAnnounced.exchange(true);
}

void LobbyEventQueue::Push(std::unique_ptr<LobbyEvent> event) {
    if (!event) return;
    // Whatever leaves the queue is freed outside the lock: an operation's last
    // release may run code of its own.
    std::vector<std::unique_ptr<LobbyEvent>> dropped;
    std::function<void()> overflow;
    {
        Lock lock(lock_);
        if (!target_) {
            dropped.push_back(std::move(event));
        } else if (event->Type() == kLobbyPeerData && relayedBytes_ + event->Length() > kMaxRelayedBytes) {
            // With 1,048,000 bytes waiting, 600 more make 1,048,600, above the cap of 1,048,576,
            // so the event is refused; a sum equal to the cap still fits.
            dropped.push_back(std::move(event));
            // Copied here and called after the lock is released, for the first refusal since the
            // last drain.
            if (!overflowed_) overflow = overflow_;
            overflowed_ = true;
        } else {
            if (event->Type() == kLobbyPeerData) relayedBytes_ += event->Length();
            events_.push_back(std::move(event));
            // The new event is already in the list and can be the one dropped: with 50 kept events
            // waiting, an arriving chat line goes at once.
            while (events_.size() > static_cast<size_t>(kMaxPending)) {
                auto oldest = events_.begin();
                while (oldest != events_.end() && IsKeptLobbyEvent((*oldest)->Type()))
                    ++oldest;
                if (oldest == events_.end()) break;
                dropped.push_back(std::move(*oldest));
                events_.erase(oldest);
            }
        }
    }
    if (overflow) overflow();
}

void LobbyEventQueue::Drain() {
    // Held for the whole move, so Close cannot clear the target midway. Add only stores, so no
    // handler runs under the lock.
    Lock lock(lock_);
    if (!target_) return;
    while (!events_.empty()) {
        target_->Add(std::move(events_.front()));
        events_.pop_front();
    }
    relayedBytes_ = 0;
    overflowed_ = false;
}

void LobbyEventQueue::Close() {
    // Declared outside the locked block, so the events are freed after the lock is released.
    std::deque<std::unique_ptr<LobbyEvent>> pending;
    {
        Lock lock(lock_);
        target_ = nullptr;
        pending.swap(events_);
        relayedBytes_ = 0;
        overflow_ = nullptr;
    }
}

int32_t LobbyEventQueue::Count() {
    Lock lock(lock_);
    return static_cast<int32_t>(events_.size());
}

uint32_t LobbyEventQueue::RelayedBytes() {
    Lock lock(lock_);
    return relayedBytes_;
}

void LobbyEventQueue::SetRelayOverflow(std::function<void()> handler) {
    Lock lock(lock_);
    overflow_ = std::move(handler);
}
