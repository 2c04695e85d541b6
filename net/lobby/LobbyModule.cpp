/*
 * Collects the events of online operations and delivers them to a module once a frame. Start has
 * to come before Completion, which gives null without a queue; Pump then drains that queue into
 * the inbox and dispatches it, and unhandled work ends at `next`.
 */
#include "net/lobby/LobbyModule.h"

void LobbyForwarder::OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type,
                                  const uint8_t* payload, uint32_t payloadLength, uintptr_t connection, uint32_t port) {
    if (next) next->OnNetMessage(sequence, target, sender, type, payload, payloadLength, connection, port);
}

LobbyModule::LobbyModule() = default;

LobbyModule::~LobbyModule() {
    if (queue_) queue_->Close();
    queue_ = nullptr;
    inbox_.Clear();
}

void LobbyModule::HandleMessage(uint32_t, uintptr_t, uintptr_t) {}

void LobbyModule::OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type,
                               const uint8_t* payload, uint32_t payloadLength, uintptr_t connection, uint32_t port) {
    LobbyForwarder::OnNetMessage(sequence, target, sender, type, payload, payloadLength, connection, port);
}

void LobbyModule::AddRef() {
    ++refs_;
}

void LobbyModule::Release() {
    if (--refs_ <= 0) delete this;
}

void LobbyModule::Start() {
    // A restart closes the old queue first; completions made earlier were given that one and do
    // not feed the new one.
    if (queue_) queue_->Close();
    queue_ = new LobbyEventQueue(inbox_);
}

void LobbyModule::Pump() {
    if (queue_) queue_->Drain();
    inbox_.Dispatch();
}

QenAPI::SmartPtr<QenAPI::AsyncOpCompletion> LobbyModule::Completion(LobbyCompletionFunction function) const {
    if (!queue_) return nullptr;
    return MakeLobbyCompletion(function, queue_);
}
