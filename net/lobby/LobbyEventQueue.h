#pragma once
// The locked queue between the online library's pump thread, where
// operations finish, and the game thread, which drains it once a frame into
// the incoming list of the lobby object that owns it.
//
// At most 50 events wait. A push beyond that drops the oldest event that may
// be dropped (chat, member and listing notices, download progress) and
// frees the operation it carries; when only kept events wait the queue
// grows. Relayed game data waiting beyond 1 MiB is not queued: the overflow
// handler closes the room's connection, whose loss event follows, so no loss
// goes unannounced.
//
// The queue is shared by reference count with the completions that post
// into it, so a completion that runs after its module has gone posts into a
// closed queue, which frees the event at once.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "game/data/UIElement.h"
#include "net/lobby/LobbyEvent.h"
#include "online/core/RefCount.h"
#include "platform/threads.h"

// The incoming events of one lobby object; game thread only.
class LobbyInbox {
public:
    explicit LobbyInbox(MessageTarget& owner) : owner_(owner) {}
    LobbyInbox(const LobbyInbox&) = delete;
    LobbyInbox& operator=(const LobbyInbox&) = delete;

    void Add(std::unique_ptr<LobbyEvent> event) { events_.push_back(std::move(event)); }
    // Every event to the owner's OnNetMessage in arrival order, then each is
    // freed with what its operation field still holds. An event added during
    // the pass is delivered in the same pass.
    void Dispatch();
    int32_t Count() const { return static_cast<int32_t>(events_.size()); }
    void Clear() { events_.clear(); }

private:
    MessageTarget& owner_;
    std::deque<std::unique_ptr<LobbyEvent>> events_;
    bool dispatching_ = false;
};

// The event being delivered on this thread (through every forward), or null.
LobbyEvent* CurrentLobbyEvent();
// Takes the counted reference of the event being delivered when it holds an
// operation of that class: the consuming receiver's. Null otherwise.
template <class T> QenAPI::SmartPtr<T> TakeLobbyEventOperation() {
    LobbyEvent* event = CurrentLobbyEvent();
    if (!event || !dynamic_cast<T*>(event->operation.get())) return nullptr;
    QenAPI::SmartPtr<T> op(static_cast<T*>(event->operation.get()));
    event->operation = nullptr;
    return op;
}

// Where the second event of a first connection loss goes: the screen on top
// of the prompt stack. Null uninstalls (the application's prompt stack).
using LobbyTopScreenSource = MessageTarget* (*)();
void SetLobbyTopScreenSource(LobbyTopScreenSource source);
MessageTarget* LobbyTopScreen();

class LobbyEventQueue : public QenAPI::RefCount {
public:
    static constexpr int32_t kMaxPending = 50;
    static constexpr uint32_t kMaxRelayedBytes = 1u << 20;

    // Clears the process-wide record that a connection loss was announced.
    explicit LobbyEventQueue(LobbyInbox& target);
    ~LobbyEventQueue() override;
    LobbyEventQueue(const LobbyEventQueue&) = delete;
    LobbyEventQueue& operator=(const LobbyEventQueue&) = delete;

    // Any thread.
    void Push(std::unique_ptr<LobbyEvent> event);
    // Game thread: every pending event, oldest first, to the end of the target's list.
    void Drain();
    // The owner is going: pending events are freed, later pushes too, and nothing reaches the target.
    void Close();
    int32_t Count();
    uint32_t RelayedBytes();
    // Runs on the pushing thread, outside the lock, once per overflow until the queue is drained.
    void SetRelayOverflow(std::function<void()> handler);

    // True the first time after a queue was constructed (any thread).
    static bool TakeConnectionLossNotice();

private:
    plat::CriticalSection lock_;
    LobbyInbox* target_;
    std::deque<std::unique_ptr<LobbyEvent>> events_;
    uint32_t relayedBytes_ = 0;
    bool overflowed_ = false;
    std::function<void()> overflow_;
};
