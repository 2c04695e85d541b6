#pragma once
// The completion the lobby gives to every online operation it starts: on
// the library's thread it only turns the finished operation into a lobby
// event (one function per event) and posts it into the starting object's
// queue.
#include "net/lobby/LobbyEventQueue.h"
#include "online/core/Completion.h"

using LobbyCompletionFunction = void (*)(const QenAPI::SmartPtr<QenAPI::AsyncOp>& op, LobbyEventQueue& queue);

class LobbyCompletion : public QenAPI::AsyncOpCompletion {
public:
    LobbyCompletion(LobbyCompletionFunction function, QenAPI::SmartPtr<LobbyEventQueue> queue)
        : function_(function), queue_(std::move(queue)) {}

    // Calls the function, then drops the completion's own hold on the operation.
    void Complete(QenAPI::SmartPtr<QenAPI::AsyncOp> op) override;

private:
    LobbyCompletionFunction function_;
    QenAPI::SmartPtr<LobbyEventQueue> queue_;
};

QenAPI::SmartPtr<QenAPI::AsyncOpCompletion> MakeLobbyCompletion(LobbyCompletionFunction function,
                                                                QenAPI::SmartPtr<LobbyEventQueue> queue);
