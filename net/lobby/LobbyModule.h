#pragma once
// The lobby's online objects (the lobby client and its rooms) and the
// forwarding chain behind them. A module owns the queue its operations post
// into; once a frame its Pump drains the queue and hands every event to
// OnNetMessage, which each module overrides and ends by forwarding to its
// listener `next`, the one screen that waits for its results.
#include <cstdint>

#include "game/data/UIElement.h"
#include "net/lobby/LobbyCompletion.h"
#include "net/lobby/LobbyEventQueue.h"

class LobbyForwarder : public MessageTarget {
public:
    // Every message, with all its words unchanged, to `next` when it is set.
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;

    MessageTarget* next = nullptr;
};

class LobbyModule : public LobbyForwarder {
public:
    LobbyModule();
    // Closes the queue (pending events and the operations they hold go), then the incoming list.
    ~LobbyModule() override;

    void HandleMessage(uint32_t code, uintptr_t argument1, uintptr_t argument2) override;
    // Forwards to `next`; a concrete module handles the event first and ends here.
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* payload,
                      uint32_t payloadLength, uintptr_t connection, uint32_t port) override;
    // Game thread. The count starts at 1; the last release deletes the module.
    virtual void AddRef();
    virtual void Release();
    // Makes the queue, with this module as its target.
    virtual void Start();
    // Drains the queue, then delivers the incoming events in arrival order.
    virtual void Pump();

    // Null until started.
    const QenAPI::SmartPtr<LobbyEventQueue>& Queue() const { return queue_; }
    // A completion that posts into this module's queue (none before Start).
    QenAPI::SmartPtr<QenAPI::AsyncOpCompletion> Completion(LobbyCompletionFunction function) const;
    int32_t RefCount() const { return refs_; }

protected:
    LobbyInbox inbox_{*this};
    QenAPI::SmartPtr<LobbyEventQueue> queue_;

private:
    int32_t refs_ = 1;
};
