#pragma once
// Small lobby modules and screens that record what reaches them, and
// operations finished by hand, for the event queue's tests.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/lobby/LobbyModule.h"
#include "online/core/AsyncOp.h"

namespace lobby_test {

using Bytes = std::vector<uint8_t>;

struct Seen {
    uint32_t sequence, target, sender, type;
    Bytes payload;
};

inline Seen Record(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* data,
                   uint32_t length) {
    return {sequence, target, sender, type, Bytes(data, data + length)};
}

// An operation that says when it goes.
class TestOp : public QenAPI::AsyncOp {
public:
    explicit TestOp(bool* gone = nullptr) : gone_(gone) {}
    ~TestOp() override {
        if (gone_) *gone_ = true;
    }

private:
    bool* gone_;
};

// Gives the operation its status without running it or its completion.
inline void FinishBy(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, QenAPI::WSStatus status) {
    op->SetMode(QenAPI::AsyncOp::ModeBlock);
    op->ForceFinish(status);
}

class RecordingTarget : public MessageTarget {
public:
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* data,
                      uint32_t length, uintptr_t, uint32_t) override {
        events.push_back(Record(sequence, target, sender, type, data, length));
        threads.push_back(std::this_thread::get_id());
        if (onEvent) onEvent();
    }
    std::vector<Seen> events;
    std::vector<std::thread::id> threads;
    std::function<void()> onEvent;
};

// Records each event, optionally takes a test operation it carries, then forwards.
class RecordingModule : public LobbyModule {
public:
    ~RecordingModule() override {
        if (deleted) *deleted = true;
    }
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* data,
                      uint32_t length, uintptr_t connection, uint32_t port) override {
        events.push_back(Record(sequence, target, sender, type, data, length));
        if (takeOps)
            if (auto op = TakeLobbyEventOperation<QenAPI::AsyncOp>()) taken.push_back(op);
        LobbyModule::OnNetMessage(sequence, target, sender, type, data, length, connection, port);
    }
    std::vector<Seen> events;
    bool takeOps = false;
    std::vector<QenAPI::SmartPtr<QenAPI::AsyncOp>> taken;
    bool* deleted = nullptr;
};

// A room: its events go to its owner first, then to its own listener.
class OwnedRoom : public LobbyModule {
public:
    explicit OwnedRoom(MessageTarget& owner) : owner_(owner) {}
    void OnNetMessage(uint32_t sequence, uint32_t target, uint32_t sender, uint32_t type, const uint8_t* data,
                      uint32_t length, uintptr_t connection, uint32_t port) override {
        owner_.OnNetMessage(sequence, target, sender, type, data, length, connection, port);
        LobbyModule::OnNetMessage(sequence, target, sender, type, data, length, connection, port);
    }

private:
    MessageTarget& owner_;
};

// Makes the target the top-most screen while it lives.
class TopScreen {
public:
    explicit TopScreen(MessageTarget* target) {
        current_ = target;
        SetLobbyTopScreenSource([] { return current_; });
    }
    ~TopScreen() {
        SetLobbyTopScreenSource(nullptr);
        current_ = nullptr;
    }

private:
    static inline MessageTarget* current_ = nullptr;
};

template <class T> Bytes BytesOf(T v) {
    Bytes out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}
inline Bytes U16Bytes(uint16_t v) {
    return BytesOf(v);
}
inline Bytes U32Bytes(uint32_t v) {
    return BytesOf(v);
}
inline Bytes I32Bytes(int32_t v) {
    return BytesOf(v);
}
inline Bytes TextBytes(const std::string& text) {
    return Bytes(text.c_str(), text.c_str() + text.size() + 1);
}
inline Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace lobby_test
